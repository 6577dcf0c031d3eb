#include "lzh/lzh_decoder.h"

#include <cstdlib>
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

// Walks the top levels breadth first: each level's nodes in code order, so a leaf's codes (and a
// deepest level's node's) are one run of table entries.
void LzhBuildTopTable(TLzhTopTable& Top) {
    std::memset(Top.InTable, 0, sizeof Top.InTable);
    uint16_t levelPos[LzhTopBits + 1][LzhTopEntries];
    uint8_t levelCode[LzhTopBits + 1][LzhTopEntries];
    uint8_t levelUp[LzhTopBits + 1][LzhTopEntries];  // index of the parent in the level above
    unsigned count = 1;
    levelPos[0][0] = LzhRootPos;
    levelCode[0][0] = 0;
    for (unsigned depth = 0; count > 0; ++depth) {
        const unsigned spread = LzhTopBits - depth;
        unsigned next = 0;
        for (unsigned i = 0; i < count; ++i) {
            const unsigned p = levelPos[depth][i];
            const unsigned child = depth < LzhTopBits ? LzhChild[p] : LzhNodeCount;
            if (child >= LzhNodeCount) {
                TLzhTopEntry entry{};
                entry.Pos = static_cast<uint16_t>(p);
                entry.Taken = static_cast<uint16_t>(depth);
                for (unsigned k = 0, at = i; k < depth; ++k) {
                    at = levelUp[depth - k][at];
                    entry.Above[k] = levelPos[depth - k - 1][at];
                }
                TLzhTopEntry* run = Top.Entry + (unsigned(levelCode[depth][i]) << spread);
                for (unsigned k = 0; k < (1u << spread); ++k) run[k] = entry;
                continue;
            }
            Top.InTable[p] = 1;
            for (unsigned bit = 0; bit < 2; ++bit, ++next) {
                levelPos[depth + 1][next] = static_cast<uint16_t>(child + bit);
                levelCode[depth + 1][next] = static_cast<uint8_t>((levelCode[depth][i] << 1) | bit);
                levelUp[depth + 1][next] = static_cast<uint8_t>(i);
            }
        }
        count = next;
    }
    Top.Stale = false;
}

// --- Errors -----------------------------------------------------------------------------------

// Not inlined, so the recorded address is inside the operation that raised the error.
__attribute__((noinline)) ElzhException::ElzhException(std::string message)
    : Exception(std::move(message), __builtin_return_address(0)) {}
