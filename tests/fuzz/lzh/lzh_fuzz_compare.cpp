// The fast decoder against the plain reference decoder on arbitrary input: the same bytes out,
// the same source traffic, the same stop after a cancel, the same way out of a failing source.
//
// Input: 3 bytes of TotalBytes (little-endian; at most 64 bytes a stream byte plus 64 KiB are
// decoded, so that a short input cannot make a run slow), then 4 bytes of settings:
//   [0] read size selector, [1] write size selector,
//   [2] the request (1..127) during which the installation is cancelled (0: never); bit 7 set:
//       the rest is packed first and its unpacked length decoded, so that long valid streams
//       (with rebuilds and moves near the root) are compared too,
//   [3] low nibble: the request (1..15) that delivers nothing though data is left (0: none);
//       high nibble: the request (1..15) that throws (0: none),
// then the stream. Long streams packed from real files (tests/fuzz/run-lzh-fuzz.sh writes them
// with lzh_fuzz_seed) start the corpus, so that rebuilds and moves near the root are met at once.
//
// Each run goes three ways over the same stream:
//   the reference, one byte per call;
//   LzhUnpack, the fast decoder with one byte per call: every call must match the reference's;
//   LzhUnpackBlocks with the chosen block sizes: since a block request comes exactly when the
//   reference asks for the block's first byte, the events tied to a request map to the reference's
//   call for that byte, and the results must match.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "lzh/lzh_block_unpack.h"
#include "lzh/lzh_decoder.h"
#include "lzh/lzh_encoder.h"
#include "lzh_reference_unpack.h"
#include "rtl/install_running.h"

namespace {

const uint16_t ReadSizes[] = {1, 2, 3, 7, 16, 17, 100, 2048, 4096, 65535};
const uint16_t WriteSizes[] = {1, 2, 5, 60, 61, 2048, 4096, 65535};

struct TSourceFailure : std::runtime_error {
    TSourceFailure() : std::runtime_error("source failed") {}
};

// A source over the stream whose events are tied to call numbers (1-based; 0: never).
struct TScriptedSource {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    size_t Pos = 0;
    uint64_t Calls = 0;
    uint64_t StreamOffset = 0;  // bytes delivered, plus one per empty call
    uint64_t CancelAt = 0, EmptyAt = 0, ThrowAt = 0;
    // Block mode: the stream offsets at which the events happened, for the reference to replay.
    uint64_t CancelOffset = 0, EmptyOffset = 0, ThrowOffset = 0;
};
TScriptedSource Source;

struct TSinkLog {
    std::vector<uint8_t> Bytes;
};
TSinkLog Sink;

void ScriptedRead(void* Buffer, uint16_t Count, uint16_t& Actual) {
    ++Source.Calls;
    const uint64_t offset = Source.StreamOffset;
    if (Source.Calls == Source.CancelAt) {
        Source.CancelOffset = offset + 1;
        InstallRunning = 0;
    }
    if (Source.Calls == Source.ThrowAt) {
        Source.ThrowOffset = offset + 1;
        throw TSourceFailure();
    }
    if (Source.Calls == Source.EmptyAt || Source.Pos >= Source.Size) {
        if (Source.Calls == Source.EmptyAt) Source.EmptyOffset = offset + 1;
        ++Source.StreamOffset;
        Actual = 0;
        return;
    }
    const size_t n = Source.Size - Source.Pos < Count ? Source.Size - Source.Pos : Count;
    std::memcpy(Buffer, Source.Data + Source.Pos, n);
    Source.Pos += n;
    Source.StreamOffset += n;
    Actual = static_cast<uint16_t>(n);
}

void LoggingWrite(const void* Buffer, uint16_t Count, uint16_t& Actual) {
    const uint8_t* bytes = static_cast<const uint8_t*>(Buffer);
    Sink.Bytes.insert(Sink.Bytes.end(), bytes, bytes + Count);
    Actual = Count;
}

struct TOutcome {
    std::vector<uint8_t> Bytes;
    uint64_t Calls = 0;
    uint64_t Delivered = 0;
    bool Threw = false;
    int32_t Running = 0;
};

template <typename Run>
TOutcome Attempt(const uint8_t* Data, size_t Size, uint64_t CancelAt, uint64_t EmptyAt, uint64_t ThrowAt, Run run) {
    Source = TScriptedSource{};
    Source.Data = Data;
    Source.Size = Size;
    Source.CancelAt = CancelAt;
    Source.EmptyAt = EmptyAt;
    Source.ThrowAt = ThrowAt;
    Sink = TSinkLog{};
    InstallRunning = 1;
    TOutcome outcome;
    try {
        run();
    } catch (const TSourceFailure&) {
        outcome.Threw = true;
    }
    if (LzhTablesHeld()) std::abort();
    outcome.Bytes = Sink.Bytes;
    outcome.Calls = Source.Calls;
    outcome.Delivered = Source.Pos;
    outcome.Running = InstallRunning;
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    constexpr size_t HeaderSize = 7;
    if (Size < HeaderSize) return 0;
    const size_t totalAsked = Data[0] | (Data[1] << 8) | (size_t(Data[2]) << 16);
    const uint16_t readSize = ReadSizes[Data[3] % (sizeof ReadSizes / sizeof *ReadSizes)];
    const uint16_t writeSize = WriteSizes[Data[4] % (sizeof WriteSizes / sizeof *WriteSizes)];
    const uint64_t cancelAt = Data[5] & 0x7F;
    const bool pack = (Data[5] & 0x80) != 0;
    const uint64_t emptyAt = Data[6] & 0x0F;
    const uint64_t throwAt = Data[6] >> 4;
    const uint8_t* stream = Data + HeaderSize;
    size_t streamSize = Size - HeaderSize;
    int32_t total = static_cast<int32_t>(std::min(totalAsked, 64 * streamSize + 65536));
    std::vector<uint8_t> packed;
    if (pack) {
        packed = LzhPack(stream, streamSize);
        total = static_cast<int32_t>(streamSize);
        stream = packed.data();
        streamSize = packed.size();
    }

    // One byte per call: the fast decoder must make the reference's calls, one for one.
    const TOutcome reference = Attempt(stream, streamSize, cancelAt, emptyAt, throwAt,
                                       [&] { LzhReferenceUnpack(total, ScriptedRead, LoggingWrite); });
    const TOutcome fast =
        Attempt(stream, streamSize, cancelAt, emptyAt, throwAt, [&] { LzhUnpack(total, ScriptedRead, LoggingWrite); });
    if (fast.Bytes != reference.Bytes || fast.Calls != reference.Calls || fast.Threw != reference.Threw ||
        fast.Running != reference.Running) {
        std::abort();
    }

    // Blocks: run first, then replay its events at the reference's matching calls.
    TLzhUnpackTally tally;
    const TOutcome blocks = Attempt(stream, streamSize, cancelAt, emptyAt, throwAt, [&] {
        tally = LzhUnpackBlocks(total, ScriptedRead, readSize, LoggingWrite, writeSize);
    });
    const uint64_t cancelOffset = Source.CancelOffset, emptyOffset = Source.EmptyOffset;
    const uint64_t throwOffset = Source.ThrowOffset;
    const TOutcome replay = Attempt(stream, streamSize, cancelOffset, emptyOffset, throwOffset,
                                    [&] { LzhReferenceUnpack(total, ScriptedRead, LoggingWrite); });
    if (blocks.Threw != replay.Threw || blocks.Running != replay.Running) std::abort();
    if (blocks.Threw) {
        // Bytes the block decoder still held when the source failed never reached its sink.
        if (blocks.Bytes.size() > replay.Bytes.size()) std::abort();
        if (!std::equal(blocks.Bytes.begin(), blocks.Bytes.end(), replay.Bytes.begin())) std::abort();
        return 0;
    }
    if (blocks.Bytes != replay.Bytes) std::abort();
    if (tally.BytesAsked != replay.Calls) std::abort();
    if (tally.EmptyRequests != replay.Calls - replay.Delivered) std::abort();
    return 0;
}
