#include "stream_decoder.h"

#include <algorithm>
#include <cstring>

#include "lzh/lzh_block_unpack.h"
#include "rtl/install_running.h"

namespace {

// The decoder's source and sink take no context, so the stream they serve lives here for the
// duration of one decode.
struct TDecodeSession {
    const TDecodeInput* Input = nullptr;
    uint64_t Wanted = 0;  // bytes to pass on; a final match's overshoot is cut
    uint64_t Produced = 0;
    const TDecodeOutput* Output = nullptr;
    const TDecodeProgress* Progress = nullptr;
};
TDecodeSession Session;

// The decoder asks for and hands over blocks of these sizes; progress is reported per block.
constexpr uint16_t ReadBlock = 32768;
constexpr uint16_t WriteBlock = 32768;

void ReadArchive(void* Buffer, uint16_t Count, uint16_t& Actual) {
    Actual = uint16_t(std::min<size_t>((*Session.Input)(static_cast<uint8_t*>(Buffer), Count), Count));
}

void WriteOutput(const void* Buffer, uint16_t Count, uint16_t& Actual) {
    Actual = Count;
    const uint64_t passed = std::min<uint64_t>(Count, Session.Wanted - std::min(Session.Wanted, Session.Produced));
    Session.Produced += Count;
    if (passed != 0) (*Session.Output)(static_cast<const uint8_t*>(Buffer), size_t(passed));
    if (*Session.Progress) (*Session.Progress)(std::min(Session.Produced, Session.Wanted));
}

}  // namespace

bool ArchiveCouldHold(size_t Length, int64_t Total) {
    constexpr int64_t MostBytesPerArchiveByte = 64;  // above the 48 a token can reach
    return Total <= (int64_t(Length) + 2) * MostBytesPerArchiveByte;
}

TDecodeResult DecodeStreamFrom(const TDecodeInput& Input, int32_t TotalBytes, const TDecodeOutput& Output,
                               const TDecodeProgress& Progress) {
    TDecodeResult result;
    Session = TDecodeSession{&Input, uint64_t(std::max<int32_t>(TotalBytes, 0)), 0, &Output, &Progress};
    InstallRunning = 1;
    TLzhUnpackTally tally;
    try {
        tally = LzhUnpackBlocks(TotalBytes, ReadArchive, ReadBlock, WriteOutput, WriteBlock);
    } catch (...) {
        Session = TDecodeSession{};
        throw;
    }
    Session = TDecodeSession{};
    // As a byte-at-a-time reader would have asked: the archive's bytes, then the empty requests.
    result.ReadsPastEnd = tally.EmptyRequests;
    result.ArchiveBytesRead = tally.BytesAsked - tally.EmptyRequests;
    if (Progress) Progress(uint64_t(std::max<int32_t>(TotalBytes, 0)));
    return result;
}

TDecodeResult DecodeStreamTo(const uint8_t* Archive, size_t Length, int32_t TotalBytes, const TDecodeOutput& Output,
                             const TDecodeProgress& Progress) {
    size_t position = 0;
    const TDecodeInput input = [&](uint8_t* Buffer, size_t Count) {
        const size_t taken = std::min(Count, Length - position);
        if (taken != 0) std::memcpy(Buffer, Archive + position, taken);
        position += taken;
        return taken;
    };
    return DecodeStreamFrom(input, TotalBytes, Output, Progress);
}

TDecodeResult DecodeStream(const uint8_t* Archive, size_t Length, int32_t TotalBytes, const TDecodeProgress& Progress) {
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(std::max<int32_t>(TotalBytes, 0)));
    TDecodeResult result = DecodeStreamTo(
        Archive, Length, TotalBytes,
        [&bytes](const uint8_t* Block, size_t Count) { bytes.insert(bytes.end(), Block, Block + Count); }, Progress);
    result.Bytes = std::move(bytes);
    return result;
}
