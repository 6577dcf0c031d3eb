#include "volume_decoder.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

#include "catalog/crc32.h"
#include "file_access.h"
#include "lzh/lzh_block_unpack.h"
#include "rtl/install_running.h"

namespace {

// The decoder's source and sink take no context, so the session of one DecodeVolumes call
// lives here.
struct TVolumeSession {
    const std::vector<std::string>* Paths = nullptr;
    size_t NextVolume = 0;
    std::unique_ptr<TFileReader> Volume;
    std::vector<uint8_t> In;
    size_t InAt = 0, InEnd = 0;

    std::vector<uint8_t> Out;
    size_t OutFill = 0;
    uint64_t Wanted = 0;
    uint64_t Produced = 0;
    uint32_t Crc = 0;
    const TDecodedSink* Sink = nullptr;
    const TDecodedProgress* Progress = nullptr;
    uint64_t NextReport = 0;
    std::exception_ptr Failure;
};
TVolumeSession* Session = nullptr;

constexpr uint64_t ProgressStep = 1 << 20;
// The decoder asks for and hands over blocks of this size, as the extraction stage does.
constexpr uint16_t DecoderBlockSize = 32768;

// Refills the input block from the current volume, going on to the next at its end.
bool Refill(TVolumeSession& s) {
    for (;;) {
        if (s.Volume) {
            s.InEnd = s.Volume->Read(s.In.data(), s.In.size());
            s.InAt = 0;
            if (s.InEnd != 0) return true;
            s.Volume.reset();
        }
        if (s.NextVolume >= s.Paths->size()) return false;
        s.Volume = std::make_unique<TFileReader>((*s.Paths)[s.NextVolume++]);
    }
}

// Hands the filled output block on; the bytes past the total (a final match's overshoot) are cut.
void Flush(TVolumeSession& s) {
    const size_t take = size_t(std::min<uint64_t>(s.OutFill, s.Wanted - s.Produced));
    if (take != 0) {
        s.Crc = Crc32(s.Out.data(), take, s.Crc);
        (*s.Sink)(s.Out.data(), take);
        s.Produced += take;
    }
    s.OutFill = 0;
    if (*s.Progress && s.Produced >= s.NextReport) {
        (*s.Progress)(s.Produced);
        s.NextReport = s.Produced + ProgressStep;
    }
}

void ReadVolumeBytes(void* Buffer, uint16_t Count, uint16_t& Actual) {
    TVolumeSession& s = *Session;
    uint8_t* out = static_cast<uint8_t*>(Buffer);
    size_t given = 0;
    try {
        while (given < Count && InstallRunning) {
            if (s.InAt == s.InEnd && !Refill(s)) break;
            const size_t take = std::min<size_t>(Count - given, s.InEnd - s.InAt);
            std::memcpy(out + given, s.In.data() + s.InAt, take);
            s.InAt += take;
            given += take;
        }
    } catch (...) {
        s.Failure = std::current_exception();
        InstallRunning = 0;
    }
    Actual = uint16_t(given);
}

void WriteDecodedBytes(const void* Buffer, uint16_t Count, uint16_t& Actual) {
    TVolumeSession& s = *Session;
    Actual = Count;
    const uint8_t* bytes = static_cast<const uint8_t*>(Buffer);
    try {
        while (Count > 0) {
            const size_t take = std::min<size_t>(Count, s.Out.size() - s.OutFill);
            std::memcpy(s.Out.data() + s.OutFill, bytes, take);
            s.OutFill += take;
            bytes += take;
            Count = uint16_t(Count - take);
            if (s.OutFill == s.Out.size()) Flush(s);
        }
    } catch (...) {
        if (!s.Failure) s.Failure = std::current_exception();
        InstallRunning = 0;  // the decoder stops at its next token
    }
}

}  // namespace

TVolumeDecodeResult DecodeVolumes(const std::vector<std::string>& Paths, int32_t Total, const TDecodedSink& Sink,
                                  const TDecodedProgress& Progress) {
    TVolumeSession session;
    session.Paths = &Paths;
    session.In.resize(StreamBlockSize);
    session.Out.resize(StreamBlockSize);
    session.Wanted = uint64_t(std::max<int32_t>(Total, 0));
    session.Sink = &Sink;
    session.Progress = &Progress;
    session.NextReport = ProgressStep;
    Session = &session;
    InstallRunning = 1;
    TLzhUnpackTally tally;
    try {
        tally = LzhUnpackBlocks(Total, ReadVolumeBytes, DecoderBlockSize, WriteDecodedBytes, DecoderBlockSize);
        if (!session.Failure) Flush(session);
    } catch (...) {
        Session = nullptr;
        throw;
    }
    Session = nullptr;
    if (session.Failure) std::rethrow_exception(session.Failure);
    if (Progress) Progress(session.Produced);
    // As a byte-at-a-time reader would have asked: every request the volumes left empty.
    return {session.Produced, session.Crc, tally.EmptyRequests};
}
