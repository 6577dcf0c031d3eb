#include "lzh/lzh_decoder.h"

#include <cstdlib>
#include <cstring>
#include <utility>

// --- State ------------------------------------------------------------------------------------

uint16_t LzhBitBuffer = 0;
uint8_t LzhBitCount = 0;
uint8_t* LzhWindow = nullptr;
uint16_t* LzhFreq = nullptr;
uint16_t* LzhParent = nullptr;
uint16_t* LzhChild = nullptr;

// --- The tables' memory -----------------------------------------------------------------------

namespace {

void* HeapGetMem(size_t Size) { return std::malloc(Size); }

bool HeapFreeMem(void* Block, size_t) {
    std::free(Block);
    return true;
}

constexpr size_t WindowBytes = LzhWindowSize;
constexpr size_t FreqBytes = LzhFreqEntries * sizeof(uint16_t);
constexpr size_t ParentBytes = LzhParentEntries * sizeof(uint16_t);
constexpr size_t ChildBytes = LzhChildEntries * sizeof(uint16_t);

// Any failure of the memory service, reported or thrown, counts the same.
void* TryGetMem(size_t Size) {
    try {
        return LzhGetMem(Size);
    } catch (...) {
        return nullptr;
    }
}

// Gives back one table and clears its pointer; false when the release failed.
template <typename T>
bool Release(T*& Table, size_t Size) {
    if (Table == nullptr) return true;
    void* block = Table;
    Table = nullptr;
    try {
        return LzhFreeMem(block, Size);
    } catch (...) {
        return false;
    }
}

// Releases whatever is held; true when every release succeeded.
bool ReleaseAll() {
    bool ok = Release(LzhChild, ChildBytes);
    ok = Release(LzhParent, ParentBytes) && ok;
    ok = Release(LzhFreq, FreqBytes) && ok;
    ok = Release(LzhWindow, WindowBytes) && ok;
    return ok;
}

}  // namespace

TLzhGetMemProc LzhGetMem = HeapGetMem;
TLzhFreeMemProc LzhFreeMem = HeapFreeMem;

void LzhUseDefaultMemory() {
    LzhGetMem = HeapGetMem;
    LzhFreeMem = HeapFreeMem;
}

void LzhAllocTables() {
    LzhBitBuffer = 0;
    LzhBitCount = 0;
    bool ok = (LzhWindow = static_cast<uint8_t*>(TryGetMem(WindowBytes))) != nullptr &&
              (LzhFreq = static_cast<uint16_t*>(TryGetMem(FreqBytes))) != nullptr &&
              (LzhParent = static_cast<uint16_t*>(TryGetMem(ParentBytes))) != nullptr &&
              (LzhChild = static_cast<uint16_t*>(TryGetMem(ChildBytes))) != nullptr;
    if (!ok) {
        ReleaseAll();  // a partial set is of no use; the failure to report is the first one
        throw ElzhException("LZH : Cannot get memory for dictionary tables");
    }
}

void LzhFreeTables() {
    if (!ReleaseAll()) throw ElzhException("LZH : Error freeing memory for dictionary tables");
}

bool LzhTablesHeld() {
    return LzhWindow != nullptr || LzhFreq != nullptr || LzhParent != nullptr || LzhChild != nullptr;
}

// --- Model ------------------------------------------------------------------------------------

void LzhStartModel() { LzhTreeStart(LzhFreq, LzhParent, LzhChild); }

void LzhRebuildModel() { LzhTreeRebuild(LzhFreq, LzhParent, LzhChild); }

// --- The block decoder's model ----------------------------------------------------------------

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "counts and positions are read four to a word, lowest first");
static_assert(LzhTopAboveSlots == 8, "the positions above an entry are carried in two 64-bit words");
constexpr uint64_t RootFill = 0x0001000100010001ull * LzhRootPos;

// Fills the run of entries that end at X, at depth D with code C.
inline void FillTopRun(TLzhTopTable& Top, unsigned X, unsigned D, unsigned C, uint64_t AboveLow, uint64_t AboveHigh) {
    TLzhTopEntry* run = Top.Entry + (C << (LzhTopBits - D));
    const unsigned n = 1u << (LzhTopBits - D);
    for (unsigned k = 0; k < n; ++k) {
        run[k].Pos = static_cast<uint16_t>(X);
        run[k].Taken = static_cast<uint16_t>(D);
        std::memcpy(run[k].Above, &AboveLow, 8);
        std::memcpy(run[k].Above + 4, &AboveHigh, 8);
    }
}

// Marks the node X (at depth D < LzhTopBits, code C) and what hangs under it within the table's
// levels, and fills their entries. AboveLow and AboveHigh hold the positions above X but the
// root, nearest first, four to a word, filled up with the root.
void FillTopFrom(TLzhTopTable& Top, unsigned X, unsigned D, unsigned C, uint64_t AboveLow, uint64_t AboveHigh) {
    Top.Depth[X] = static_cast<uint8_t>(D);
    Top.Code[X] = static_cast<uint16_t>(C);
    const unsigned c = LzhChild[X];
    if (c >= LzhNodeCount) {
        FillTopRun(Top, X, D, C, AboveLow, AboveHigh);
        return;
    }
    const uint64_t low = X == LzhRootPos ? RootFill : (AboveLow << 16) | X;
    const uint64_t high = X == LzhRootPos ? RootFill : (AboveHigh << 16) | (AboveLow >> 48);
    if (D + 1 == LzhTopBits) {
        FillTopRun(Top, c, D + 1, C << 1, low, high);
        FillTopRun(Top, c + 1, D + 1, (C << 1) | 1, low, high);
        return;
    }
    FillTopFrom(Top, c, D + 1, C << 1, low, high);
    FillTopFrom(Top, c + 1, D + 1, (C << 1) | 1, low, high);
}

// Exchanges the subtrees at P and L, which have equal counts, and gives L the count K, one more:
// LzhTreeCount's exchange, with P's count left as it stands since it already equals L's.
void SwapSubtrees(unsigned P, unsigned L, unsigned K) {
    uint16_t* const freq = LzhFreq;
    uint16_t* const parent = LzhParent;
    uint16_t* const child = LzhChild;
    freq[L] = static_cast<uint16_t>(K);
    // Parent entries of what hangs there, without a branch on leaf or node: a leaf's one entry is
    // simply written twice.
    const unsigned i = child[P];
    parent[i] = static_cast<uint16_t>(L);
    parent[i + (i < LzhNodeCount)] = static_cast<uint16_t>(L);
    const unsigned c = child[L];
    child[L] = static_cast<uint16_t>(i);
    parent[c] = static_cast<uint16_t>(P);
    parent[c + (c < LzhNodeCount)] = static_cast<uint16_t>(P);
    child[P] = static_cast<uint16_t>(c);
}

// The highest position above P whose count is still K - 1 (the counts from P + 1 up to it all
// are). Runs of equal counts are short: eight counts are compared at once where the table allows,
// and the place of the first that differs is chosen without a branch.
unsigned ExchangePartner(const uint16_t* Freq, unsigned P, unsigned K) {
    const uint64_t pattern = 0x0001000100010001ull * (K - 1);
    unsigned l = P + 1;
    while (l + 8 <= LzhFreqEntries) {
        uint64_t low, high;
        std::memcpy(&low, Freq + l, sizeof low);
        std::memcpy(&high, Freq + l + 4, sizeof high);
        const uint64_t differLow = low ^ pattern, differHigh = high ^ pattern;
        if ((differLow | differHigh) != 0) {
            const unsigned atLow = static_cast<unsigned>(__builtin_ctzll(differLow | (1ull << 63))) >> 4;
            const unsigned atHigh = 4 + (static_cast<unsigned>(__builtin_ctzll(differHigh | (1ull << 63))) >> 4);
            const unsigned lowEqual = 0u - static_cast<unsigned>(differLow == 0);  // all ones, or zero
            return l + atLow + ((atHigh - atLow) & lowEqual) - 1;
        }
        l += 8;
    }
    while (Freq[l] < K) ++l;  // the sentinel stops this at the latest
    return l - 1;
}

// Fills the entries under X again if X lies within the table's levels. Its mark may be out of
// date (a node that sank below the table keeps it): the entry under its code tells.
void RefillTop(TLzhTopTable& Top, unsigned X) {
    const unsigned d = Top.Depth[X];
    if (d == LzhTopOutside) return;
    const unsigned code = Top.Code[X];
    const TLzhTopEntry& e = Top.Entry[code << (LzhTopBits - d)];
    if (e.Taken < d) return;
    if (e.Taken == d ? e.Pos != X : e.Above[e.Taken - 1 - d] != X) return;
    // The positions above X: the entry's list from X's parent on, filled up with the root.
    uint64_t low, high;
    std::memcpy(&low, e.Above, 8);
    std::memcpy(&high, e.Above + 4, 8);
    const unsigned drop = 16 * (e.Taken - d);  // below 128: X is not the root
    if (drop >= 64) {
        low = high >> (drop - 64);
        high = 0;
    } else if (drop > 0) {
        low = (low >> drop) | (high << (64 - drop));
        high >>= drop;
    }
    const unsigned kept = 16 * (d - 1);  // bits of the positions above X but the root
    const uint64_t keepLow = kept >= 64 ? ~0ull : (1ull << kept) - 1;
    const uint64_t keepHigh = kept <= 64 ? 0 : (1ull << (kept - 64)) - 1;
    low = (low & keepLow) | (RootFill & ~keepLow);
    high = (high & keepHigh) | (RootFill & ~keepHigh);
    FillTopFrom(Top, X, d, code, low, high);
}

}  // namespace

void LzhBuildTopTable(TLzhTopTable& Top) {
    std::memset(Top.Depth, LzhTopOutside, sizeof Top.Depth);
    FillTopFrom(Top, LzhRootPos, 0, 0, RootFill, RootFill);
    Top.Stale = false;
}

void LzhTopCountSymbol(TLzhTopTable& Top, unsigned S) {
    if (LzhTreeFull(LzhFreq)) {
        LzhRebuildModel();
        Top.Stale = true;
    }
    LzhTopClimbFrom(Top, LzhParent[LzhNodeCount + S]);
    ++LzhFreq[LzhRootPos];
}

unsigned LzhTopExchangeUp(TLzhTopTable& Top, unsigned P, unsigned K) {
    const unsigned l = ExchangePartner(LzhFreq, P, K);
    const bool inTable = (Top.Depth[P] & Top.Depth[l]) != LzhTopOutside;
    SwapSubtrees(P, l, K);
    // Entries change only under a node of the table's levels; two leaves that trade symbols leave
    // the entries that end at them right.
    if (inTable && (LzhChild[P] < LzhNodeCount || LzhChild[l] < LzhNodeCount)) {
        RefillTop(Top, P);
        RefillTop(Top, l);
    }
    return l;
}

// --- Errors -----------------------------------------------------------------------------------

// Not inlined, so the recorded address is inside the operation that raised the error.
__attribute__((noinline)) ElzhException::ElzhException(std::string message)
    : Exception(std::move(message), __builtin_return_address(0)) {}
