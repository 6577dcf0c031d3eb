// The stream encoder: input fed in pieces and coded in chunks decodes back exactly, costs about
// what one whole pass costs, and fed at once writes the very bytes LzhPack writes.
#include <gtest/gtest.h>

#include "lzh/lzh_encoder.h"
#include "lzh_test_data.h"
#include "lzh_test_streams.h"

namespace {

// Packs Data through the stream encoder and collects every byte its output callback writes. Data
// goes in PieceSize bytes per Feed call, with the last piece shorter: 10 bytes in pieces of 4 are
// fed as 4, 4 and 2. Empty Data makes no Feed call, and Finish comes after the last Feed.
std::vector<uint8_t> StreamPack(const std::vector<uint8_t>& Data, size_t ChunkSize, size_t PieceSize) {
    std::vector<uint8_t> packed;
    TLzhStreamEncoder encoder(
        [&packed](const uint8_t* Bytes, size_t Count) { packed.insert(packed.end(), Bytes, Bytes + Count); },
        ChunkSize);
    for (size_t at = 0; at < Data.size(); at += PieceSize) {
        encoder.Feed(Data.data() + at, std::min(PieceSize, Data.size() - at));
    }
    encoder.Finish();
    return packed;
}

struct TChunkCase {
    const char* Name;
    size_t Size;
    size_t ChunkSize;  // 0: the smallest the encoder takes
    size_t PieceSize;
};

void PrintTo(const TChunkCase& Case, std::ostream* Out) { *Out << Case.Name; }

class LzhStreamEncoder : public ::testing::TestWithParam<TChunkCase> {};

TEST_P(LzhStreamEncoder, DecodesBackAndCostsAboutAsMuchAsOnePass) {
    const TChunkCase& c = GetParam();
    const std::vector<uint8_t> data = MixedBytes(c.Size, 7);
    const std::vector<uint8_t> packed = StreamPack(data, c.ChunkSize, c.PieceSize);
    EXPECT_EQ(UnpackBytes(packed, int32_t(data.size())), data);
    const size_t whole = LzhPack(data.data(), data.size()).size();
    // The bound allows one whole-input LzhPack plus 1 % and 16 bytes: for a whole of 200000 bytes,
    // packed may be at most 202016.
    EXPECT_LE(packed.size(), whole + whole / 100 + 16) << "within 1 % of one pass";
}

// Each case's Name becomes its test name through the lambda below. Chunk sizes run from the
// encoder's smallest (0) up to 1 << 20, which is larger than OneChunk's 100000-byte input.
INSTANTIATE_TEST_SUITE_P(Cases, LzhStreamEncoder,
                         ::testing::Values(TChunkCase{"Empty", 0, 0, 1}, TChunkCase{"Tiny", 5, 0, 1},
                                           TChunkCase{"SmallestChunksBytewise", 20000, 0, 1},
                                           TChunkCase{"SmallestChunks", 300000, 0, 4093},
                                           TChunkCase{"ChunksOf5000", 300000, 5000, 65536},
                                           TChunkCase{"ChunksOf64K", 400000, 65536, 1000},
                                           TChunkCase{"OneChunk", 100000, 1 << 20, 100000}),
                         [](const ::testing::TestParamInfo<TChunkCase>& info) { return info.param.Name; });

TEST(LzhStreamEncoderWhole, FedAtOnceItWritesWhatLzhPackWrites) {
    for (const size_t size : {size_t(0), size_t(1), size_t(4096), size_t(70000)}) {
        const std::vector<uint8_t> data = TextBytes(size, 3);
        // A chunk and a piece of size + 1 put all of data into one Feed and one chunk. For size 0
        // that means a chunk of 1 and no Feed call at all.
        EXPECT_EQ(StreamPack(data, size + 1, size + 1), LzhPack(data.data(), data.size())) << size;
    }
}

}  // namespace
