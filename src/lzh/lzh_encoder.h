// The compressor that writes streams LzhUnpack reads back exactly. It keeps the decoder's
// adaptive model on its side, so every symbol is coded with the tree the decoder will hold.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "lzh/lzh_format.h"
#include "lzh/lzh_parse.h"

// --- Bit writer -------------------------------------------------------------------------------

// Collects codes into bytes, most significant bit first, as the decoder's bit reader takes them.

struct TLzhBitWriter {
    std::vector<uint8_t> Bytes;
    uint64_t Pending = 0;  // bits not yet stored, right-aligned
    unsigned PendingCount = 0;
};

// Appends the low Length bits of Bits (Length <= 32), the highest of them first.
inline void LzhPutBits(TLzhBitWriter& Writer, uint32_t Bits, unsigned Length) {
    Writer.Pending = (Writer.Pending << Length) | (Bits & ((uint64_t{1} << Length) - 1));
    Writer.PendingCount += Length;
    while (Writer.PendingCount >= 8) {
        Writer.PendingCount -= 8;
        Writer.Bytes.push_back(static_cast<uint8_t>(Writer.Pending >> Writer.PendingCount));
    }
}

// Stores the last partial byte, filled up with zero bits (the decoder reads past the end as zeros
// anyway, and never decodes beyond the last token).
inline void LzhFlushBits(TLzhBitWriter& Writer) {
    if (Writer.PendingCount > 0)
        Writer.Bytes.push_back(static_cast<uint8_t>(Writer.Pending << (8 - Writer.PendingCount)));
    Writer.PendingCount = 0;
    Writer.Pending = 0;
}

// --- The encoder's model ----------------------------------------------------------------------

// The encoder's copy of the adaptive code tree. It runs the same tree operations as the
// decoder (lzh_format.h) on tables of its own, so encoding and decoding can run side by side.

struct TLzhEncoderModel {
    std::array<uint16_t, LzhFreqEntries> Freq;
    std::array<uint16_t, LzhParentEntries> Parent;
    std::array<uint16_t, LzhChildEntries> Child;
};

inline void LzhEncoderModelStart(TLzhEncoderModel& Model) {
    LzhTreeStart(Model.Freq.data(), Model.Parent.data(), Model.Child.data());
}

// Counts symbol S exactly as the decoder does after reading it.
inline void LzhEncoderModelCount(TLzhEncoderModel& Model, unsigned S) {
    if (LzhTreeFull(Model.Freq.data())) LzhTreeRebuild(Model.Freq.data(), Model.Parent.data(), Model.Child.data());
    LzhTreeCount(Model.Freq.data(), Model.Parent.data(), Model.Child.data(), S);
}

struct TLzhSymbolCode {
    uint32_t Bits;    // the path from the root, first step in the highest of Length bits
    unsigned Length;  // at most about 22: a deeper leaf would need a root count above 0x8000
};

// The code of symbol S in the present tree: walks from its leaf up to the root. A node at an
// odd position is a second child (bit 1), at an even one a first child (bit 0).
inline TLzhSymbolCode LzhEncoderModelCode(const TLzhEncoderModel& Model, unsigned S) {
    TLzhSymbolCode code{0, 0};
    unsigned p = Model.Parent[LzhNodeCount + S];
    while (p != LzhRootPos) {
        code.Bits |= static_cast<uint32_t>(p & 1u) << code.Length;
        ++code.Length;
        p = Model.Parent[p];
    }
    return code;
}

// The code length of every symbol in the present tree. Parents sit above their children, so
// one pass from the root downwards finds every depth.
inline void LzhEncoderModelCodeLengths(const TLzhEncoderModel& Model, std::array<uint8_t, LzhSymbolCount>& Lengths) {
    std::array<uint8_t, LzhNodeCount> depth;
    depth[LzhRootPos] = 0;
    for (int p = LzhRootPos - 1; p >= 0; --p) depth[p] = static_cast<uint8_t>(depth[Model.Parent[p]] + 1);
    for (unsigned s = 0; s < LzhSymbolCount; ++s) Lengths[s] = depth[Model.Parent[LzhNodeCount + s]];
}

// --- Compressor -------------------------------------------------------------------------------

// Called now and then with the number of input bytes consumed so far.
using LzhProgress = std::function<void(size_t done, size_t total)>;

// Compresses Size bytes at Data. Decoding the result with TotalBytes = Size yields the input.
std::vector<uint8_t> LzhPack(const uint8_t* Data, size_t Size, const LzhProgress& Progress = {});

// The same compressor over input that arrives in pieces, in bounded memory: it keeps the window
// the matches reach back into and the input not yet coded, and hands the compressed bytes to a
// sink as they are made. Fed at once and finished, it writes the bytes LzhPack writes.
class TLzhStreamEncoder {
public:
    using TSink = std::function<void(const uint8_t* Bytes, size_t Count)>;
    using TProgress = std::function<void(uint64_t Done)>;

    // ChunkSize: input held before a part of it is coded (the memory bound, roughly).
    explicit TLzhStreamEncoder(TSink Sink, size_t ChunkSize = size_t(4) << 20, TProgress Progress = {});
    TLzhStreamEncoder(const TLzhStreamEncoder&) = delete;
    TLzhStreamEncoder& operator=(const TLzhStreamEncoder&) = delete;

    void Feed(const uint8_t* Data, size_t Size);
    // Codes the rest and the last partial byte. Feed must not be called after it.
    void Finish();

private:
    // Codes whole blocks while enough input follows them (all of it when Final), then drops the
    // text that lies farther back than a match can reach.
    void Code(bool Final);

    TSink sink_;
    size_t chunkSize_;
    TProgress progress_;
    std::vector<uint8_t> text_;  // [0, pos_): coded, kept as the window; [pos_, end): not coded yet
    size_t pos_;
    uint64_t done_ = 0;  // input bytes coded
    uint64_t nextReport_;
    TLzhMatchFinder finder_;
    TLzhMatchTable table_;
    TLzhEncoderModel model_;
    TLzhBitWriter writer_;
    std::array<uint8_t, LzhSymbolCount> symbolBits_;
    TLzhParseWork work_;
    std::vector<TLzhToken> tokens_;
};
