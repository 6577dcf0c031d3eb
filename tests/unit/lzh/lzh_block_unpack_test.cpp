// The block decoder against the plain reference decoder: the same bytes, the same bytes asked for
// and the same empty requests, for every block size; blocks of the promised sizes; cancellation,
// errors and the tables as LzhUnpack has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "lzh/lzh_block_unpack.h"
#include "lzh/lzh_decoder.h"
#include "lzh/lzh_encoder.h"
#include "lzh_reference_unpack.h"
#include "lzh_test_data.h"
#include "lzh_test_streams.h"

namespace {

// What the reference decoder does with a stream: its output and its source traffic.
struct TReferenceRun {
    std::vector<uint8_t> Output;
    size_t SourceCalls = 0;
    size_t EmptyCalls = 0;
};

TReferenceRun RunReference(const std::vector<uint8_t>& Stream, int32_t TotalBytes) {
    ResetTestStreams(Stream);
    LzhReferenceUnpack(TotalBytes, TestSource, TestSink);
    TReferenceRun run;
    run.Output = TestStreams.Output;
    run.SourceCalls = TestStreams.SourceCalls;
    run.EmptyCalls = TestStreams.SourceCalls - TestStreams.InputPos;
    return run;
}

// A block source and sink over memory that record their traffic.
struct TBlockStreams {
    std::vector<uint8_t> Input;
    size_t InputPos = 0;
    std::vector<uint16_t> RequestCounts;
    std::vector<uint8_t> Output;
    std::vector<uint16_t> SinkCounts;
    size_t ShortBy = 0;  // deliver this many bytes fewer than asked (at least 1), to try short reads
    std::function<void()> OnSource;
};
TBlockStreams Blocks;

void BlockSource(void* Buffer, uint16_t Count, uint16_t& Actual) {
    Blocks.RequestCounts.push_back(Count);
    if (Blocks.OnSource) Blocks.OnSource();
    size_t n = std::min<size_t>(Count, Blocks.Input.size() - Blocks.InputPos);
    if (n > 1 && Blocks.ShortBy > 0) n = std::max<size_t>(1, n - std::min(n - 1, Blocks.ShortBy));
    std::memcpy(Buffer, Blocks.Input.data() + Blocks.InputPos, n);
    Blocks.InputPos += n;
    Actual = static_cast<uint16_t>(n);
}

void BlockSink(const void* Buffer, uint16_t Count, uint16_t& Actual) {
    Blocks.SinkCounts.push_back(Count);
    const uint8_t* bytes = static_cast<const uint8_t*>(Buffer);
    Blocks.Output.insert(Blocks.Output.end(), bytes, bytes + Count);
    Actual = Count;
}

TLzhUnpackTally RunBlocks(const std::vector<uint8_t>& Stream, int32_t TotalBytes, uint16_t ReadSize, uint16_t WriteSize,
                          size_t ShortBy = 0) {
    Blocks = TBlockStreams{};
    Blocks.Input = Stream;
    Blocks.ShortBy = ShortBy;
    InstallRunning = 1;
    return LzhUnpackBlocks(TotalBytes, BlockSource, ReadSize, BlockSink, WriteSize);
}

struct TStreamCase {
    const char* Name;
    std::vector<uint8_t> Stream;
    int32_t TotalBytes;
};

std::vector<TStreamCase> StreamCases() {
    const auto text = TextBytes(60000, 21);
    const auto code = MachineCodeBytes(80000, 22);
    const auto mixed = MixedBytes(150000, 23);  // long enough for several rebuilds of the tree
    auto packedMixed = LzhPack(mixed.data(), mixed.size());
    std::vector<TStreamCase> cases = {
        {"text", LzhPack(text.data(), text.size()), int32_t(text.size())},
        {"machine code", LzhPack(code.data(), code.size()), int32_t(code.size())},
        {"mixed", packedMixed, int32_t(mixed.size())},
        {"noise read as a stream", RandomBytes(30000, 24), 70000},
        {"nothing at all", {}, 5000},
        {"one byte", {0xE6}, 3},
        {"a total past the end of the stream", LzhPack(text.data(), 3000), 9000},
    };
    packedMixed.resize(packedMixed.size() / 3);
    cases.push_back({"a stream cut short", packedMixed, int32_t(mixed.size())});
    return cases;
}

TEST(BlockUnpack, SameBytesAndSameTrafficAsTheReferenceForEveryBlockSize) {
    const std::pair<uint16_t, uint16_t> sizes[] = {{1, 1},  {1, 2048}, {2048, 1},      {2048, 2048},
                                                   {7, 13}, {16, 17},  {65535, 65535}, {300, 4096}};
    for (const TStreamCase& c : StreamCases()) {
        const TReferenceRun reference = RunReference(c.Stream, c.TotalBytes);
        for (const auto& [readSize, writeSize] : sizes) {
            for (size_t shortBy : {size_t(0), size_t(5)}) {
                const std::string label = std::string(c.Name) + ", read " + std::to_string(readSize) + ", write " +
                                          std::to_string(writeSize) + ", short by " + std::to_string(shortBy);
                const TLzhUnpackTally tally = RunBlocks(c.Stream, c.TotalBytes, readSize, writeSize, shortBy);
                ASSERT_EQ(Blocks.Output.size(), reference.Output.size()) << label;
                EXPECT_TRUE(Blocks.Output == reference.Output) << label;
                EXPECT_EQ(tally.BytesAsked, reference.SourceCalls) << label;
                EXPECT_EQ(tally.EmptyRequests, reference.EmptyCalls) << label;
                for (uint16_t count : Blocks.RequestCounts) ASSERT_EQ(count, readSize) << label;
                for (size_t i = 0; i + 1 < Blocks.SinkCounts.size(); ++i)
                    ASSERT_EQ(Blocks.SinkCounts[i], writeSize) << label;
                if (!Blocks.SinkCounts.empty()) {
                    EXPECT_GE(Blocks.SinkCounts.back(), 1u) << label;
                    EXPECT_LE(Blocks.SinkCounts.back(), writeSize) << label;
                }
                EXPECT_FALSE(LzhTablesHeld()) << label;
            }
        }
    }
}

TEST(BlockUnpack, TheSourceIsAskedOnlyWhenAByteAtATimeReaderWouldAsk) {
    // A stream of exactly known length: the requests stop at its end plus the one of look-ahead.
    const auto data = TextBytes(20000, 31);
    const auto stream = LzhPack(data.data(), data.size());
    const TReferenceRun reference = RunReference(stream, int32_t(data.size()));
    ASSERT_EQ(reference.Output.size(), data.size());
    RunBlocks(stream, int32_t(data.size()), 1, 2048);
    EXPECT_EQ(Blocks.RequestCounts.size(), reference.SourceCalls);
    EXPECT_LE(reference.SourceCalls, stream.size() + 1);
    // With large blocks a request comes only when a byte beyond all delivered ones is needed.
    RunBlocks(stream, int32_t(data.size()), 1000, 2048);
    EXPECT_LE(Blocks.RequestCounts.size(), (reference.SourceCalls + 999) / 1000 + 1);
    EXPECT_LE(Blocks.InputPos, stream.size());
}

TEST(BlockUnpack, NothingToDoCallsNeitherSide) {
    for (int32_t total : {0, -5}) {
        const TLzhUnpackTally tally = RunBlocks({0x12, 0x34}, total, 2048, 2048);
        EXPECT_TRUE(Blocks.RequestCounts.empty()) << total;
        EXPECT_TRUE(Blocks.SinkCounts.empty()) << total;
        EXPECT_EQ(tally.BytesAsked, 0u) << total;
    }
    Blocks = TBlockStreams{};
    InstallRunning = 0;
    LzhUnpackBlocks(100, BlockSource, 2048, BlockSink, 2048);
    EXPECT_TRUE(Blocks.RequestCounts.empty());
    EXPECT_FALSE(LzhTablesHeld());
}

TEST(BlockUnpack, ACancelDuringARequestFinishesTheTokenThenStops) {
    // All zero bits: 't', then a 60-byte match of it. A cancel in the first request (the first
    // token's) leaves 't' alone; a cancel in the request the second token makes finishes that match.
    for (const auto& [cancelAt, expected] : {std::pair<size_t, size_t>{1, 1}, {3, 61}}) {
        Blocks = TBlockStreams{};
        Blocks.OnSource = [cancelAt = cancelAt] {
            if (Blocks.RequestCounts.size() == cancelAt) InstallRunning = 0;
        };
        InstallRunning = 1;
        LzhUnpackBlocks(100000, BlockSource, 1, BlockSink, 2048);
        EXPECT_EQ(Blocks.Output, std::vector<uint8_t>(expected, 't')) << cancelAt;
        EXPECT_FALSE(LzhTablesHeld());
    }
}

void ThrowingSource(void*, uint16_t, uint16_t&) { throw std::runtime_error("source failed"); }
void ThrowingSink(const void*, uint16_t, uint16_t&) { throw std::runtime_error("sink failed"); }

TEST(BlockUnpack, AnErrorOfTheSourceOrSinkGoesOnAfterTheTablesAreReleased) {
    InstallRunning = 1;
    EXPECT_THROW(LzhUnpackBlocks(10, ThrowingSource, 2048, BlockSink, 2048), std::runtime_error);
    EXPECT_FALSE(LzhTablesHeld());
    Blocks = TBlockStreams{};
    EXPECT_THROW(LzhUnpackBlocks(10, BlockSource, 2048, ThrowingSink, 2048), std::runtime_error);
    EXPECT_FALSE(LzhTablesHeld());
}

TEST(BlockUnpack, ZeroSizesAreTakenAsOne) {
    const auto data = TextBytes(3000, 41);
    const auto stream = LzhPack(data.data(), data.size());
    RunBlocks(stream, int32_t(data.size()), 0, 0);
    EXPECT_EQ(Blocks.Output, data);
    for (uint16_t count : Blocks.RequestCounts) ASSERT_EQ(count, 1u);
    for (uint16_t count : Blocks.SinkCounts) ASSERT_EQ(count, 1u);
}

}  // namespace
