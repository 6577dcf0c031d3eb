// The decoder's internals, for the fast decoder (lzh_block_unpack.cpp), tests and tools: its
// state, the tables' memory, the byte-at-a-time bit reader, the model and one token's decoding.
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
using TLzhGetMemProc = void* (*)(size_t Size);          // null (or an exception) when it fails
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
