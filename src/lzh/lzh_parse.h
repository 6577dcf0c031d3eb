// Choosing the encoder's tokens: the match finder, the table of matches it keeps for a block,
// and the cheapest parse of the block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lzh/lzh_format.h"

// --- Match finder -----------------------------------------------------------------------------

// Finds, for each position of a buffer, the nearest earlier occurrence of every match length
// 3..60 within 4096 bytes back. A binary tree of the positions in the window, ordered by the
// strings that start there and rooted at the newest, is searched and updated in one descent;
// the descent meets, for each length, the newest position that matches at least that far.

struct TLzhMatch {
    uint16_t Length;    // 3..60
    uint16_t Distance;  // 1..4096: the match starts Distance bytes before the current position
};

// The most matches one position can report: one per length 3..60.
constexpr size_t LzhMaxMatchesPerPosition = 58;

struct TLzhMatchFinder {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    size_t Pos = 0;              // next position to insert
    unsigned SearchDepth = 0;    // nodes visited at most per position
    std::vector<uint32_t> Head;  // newest position of each 3-byte hash
    std::vector<uint32_t> Tree;  // two links per window slot: smaller and larger strings
};

void LzhMatchFinderInit(TLzhMatchFinder& Finder, const uint8_t* Data, size_t Size, unsigned SearchDepth);

// Inserts the next position and stores its matches at Out (room for LzhMaxMatchesPerPosition),
// in increasing length, each at the smallest distance found for that length. Returns how many.
size_t LzhFindMatches(TLzhMatchFinder& Finder, TLzhMatch* Out);

// Inserts the next position without reporting matches.
void LzhSkipPosition(TLzhMatchFinder& Finder);

// --- Matches of a block -----------------------------------------------------------------------

// The matches found for a run of consecutive positions, kept in a ring so that the encoder can
// look ahead a block while keeping the positions it has not coded yet.

struct TLzhMatchTable {
    size_t Capacity = 0;             // positions held at once
    std::vector<TLzhMatch> Matches;  // LzhMaxMatchesPerPosition slots per position
    std::vector<uint8_t> Counts;     // matches stored for each position
};

inline void LzhMatchTableInit(TLzhMatchTable& Table, size_t Capacity) {
    Table.Capacity = Capacity;
    Table.Matches.assign(Capacity * LzhMaxMatchesPerPosition, TLzhMatch{0, 0});
    Table.Counts.assign(Capacity, 0);
}

inline TLzhMatch* LzhMatchesAt(TLzhMatchTable& Table, size_t Pos) {
    return &Table.Matches[(Pos % Table.Capacity) * LzhMaxMatchesPerPosition];
}

inline const TLzhMatch* LzhMatchesAt(const TLzhMatchTable& Table, size_t Pos) {
    return &Table.Matches[(Pos % Table.Capacity) * LzhMaxMatchesPerPosition];
}

inline size_t LzhMatchCountAt(const TLzhMatchTable& Table, size_t Pos) { return Table.Counts[Pos % Table.Capacity]; }

// Runs the finder on the next position and keeps its matches.
inline void LzhMatchTableFill(TLzhMatchTable& Table, TLzhMatchFinder& Finder) {
    const size_t pos = Finder.Pos;
    Table.Counts[pos % Table.Capacity] = static_cast<uint8_t>(LzhFindMatches(Finder, LzhMatchesAt(Table, pos)));
}

// --- Cheapest parse ---------------------------------------------------------------------------

// Chooses the tokens of one block: the cheapest path of literals and matches through the block,
// priced with the code lengths the adaptive tree has at the block's start.

struct TLzhToken {
    uint16_t Length;    // 1: a literal; 3..60: a match
    uint16_t Distance;  // matches only: 1..4096 bytes back (position code P = Distance - 1)
};

// Bits of the position code of a match Distance bytes back: prefix of the high 6 bits, then 6.
inline unsigned LzhPositionBits(unsigned Distance) { return LzhPositionPrefixCodes[(Distance - 1) >> 6].Length + 6u; }

// Scratch space kept from block to block.
struct TLzhParseWork {
    std::vector<uint32_t> Cost;   // cheapest bits to reach each position of the block
    std::vector<TLzhToken> Step;  // the last token of that cheapest path
};

// Appends to Tokens the cheapest tokens that cover exactly the positions Start..End - 1 of Data,
// using the matches in Table (which holds every one of those positions) and the code lengths
// SymbolBits of the literal/length symbols. Matches are cut short where they would pass End.
void LzhParseCheapest(const uint8_t* Data, size_t Start, size_t End, const TLzhMatchTable& Table,
                      const std::array<uint8_t, LzhSymbolCount>& SymbolBits, TLzhParseWork& Work,
                      std::vector<TLzhToken>& Tokens);
