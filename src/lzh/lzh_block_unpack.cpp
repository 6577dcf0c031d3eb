#include "lzh/lzh_block_unpack.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "lzh/lzh_decoder.h"
#include "rtl/install_running.h"

namespace {

// A token takes at most 22 + 14 bits: the tree keeps its counts in order with siblings side by
// side, so a leaf at depth d sits under counts that grow like Fibonacci numbers, and the root's
// 0x8000 allows no depth beyond 22. A full bit buffer (56 bits or more) always holds a token.
constexpr unsigned MaxPositionBits = 14;
constexpr unsigned MaxCodeBits = LzhSymbolCount;  // a path no tree of 314 leaves can exceed
// The fast path needs this many unread input bytes: two word refills, and the one-byte
// reader's look-ahead still inside what the source has delivered.
constexpr size_t FastInputBytes = 16;

// Output: the last LzhWindowSize bytes produced stay in front of the bytes being produced, so a
// match copies straight out of the output. Slack after the end lets a match be copied 16 bytes
// at a time past its own end.
constexpr size_t OutputSlack = 128;
constexpr size_t OutputRoom = 16384;

struct TBlockDecoder {
    // Input: In[InPos..InEnd) are the stream's bytes Loaded + 1 .. Asked (1-based), the stream
    // being the bytes the source delivered with one zero byte in place of each empty request.
    TLzhReadProc Source = nullptr;
    uint16_t ReadSize = 1;
    uint8_t* In = nullptr;
    size_t InPos = 0, InEnd = 0;
    uint64_t Loaded = 0;  // stream bytes moved into Bits
    uint64_t Asked = 0;   // stream bytes obtained from the source so far
    uint64_t Empty = 0;   // requests that delivered nothing

    // Bit buffer: the next bit in bit 63, Count valid bits. The bits below the valid ones are the
    // stream's next bits or zeros, never anything else, so or-ing a byte in again is harmless.
    uint64_t Bits = 0;
    int Count = 0;

    // Output: Out[0..OutPos) with the window's history first; Out[Flushed..OutPos) not yet sunk.
    TLzhWriteProc Sink = nullptr;
    size_t WriteSize = 1;
    uint8_t* Out = nullptr;
    size_t OutCap = 0, OutPos = 0, Flushed = 0;
    int64_t ProducedBase = 0;  // bytes produced = ProducedBase + OutPos

    TLzhTopTable Top;
};

inline uint64_t LoadBigEndian64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap64(v);
}

// --- Input ------------------------------------------------------------------------------------

// Asks the source for the next block, keeping the unread bytes in front of it.
void Request(TBlockDecoder& d) {
    const size_t unread = d.InEnd - d.InPos;
    std::memmove(d.In, d.In + d.InPos, unread);
    d.InPos = 0;
    uint16_t actual = 0;
    d.Source(d.In + unread, d.ReadSize, actual);
    if (actual == 0 || actual > d.ReadSize) {
        d.In[unread] = 0;
        actual = 1;
        ++d.Empty;
    }
    d.InEnd = unread + actual;
    d.Asked += actual;
}

// One bit, asking the source exactly when a reader that holds 9..16 bits after every refill
// would: before a bit is taken, the bytes up to the one holding it and one more are asked for.
inline unsigned ExactBit(TBlockDecoder& d) {
    const uint64_t used = d.Loaded * 8 - static_cast<uint64_t>(d.Count);
    const uint64_t need = (used + 8) / 8 + 1;
    while (d.Asked < need) Request(d);
    if (d.Count == 0) {
        d.Bits |= static_cast<uint64_t>(d.In[d.InPos++]) << 56;
        d.Count = 8;
        ++d.Loaded;
    }
    const unsigned bit = static_cast<unsigned>(d.Bits >> 63);
    d.Bits <<= 1;
    --d.Count;
    return bit;
}

// --- Tokens -----------------------------------------------------------------------------------

// A token's codes, bit by bit with exact requests: near the end of the delivered input.
// Returns the symbol; a match's position goes to Position.
unsigned ExactToken(TBlockDecoder& d, unsigned& Position) {
    unsigned p = LzhChild[LzhRootPos];
    while (p < LzhNodeCount) p = LzhChild[p + ExactBit(d)];
    const unsigned s = p - LzhNodeCount;
    LzhTopCountSymbol(d.Top, s);
    if (s >= 256) {
        unsigned b = 0;
        for (int i = 0; i < 8; ++i) b = (b << 1) | ExactBit(d);
        const unsigned high = LzhPositionHigh[b];
        for (unsigned more = LzhPositionCodeLen[b] - 2u; more > 0; --more) b = ((b << 1) | ExactBit(d)) & 0xFFFFu;
        Position = (high << 6) | (b & 0x3Fu);
    }
    return s;
}

// Produces a token's bytes at OutPos. A match copies from the output itself: 16 bytes at a time
// when its source lies at least 16 bytes back, else byte by byte, so that a source reaching into
// the bytes being produced repeats them.
inline void Produce(TBlockDecoder& d, unsigned S, unsigned Position) {
    uint8_t* dst = d.Out + d.OutPos;
    if (S < 256) {
        *dst = static_cast<uint8_t>(S);
        ++d.OutPos;
        return;
    }
    const unsigned n = S - LzhMatchSymbolBias;
    const size_t distance = size_t(Position) + 1;
    const uint8_t* src = dst - distance;
    if (distance >= 16) {
        for (unsigned k = 0; k < n; k += 16) std::memcpy(dst + k, src + k, 16);
    } else if (distance == 1) {
        std::memset(dst, *src, n);
    } else {
        for (unsigned k = 0; k < n; ++k) dst[k] = src[k];
    }
    d.OutPos += n;
}

// Tokens from a full bit buffer until the output reaches Mark, the input runs low or the
// installation stops: the table jumps the top levels of the tree, the walk does the rest. The
// hot state lives in locals and goes back into the decoder on the way out.
void FastTokens(TBlockDecoder& d, size_t Mark) {
    uint64_t bits = d.Bits;
    int count = d.Count;
    const uint8_t* const inStart = d.In + d.InPos;
    const uint8_t* in = inStart;
    const uint8_t* const inLow = d.In + d.InEnd - FastInputBytes;
    uint8_t* out = d.Out + d.OutPos;
    uint8_t* const outMark = d.Out + Mark;
    const uint16_t* const child = LzhChild;
    const auto refill = [&] {
        bits |= LoadBigEndian64(in) >> count;
        in += static_cast<unsigned>(63 - count) >> 3;
        count |= 56;
    };
    do {
        refill();
        if (d.Top.Stale) LzhBuildTopTable(d.Top);
        const TLzhTopEntry& entry = d.Top.Entry[bits >> (64 - LzhTopBits)];
        bits <<= entry.Taken;
        count -= entry.Taken;
        // The whole path, leaf first: the walk below the table's place is written downwards from
        // it, in front of the entry's positions above it and one more root.
        uint16_t path[MaxCodeBits + 1 + LzhTopAboveSlots + 1];  // MaxCodeBits: see its bound above
        unsigned top = MaxCodeBits;
        std::memcpy(path + top + 1, entry.Above, sizeof entry.Above);
        path[top + 1 + LzhTopAboveSlots] = LzhRootPos;
        unsigned p = entry.Pos;
        path[top] = static_cast<uint16_t>(p);
        unsigned c = child[p];
        while (c < LzhNodeCount) {
            p = c + static_cast<unsigned>(bits >> 63);
            bits <<= 1;
            --count;
            path[--top] = static_cast<uint16_t>(p);
            c = child[p];
        }
        const unsigned s = c - LzhNodeCount;
        const unsigned rootCount = LzhFreq[LzhRootPos];
        if (LzhTreeFull(LzhFreq)) {
            LzhTopCountSymbol(d.Top, s);  // rebuilds first: the path is gone
        } else {
            LzhTopCountAlongPath(d.Top, path + top, MaxCodeBits - top);
            LzhFreq[LzhRootPos] = static_cast<uint16_t>(rootCount + 1);
        }
        if (s < 256) {
            *out++ = static_cast<uint8_t>(s);
            continue;
        }
        if (count < static_cast<int>(MaxPositionBits)) refill();
        const unsigned b = static_cast<unsigned>(bits >> 56);
        const unsigned length = LzhPositionCodeLen[b];
        const size_t distance =
            ((static_cast<size_t>(LzhPositionHigh[b]) << 6) | static_cast<size_t>((bits >> (58 - length)) & 0x3F)) + 1;
        bits <<= length + 6;
        count -= static_cast<int>(length + 6);
        const unsigned n = s - LzhMatchSymbolBias;
        const uint8_t* src = out - distance;
        if (distance >= 16) {
            // Most matches are short: one copy, and a loop only for the longer ones.
            std::memcpy(out, src, 16);
            for (unsigned k = 16; k < n; k += 16) std::memcpy(out + k, src + k, 16);
        } else if (distance >= 8) {
            for (unsigned k = 0; k < n; k += 8) std::memcpy(out + k, src + k, 8);
        } else {
            for (unsigned k = 0; k < n; ++k) out[k] = src[k];
        }
        out += n;
    } while (out < outMark && in < inLow && InstallRunning != 0);
    d.Bits = bits;
    d.Count = count;
    d.InPos += static_cast<size_t>(in - inStart);
    d.Loaded += static_cast<uint64_t>(in - inStart);
    d.OutPos = static_cast<size_t>(out - d.Out);
}

// --- Output -----------------------------------------------------------------------------------

void SinkBytes(TBlockDecoder& d, size_t Count) {
    uint16_t actual = 0;  // the sink's report is not used
    d.Sink(d.Out + d.Flushed, static_cast<uint16_t>(Count), actual);
    d.Flushed += Count;
}

// Hands over every full block; when the buffer is nearly full, moves the window's history and
// the bytes not yet handed over to its front.
void AfterOutput(TBlockDecoder& d) {
    while (d.OutPos - d.Flushed >= d.WriteSize) SinkBytes(d, d.WriteSize);
    if (d.OutPos + OutputSlack > d.OutCap) {
        const size_t keepFrom = std::min(d.OutPos - LzhWindowSize, d.Flushed);
        const size_t kept = d.OutPos - keepFrom;
        std::memmove(d.Out, d.Out + keepFrom, kept);
        d.ProducedBase += static_cast<int64_t>(keepFrom);
        d.OutPos = kept;
        d.Flushed -= keepFrom;
    }
}

// The output index at which the next stop test or buffer check is due.
size_t NextMark(const TBlockDecoder& d, int32_t TotalBytes) {
    const int64_t totalMark = int64_t(TotalBytes) - d.ProducedBase;
    size_t mark = std::min(d.Flushed + d.WriteSize, d.OutCap - OutputSlack);
    if (totalMark < int64_t(mark)) mark = size_t(std::max<int64_t>(totalMark, 0));
    return mark;
}

void RunTokens(TBlockDecoder& d, int32_t TotalBytes) {
    LzhStartModel();
    std::memset(LzhWindow, ' ', LzhStartPos);
    std::memset(LzhWindow + LzhStartPos, 0, LzhWindowSize - LzhStartPos);
    // The history in front of the first output byte, oldest first: the window as it stands, read
    // from the write index on.
    for (size_t k = 0; k < LzhWindowSize; ++k) d.Out[k] = LzhWindow[(LzhStartPos + k) & LzhWindowMask];
    d.OutPos = d.Flushed = LzhWindowSize;
    d.ProducedBase = -int64_t(LzhWindowSize);

    unsigned position = 0;
    while (d.ProducedBase + int64_t(d.OutPos) < TotalBytes && InstallRunning != 0) {
        if (d.InEnd - d.InPos < FastInputBytes) {
            const unsigned s = ExactToken(d, position);
            Produce(d, s, position);
        } else {
            FastTokens(d, NextMark(d, TotalBytes));
        }
        AfterOutput(d);
    }
    if (d.OutPos > d.Flushed) SinkBytes(d, d.OutPos - d.Flushed);
}

// The decoder's work space beside its tables: the input and output buffers.
struct TWorkSpace {
    TBlockDecoder Decoder;
    std::unique_ptr<uint8_t[]> In;
    std::unique_ptr<uint8_t[]> Out;
};

bool ObtainWorkSpace(TWorkSpace& w, uint16_t ReadSize, uint16_t WriteSize) {
    const size_t inSize = size_t(ReadSize) + 2 * FastInputBytes;
    const size_t outSize = LzhWindowSize + 2 * std::max<size_t>(WriteSize, OutputRoom) + OutputSlack;
    w.In.reset(new (std::nothrow) uint8_t[inSize]);
    w.Out.reset(new (std::nothrow) uint8_t[outSize]);
    if (!w.In || !w.Out) return false;
    w.Decoder.In = w.In.get();
    w.Decoder.Out = w.Out.get();
    w.Decoder.OutCap = outSize;
    return true;
}

}  // namespace

TLzhUnpackTally LzhUnpackBlocks(int32_t TotalBytes, TLzhReadProc Source, uint16_t ReadSize, TLzhWriteProc Sink,
                                uint16_t WriteSize) {
    ReadSize = std::max<uint16_t>(ReadSize, 1);
    WriteSize = std::max<uint16_t>(WriteSize, 1);
    LzhAllocTables();
    std::unique_ptr<TWorkSpace> work(new (std::nothrow) TWorkSpace);
    if (!work || !ObtainWorkSpace(*work, ReadSize, WriteSize)) {
        work.reset();
        LzhFreeTables();
        throw ElzhException("LZH : Cannot get memory for dictionary tables");
    }
    TBlockDecoder& d = work->Decoder;
    d.Source = Source;
    d.ReadSize = ReadSize;
    d.Sink = Sink;
    d.WriteSize = WriteSize;
    try {
        RunTokens(d, TotalBytes);
    } catch (...) {
        LzhFreeTables();  // a failed release replaces the exception in flight
        throw;
    }
    LzhFreeTables();
    TLzhUnpackTally tally;
    const uint64_t used = d.Loaded * 8 - static_cast<uint64_t>(d.Count);
    tally.BytesAsked = used == 0 ? 0 : (used + 7) / 8 + 1;
    tally.EmptyRequests = d.Empty;
    return tally;
}

// One byte per request and per hand-over: the block decoder then asks and hands over exactly
// when a byte-at-a-time decoder does.
void LzhUnpack(int32_t TotalBytes, TLzhReadProc Source, TLzhWriteProc Sink) {
    LzhUnpackBlocks(TotalBytes, Source, 1, Sink, 1);
}
