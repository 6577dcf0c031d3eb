// Encode and decode throughput (bytes_per_second, of the unpacked size) and the packed/unpacked
// ratio on fixed-seed data of several kinds; decoding one byte per call (LzhUnpack), in blocks
// (LzhUnpackBlocks) and with the plain reference decoder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "lzh/lzh_block_unpack.h"
#include "lzh/lzh_encoder.h"
#include "lzh/lzh_unpack.h"
#include "lzh_reference_unpack.h"
#include "lzh_test_data.h"
#include "rtl/install_running.h"

namespace {

enum TKind { Mixed, Text, MachineCode, Random };
const char* const KindNames[] = {"mixed", "text", "machine_code", "random"};

const std::vector<uint8_t>& Input(TKind Kind) {
    static std::map<TKind, std::vector<uint8_t>> cache;
    auto& data = cache[Kind];
    if (data.empty()) {
        const size_t size = Kind == Mixed ? 4 << 20 : 1 << 20;
        data = Kind == Mixed         ? MixedBytes(size, 1)
               : Kind == Text        ? TextBytes(size, 2)
               : Kind == MachineCode ? MachineCodeBytes(size, 3)
                                     : RandomBytes(size, 4);
    }
    return data;
}

const std::vector<uint8_t>& Packed(TKind Kind) {
    static std::map<TKind, std::vector<uint8_t>> cache;
    auto& packed = cache[Kind];
    if (packed.empty()) packed = LzhPack(Input(Kind).data(), Input(Kind).size());
    return packed;
}

// Plain-procedure streams over memory for the decoder; the source serves as many bytes as asked
// (one at a time for LzhUnpack, blocks for LzhUnpackBlocks).
const std::vector<uint8_t>* SourceBytes;
size_t SourcePos;
size_t SinkCount;
uint8_t SinkLast;

void MemorySource(void* Buffer, uint16_t Count, uint16_t& Actual) {
    const size_t n = std::min<size_t>(Count, SourceBytes->size() - SourcePos);
    std::memcpy(Buffer, SourceBytes->data() + SourcePos, n);
    SourcePos += n;
    Actual = static_cast<uint16_t>(n);
}

void CountingSink(const void* Buffer, uint16_t Count, uint16_t& Actual) {
    SinkLast = *static_cast<const uint8_t*>(Buffer);
    SinkCount += Count;
    Actual = Count;
}

void BM_Pack(benchmark::State& State) {
    const TKind kind = static_cast<TKind>(State.range(0));
    const auto& data = Input(kind);
    size_t packedSize = 0;
    for (auto _ : State) {
        const auto packed = LzhPack(data.data(), data.size());
        packedSize = packed.size();
        benchmark::DoNotOptimize(packed.data());
    }
    State.SetLabel(KindNames[kind]);
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * data.size()));
    State.counters["ratio"] = static_cast<double>(packedSize) / static_cast<double>(data.size());
}

// Decodes the packed data of the benchmark's kind with Decode(total) over the memory streams,
// once per iteration, and reports throughput and ratio.
template <typename TDecode>
void RunUnpack(benchmark::State& State, TDecode Decode) {
    const TKind kind = static_cast<TKind>(State.range(0));
    const auto& data = Input(kind);
    const auto& packed = Packed(kind);
    InstallRunning = 1;
    for (auto _ : State) {
        SourceBytes = &packed;
        SourcePos = 0;
        SinkCount = 0;
        Decode(static_cast<int32_t>(data.size()));
        benchmark::DoNotOptimize(SinkLast);
    }
    if (SinkCount != data.size()) State.SkipWithError("unpacked size differs");
    State.SetLabel(KindNames[kind]);
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * data.size()));
    State.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(data.size());
}

// One byte per call, as the specified byte-stream contract runs it.
void BM_Unpack(benchmark::State& State) {
    RunUnpack(State, [](int32_t Total) { LzhUnpack(Total, MemorySource, CountingSink); });
}

// Block traffic, as mkdist and the setup program's extraction run it.
void BM_UnpackBlocks(benchmark::State& State) {
    RunUnpack(State, [](int32_t Total) { LzhUnpackBlocks(Total, MemorySource, 2048, CountingSink, 2048); });
}

// The plain reference decoder, one byte per call, for comparison.
void BM_UnpackReference(benchmark::State& State) {
    RunUnpack(State, [](int32_t Total) { LzhReferenceUnpack(Total, MemorySource, CountingSink); });
}

BENCHMARK(BM_Pack)->DenseRange(Mixed, Random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unpack)->DenseRange(Mixed, Random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackBlocks)->DenseRange(Mixed, Random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackReference)->DenseRange(Mixed, Random)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
