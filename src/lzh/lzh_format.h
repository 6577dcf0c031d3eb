// The stream's format, shared by the decoder and the encoder: its fixed parameters, the prefix code
// of match positions and the adaptive code tree of literals and match lengths.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// --- Fixed parameters: changing any of them changes the decoded bytes -------------------------

constexpr int LzhWindowSize = 4096;  // ring size; indices are taken with LzhWindowMask
constexpr int LzhWindowMask = LzhWindowSize - 1;
constexpr int LzhMaxMatch = 60;                           // longest match
constexpr int LzhMinMatch = 3;                            // length of match symbol 256
constexpr int LzhSymbolCount = 314;                       // 0..255 literals, 256..313 match lengths 3..60
constexpr int LzhNodeCount = 2 * LzhSymbolCount - 1;      // 627; also the leaf mark in LzhChild
constexpr int LzhRootPos = LzhNodeCount - 1;              // 626
constexpr uint16_t LzhFreqLimit = 0x8000;                 // root count that triggers a rebuild
constexpr int LzhStartPos = LzhWindowSize - LzhMaxMatch;  // 4036, first write index

// Table sizes: the counts carry a sentinel after the root; the parent table also holds
// the position of each symbol's leaf, at LzhNodeCount + symbol.
constexpr int LzhFreqEntries = LzhNodeCount + 1;                 // 628
constexpr int LzhParentEntries = LzhNodeCount + LzhSymbolCount;  // 941
constexpr int LzhChildEntries = LzhNodeCount;                    // 627
constexpr uint16_t LzhFreqSentinel = 0xFFFF;

// Match symbol s codes length s - LzhMatchSymbolBias.
constexpr int LzhMatchSymbolBias = 256 - LzhMinMatch;  // 253

// --- Match positions --------------------------------------------------------------------------

// The fixed prefix code of a match position's high 6 bits, as tables indexed by the next
// 8 input bits. The code is canonical: the 64 high values take consecutive codes, shortest
// first, with 1 code of 3 bits, 3 of 4, 8 of 5, 12 of 6, 24 of 7 and 16 of 8. A code of L bits
// therefore owns 2^(8-L) consecutive byte values. The tables are generated from that rule.

struct TLzhPrefixLengthGroup {
    uint8_t Length;  // code length in bits
    uint8_t Codes;   // how many high values have a code of that length
};

constexpr std::array<TLzhPrefixLengthGroup, 6> LzhPositionPrefixGroups{
    {{3, 1}, {4, 3}, {5, 8}, {6, 12}, {7, 24}, {8, 16}}};

// Fills one 256-entry table: the high value (WantHigh) or the code length of the code that
// stands in the top bits of each byte value.
constexpr std::array<uint8_t, 256> LzhMakePositionTable(bool WantHigh) {
    std::array<uint8_t, 256> table{};
    unsigned b = 0;
    unsigned high = 0;
    for (const TLzhPrefixLengthGroup& group : LzhPositionPrefixGroups) {
        for (unsigned code = 0; code < group.Codes; ++code, ++high) {
            for (unsigned k = 0; k < (1u << (8 - group.Length)); ++k, ++b)
                table[b] = static_cast<uint8_t>(WantHigh ? high : group.Length);
        }
    }
    return table;
}

// LzhPositionHigh[b]: high 6 bits (0..63) of the position whose code begins the byte b.
constexpr std::array<uint8_t, 256> LzhPositionHigh = LzhMakePositionTable(true);
// LzhPositionCodeLen[b]: length (3..8) of the prefix code in the top bits of b.
constexpr std::array<uint8_t, 256> LzhPositionCodeLen = LzhMakePositionTable(false);

// For the encoder: the prefix code of each high value (right-aligned) and its length.
struct TLzhPrefixCode {
    uint8_t Code;
    uint8_t Length;
};

constexpr std::array<TLzhPrefixCode, 64> LzhMakePositionPrefixCodes() {
    std::array<TLzhPrefixCode, 64> codes{};
    for (int b = 255; b >= 0; --b) {  // downwards, so each high value keeps its first byte
        const uint8_t length = LzhPositionCodeLen[b];
        codes[LzhPositionHigh[b]] = {static_cast<uint8_t>(b >> (8 - length)), length};
    }
    return codes;
}

constexpr std::array<TLzhPrefixCode, 64> LzhPositionPrefixCodes = LzhMakePositionPrefixCodes();

// Every byte value is covered, and the boundaries fall where the code lengths say.
static_assert(LzhPositionHigh[0x1F] == 0 && LzhPositionCodeLen[0x1F] == 3);
static_assert(LzhPositionHigh[0x20] == 1 && LzhPositionCodeLen[0x4F] == 4);
static_assert(LzhPositionHigh[0x50] == 4 && LzhPositionHigh[0x8F] == 11);
static_assert(LzhPositionHigh[0x90] == 12 && LzhPositionHigh[0xBF] == 23);
static_assert(LzhPositionHigh[0xC0] == 24 && LzhPositionHigh[0xEF] == 47);
static_assert(LzhPositionHigh[0xF0] == 48 && LzhPositionHigh[0xFF] == 63);
static_assert(LzhPositionCodeLen[0xFF] == 8);

// --- The adaptive code tree -------------------------------------------------------------------

// The code tree of literals and match lengths, as operations on three flat tables.
// The decoder runs them on its own tables (lzh_decoder.h); the encoder runs them on a private
// copy so that it always holds the tree the decoder will hold. They are inline so that the
// decoder's per-symbol update costs no call.
//
// Tables (positions 0..626, the root at 626):
//   Freq[p]    count of the node at p; Freq[627] is a sentinel 0xFFFF that stops scans.
//   Child[p]   >= 627: p is the leaf of symbol Child[p] - 627; otherwise the position of
//              p's first child (reached by a 0 bit), whose sibling (1 bit) is at Child[p] + 1.
//   Parent[p]  position of p's parent (0 for the root); Parent[627 + s] is the leaf of symbol s.
// Invariants: Freq is non-decreasing from position 0 to 626; siblings sit at an even position
// and the next one; an interior count is the sum of its children; every leaf count is >= 1;
// the root's count is the sum of the leaf counts and never exceeds LzhFreqLimit. Since a parent
// counts strictly more than each child, a parent always sits above its children.

// Points the parent entries of the node (or leaf) referenced by child entry C at position P.
inline void LzhTreeLinkChild(uint16_t* Parent, unsigned C, unsigned P) {
    Parent[C] = static_cast<uint16_t>(P);
    if (C < LzhNodeCount) Parent[C + 1] = static_cast<uint16_t>(P);
}

// The initial tree: every symbol counted once, leaf of symbol s at position s, interior nodes
// built pairwise from the bottom up.
inline void LzhTreeStart(uint16_t* Freq, uint16_t* Parent, uint16_t* Child) {
    for (unsigned s = 0; s < LzhSymbolCount; ++s) {
        Freq[s] = 1;
        Child[s] = static_cast<uint16_t>(s + LzhNodeCount);
        Parent[LzhNodeCount + s] = static_cast<uint16_t>(s);
    }
    unsigned j = 0;
    for (unsigned p = LzhSymbolCount; p < LzhNodeCount; ++p, j += 2) {
        Freq[p] = static_cast<uint16_t>(Freq[j] + Freq[j + 1]);
        Child[p] = static_cast<uint16_t>(j);
        Parent[j] = Parent[j + 1] = static_cast<uint16_t>(p);
    }
    Freq[LzhNodeCount] = LzhFreqSentinel;
    Parent[LzhRootPos] = 0;
}

// Halves the leaf counts (rounding up, so no leaf drops to 0) and builds the tree anew.
inline void LzhTreeRebuild(uint16_t* Freq, uint16_t* Parent, uint16_t* Child) {
    // Gather the leaves at the bottom, in their present order (so their counts stay sorted).
    unsigned j = 0;
    for (unsigned p = 0; p < LzhNodeCount; ++p) {
        if (Child[p] >= LzhNodeCount) {
            Freq[j] = static_cast<uint16_t>((Freq[p] + 1u) / 2u);
            Child[j] = Child[p];
            ++j;
        }
    }
    // Join the two lowest unjoined entries; the new node goes above all entries of equal count.
    j = 0;
    for (unsigned k = LzhSymbolCount; k < LzhNodeCount; ++k, j += 2) {
        const unsigned f = static_cast<unsigned>(Freq[j]) + Freq[j + 1];
        // The counts below k are in order, so the place is found by halving, not by a walk down.
        const unsigned l = static_cast<unsigned>(std::upper_bound(Freq, Freq + k, f) - Freq);
        const size_t moved = k - l;
        std::memmove(Freq + l + 1, Freq + l, moved * sizeof *Freq);
        std::memmove(Child + l + 1, Child + l, moved * sizeof *Child);
        Freq[l] = static_cast<uint16_t>(f);
        Child[l] = static_cast<uint16_t>(j);
    }
    for (unsigned p = 0; p < LzhNodeCount; ++p) LzhTreeLinkChild(Parent, Child[p], p);
}

// True when the root count has reached the limit: the next count must rebuild first.
inline bool LzhTreeFull(const uint16_t* Freq) { return Freq[LzhRootPos] == LzhFreqLimit; }

// Counts one occurrence of symbol S (the caller rebuilds first when LzhTreeFull): every node
// from its leaf up to the root gains 1. A node whose count passes that of nodes above it first
// trades places with the highest of them, and the walk goes on from there.
inline void LzhTreeCount(uint16_t* Freq, uint16_t* Parent, uint16_t* Child, unsigned S) {
    unsigned p = Parent[LzhNodeCount + S];
    do {
        const unsigned k = ++Freq[p];
        if (Freq[p + 1] < k) {
            unsigned l = p + 1;
            while (Freq[l] < k) ++l;  // the sentinel stops this at the latest
            --l;
            Freq[p] = Freq[l];
            Freq[l] = static_cast<uint16_t>(k);
            const unsigned i = Child[p];
            LzhTreeLinkChild(Parent, i, l);
            const unsigned c = Child[l];
            Child[l] = static_cast<uint16_t>(i);
            LzhTreeLinkChild(Parent, c, p);
            Child[p] = static_cast<uint16_t>(c);
            p = l;
        }
        p = Parent[p];
    } while (p != 0);  // only the root has parent 0: position 0 always holds a leaf
}
