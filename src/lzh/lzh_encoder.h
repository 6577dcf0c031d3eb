// The compressor that writes streams LzhUnpack reads back exactly. It keeps the decoder's
// adaptive model on its side, so every symbol is coded with the tree the decoder will hold.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "lzh/lzh_bit_writer.h"
#include "lzh/lzh_constants.h"
#include "lzh/lzh_encoder_model.h"
#include "lzh/lzh_match_finder.h"
#include "lzh/lzh_match_table.h"
#include "lzh/lzh_optimal_parse.h"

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
    uint64_t done_ = 0;           // input bytes coded
    uint64_t nextReport_;
    TLzhMatchFinder finder_;
    TLzhMatchTable table_;
    TLzhEncoderModel model_;
    TLzhBitWriter writer_;
    std::array<uint8_t, LzhSymbolCount> symbolBits_;
    TLzhParseWork work_;
    std::vector<TLzhToken> tokens_;
};
