// The decoder's internals, for the block decoder (lzh_block_unpack.cpp), tests and tools: its
// state, the tables' memory, the byte-at-a-time bit reader, the model and one token's decoding,
// and the model as the block decoder keeps it.
// The rest of the program uses lzh_unpack.h and lzh_block_unpack.h only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lzh/lzh_format.h"
#include "lzh/lzh_unpack.h"

// --- State ------------------------------------------------------------------------------------

// One instance for the whole program, set up afresh by every unpack. The tables live on the heap
// only while an unpack runs (below); between calls the pointers are null.

// Bit reader (below).
// Input bits not yet consumed, the next one in bit 15; the bits below the valid ones are zero.
extern uint16_t LzhBitBuffer;
// Number of valid bits in LzhBitBuffer, 0..16.
extern uint8_t LzhBitCount;

// Sliding window: the last 4096 bytes produced, as a ring. Positions 0..4035 start as spaces;
// 4036..4095 start as zeros (any value would do: a valid stream never reads them unwritten).
extern uint8_t* LzhWindow;

// Code tree (lzh_format.h describes the three tables and their invariants).
extern uint16_t* LzhFreq;    // 628 entries: node counts and the sentinel
extern uint16_t* LzhParent;  // 941 entries: parent of each node, then the leaf of each symbol
extern uint16_t* LzhChild;   // 627 entries: first child of each node, or leaf mark + symbol

// --- The tables' memory -----------------------------------------------------------------------

// Obtaining and releasing the decoder's tables (window and tree) around one unpack.
// The memory service behind the tables. Tests replace it to watch the tables being obtained
// and released, and to make either fail; LzhUseDefaultMemory puts the heap back.
using TLzhGetMemProc = void* (*)(size_t Size);               // null (or an exception) when it fails
using TLzhFreeMemProc = bool (*)(void* Block, size_t Size);  // false (or an exception) when it fails
extern TLzhGetMemProc LzhGetMem;
extern TLzhFreeMemProc LzhFreeMem;
void LzhUseDefaultMemory();

// Resets the bit reader and obtains LzhWindow, LzhFreq, LzhParent and LzhChild in that order.
// If one cannot be obtained, those already obtained are given back and ElzhException
// "LZH : Cannot get memory for dictionary tables" is raised.
void LzhAllocTables();

// Releases LzhChild, LzhParent, LzhFreq and LzhWindow in that order. All four are given back
// even if one release fails; then ElzhException "LZH : Error freeing memory for dictionary tables"
// is raised once.
void LzhFreeTables();

// True while any of the tables is held (between LzhAllocTables and LzhFreeTables).
bool LzhTablesHeld();

// --- Bit reader -------------------------------------------------------------------------------

// The stream's bits in byte order, most significant bit first, one source byte at a time.
// State used: LzhBitBuffer and LzhBitCount. The source is asked for one byte
// whenever 8 or fewer bits are left, so the reader never holds more than one byte beyond the
// bit it will deliver next. A source that reports no byte is read as a zero byte, for ever.

// Tops the buffer up to 9..16 bits; each new byte goes directly below the valid bits.
inline void LzhFillBits(TLzhReadProc Source) {
    while (LzhBitCount <= 8) {
        uint8_t v = 0;
        uint16_t actual = 0;
        Source(&v, 1, actual);
        if (actual != 1) v = 0;
        LzhBitBuffer = static_cast<uint16_t>(LzhBitBuffer | (v << (8 - LzhBitCount)));
        LzhBitCount = static_cast<uint8_t>(LzhBitCount + 8);
    }
}

// The next bit, 0 or 1.
inline unsigned LzhReadBit(TLzhReadProc Source) {
    LzhFillBits(Source);
    const unsigned bit = LzhBitBuffer >> 15;
    LzhBitBuffer = static_cast<uint16_t>(LzhBitBuffer << 1);
    --LzhBitCount;
    return bit;
}

// The next 8 bits as a byte, first bit in bit 7.
inline unsigned LzhReadOctet(TLzhReadProc Source) {
    LzhFillBits(Source);
    const unsigned octet = LzhBitBuffer >> 8;
    LzhBitBuffer = static_cast<uint16_t>(LzhBitBuffer << 8);
    LzhBitCount = static_cast<uint8_t>(LzhBitCount - 8);
    return octet;
}

// --- Model ------------------------------------------------------------------------------------

// The decoder's adaptive code tree: the tree operations (lzh_format.h) on the decoder's tables.

// Sets up the initial tree: symbol s >= 116 has the 8-bit code s - 116, symbol s <= 115 the
// 9-bit code 396 + s.
void LzhStartModel();

// Halves the leaf counts and builds the tree anew; run when the root count reaches 0x8000.
void LzhRebuildModel();

// Counts one occurrence of symbol S (0..313), rebuilding first when the root count is full.
inline void LzhUpdateModel(unsigned S) {
    if (LzhTreeFull(LzhFreq)) LzhRebuildModel();
    LzhTreeCount(LzhFreq, LzhParent, LzhChild, S);
}

// --- One token --------------------------------------------------------------------------------

// The symbol from the adaptive tree, and a match's position.

// Walks the tree from the root, one bit per level, to a leaf; then counts the symbol, so the
// next symbol is read with the updated tree. Result 0..313.
inline unsigned LzhDecodeSymbol(TLzhReadProc Source) {
    unsigned p = LzhChild[LzhRootPos];
    while (p < LzhNodeCount) p = LzhChild[p + LzhReadBit(Source)];
    const unsigned s = p - LzhNodeCount;
    LzhUpdateModel(s);
    return s;
}

// A match position P (0..4095): the prefix code of its high 6 bits, found with one 8-bit read
// and two table lookups, then its low 6 bits. The bits of the read byte after the prefix and the
// bits read after it form the low bits, in that order.
inline unsigned LzhDecodePosition(TLzhReadProc Source) {
    unsigned b = LzhReadOctet(Source);
    const unsigned high = LzhPositionHigh[b];
    unsigned more = LzhPositionCodeLen[b] - 2u;
    while (more-- > 0) b = ((b << 1) + LzhReadBit(Source)) & 0xFFFFu;
    return (high << 6) | (b & 0x3Fu);
}

// --- The block decoder's model ----------------------------------------------------------------

// The model as the block decoder (lzh_block_unpack.cpp) keeps it: the same counting on the same
// tables, with a table of the tree's top levels kept in step, and the climb led by the path the
// walk down took where it can.
// Measured and not faster on real files: a climb unrolled to a fixed depth over a trap node, a
// climb that rejoins the path after an exchange (by merging the two climbs, through a guess at
// each position's depth checked against the path, or through the table's record of the path
// above a node within its levels), rounds of a fixed number of steps after the climb left the
// path, a walk of fixed steps without a test, a table of 9 bits (its refills cost more than the
// steps it saves), a scan for the exchange partner one count at a time, a climb that stops on
// the root's position instead of after a count of steps, counting each node as the walk down
// passes it with the exchanges put right afterwards, and literals and matches written by the same
// steps (the compiler turns the choices back into branches). Counting is most of the decoder's
// time: with the tree frozen, the same tokens decode about five times faster.

// The code tree's top levels as a table on the next LzhTopBits input bits: the position reached
// from the root after those bits, or the leaf met on the way, with the number of bits it took.
// It holds positions, not symbols, so counting a symbol leaves it valid; only an exchange of a
// node within the table's levels changes what some entries should hold, and only the entries
// under that node: those are filled again from it.
constexpr unsigned LzhTopBits = 8;
constexpr unsigned LzhTopEntries = 1u << LzhTopBits;
constexpr uint8_t LzhTopOutside = 0xFF;  // depth mark of a position below the table's levels

// One entry: where the bits lead, how many they took, and the positions passed on the way
// (nearest first) but the root, so that counting the symbol can climb without reading parent
// entries. The list is filled up with the root, so that every climb over it is as long.
constexpr unsigned LzhTopAboveSlots = 8;
static_assert(LzhTopBits <= LzhTopAboveSlots + 1, "an entry lists the positions above it but the root");
struct TLzhTopEntry {
    uint16_t Pos;
    uint16_t Taken;
    uint16_t Above[LzhTopAboveSlots];
};

// The table with the depth and code of every position within its levels (depth below
// LzhTopBits); the block decoder keeps it beside the decoder's tables.
struct TLzhTopTable {
    TLzhTopEntry Entry[LzhTopEntries] = {};
    uint8_t Depth[LzhNodeCount + 1] = {};
    uint16_t Code[LzhNodeCount + 1] = {};
    bool Stale = true;
};

// Fills the table from the decoder's tree.
void LzhBuildTopTable(TLzhTopTable& Top);

// Exchanges the node at P, whose count equals the one above it, with the highest of that count,
// which gains: K is that count plus one. Returns the position P's subtree went to. Out of line:
// the climbs that call it keep their registers for the common step, which only counts.
unsigned LzhTopExchangeUp(TLzhTopTable& Top, unsigned P, unsigned K);

// Counts the node at P as one step of LzhTreeCount, with the table kept in step. The counts are in
// order, so the node's count would pass the one above it exactly when the two are equal: then the
// node is exchanged with the highest of that count instead, that place gains, and P becomes it.
// True when the node was exchanged.
inline bool LzhTopCountNode(TLzhTopTable& Top, unsigned& P) {
    uint16_t* const freq = LzhFreq;
    const unsigned f = freq[P];
    if (freq[P + 1] != f) {
        freq[P] = static_cast<uint16_t>(f + 1);
        return false;
    }
    P = LzhTopExchangeUp(Top, P, f + 1);
    return true;
}

// Counts from P up to the root as LzhTreeCount does, reading parent entries, but leaves the root
// to the caller.
inline void LzhTopClimbFrom(TLzhTopTable& Top, unsigned P) {
    while (P != LzhRootPos) {
        LzhTopCountNode(Top, P);
        P = LzhParent[P];
    }
}

// Climbs the part of a path that is always as long: Fixed[0] and the LzhTopBits - 1 positions
// above it, with Fixed[LzhTopBits] after them (see LzhTopCountAlongPath). Returns the root when
// the climb is done, else the next node to count after an exchange left the path.
inline unsigned LzhTopClimbFixed(TLzhTopTable& Top, const uint16_t* Fixed) {
#pragma GCC unroll 16
    for (unsigned k = 0; k < LzhTopBits; ++k) {
        unsigned p = Fixed[k];
        if (LzhTopCountNode(Top, p)) {
            p = LzhParent[p];
            if (p != Fixed[k + 1]) return p;
        }
    }
    return LzhRootPos;
}

// LzhTopCountSymbol, but the root, for a symbol whose path is known: Path[0..Below) the nodes
// below the table's place, leaf first; Path[Below] the place; then the positions above it but the
// root, filled up with the root to LzhTopBits positions from the place on, and one more root.
// While nothing has moved, the next node up is the next on the path, so the climb waits for no
// parent entry; after an exchange it goes on along the path if the moved node hangs under the
// same parent, and reads parent entries otherwise. The part from the place up is always as long,
// so its end costs no guess; the root's own count, which is counted there more than once, is
// put right by the caller.
inline void LzhTopCountAlongPath(TLzhTopTable& Top, const uint16_t* Path, unsigned Below) {
    for (unsigned i = 0; i < Below; ++i) {
        unsigned p = Path[i];
        if (LzhTopCountNode(Top, p)) {
            p = LzhParent[p];
            if (p != Path[i + 1]) return LzhTopClimbFrom(Top, p);
        }
    }
    LzhTopClimbFrom(Top, LzhTopClimbFixed(Top, Path + Below));
}

// LzhUpdateModel with the table kept in step: for a path not known (after a rebuild, or
// bit by bit near the end of the input). Out of line: it is rare, and the token loop runs faster
// without its code.
void LzhTopCountSymbol(TLzhTopTable& Top, unsigned S);
