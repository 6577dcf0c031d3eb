// The journal of a run that changes the machine (an installation or a removal), as it lies on
// the disk: written ahead of every change, so that a run that was stopped at any instant (a
// crash, a kill, a power cut) can be taken back or finished by the next run. Portable; the
// Windows side that writes it and acts on it is journal/run_journal.
//
// The file:
//   the 8 bytes "GWJRNL02";
//   two acknowledgement slots of 12 bytes each: sequence, acknowledged length (both 4 bytes,
//   little-endian) and the CRC-32 of those 8 bytes;
//   then entries, each framed as payload length (4 bytes), payload, CRC-32 of the payload.
// A run appends its entries in batches. Each batch is written and flushed, then acknowledged
// (the next slot gets the sequence + 1 and the file's new length, and is flushed too), and only
// then is any change it announces made. The slots take turns, so a write torn in one leaves the
// other whole. So when the file is read back:
//   - everything up to the acknowledged length must be whole: anything else there (a flipped
//     byte, a cut before that length, an unknown start) is damage, never a crash;
//   - what follows the acknowledged length is a batch whose changes never began: a crash may
//     have cut it anywhere, and it is ignored whole.
// The file is made whole under another name (its header and first batch) and then renamed, so a
// journal under its own name always has both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr char JournalMagic[] = "GWJRNL02";
constexpr size_t JournalMagicSize = 8;
constexpr size_t JournalSlotSize = 12;
constexpr size_t JournalHeaderSize = JournalMagicSize + 2 * JournalSlotSize;
// No entry comes near this (registry values of the uninstall entry, paths); a longer length is
// damage, not an entry.
constexpr uint32_t JournalEntryMaxBytes = 1u << 20;

enum class TJournalEntryKind : uint8_t {
    Begun = 1,             // the first entry: what kind of run (Flags: TJournalRun)
    FileWritten,           // Path is about to be created or overwritten; Copy names the kept copy of its
                           // earlier bytes in the journal's folder ("" when the run creates it);
                           // Flags: the earlier file's attributes; Number: what the file is (TWrittenFile)
    FolderCreated,         // the folder Path is about to be created
    KeyCreated,            // the registry key Path below Root is about to be created
    ValueSet,              // the value Name of key Path below Root goes from Old to New
    Committed,             // the commit point: from here on the run is finished forward, not taken back
    FileRemoved,           // remove Path (when Flags has RemoveIfUnchanged: only while it holds Size
                           // bytes of CRC-32 Crc; with MayMoveAside a file in use is moved out and
                           // deleted when Windows restarts)
    ValueRemoved,          // remove the value Name of key Path below Root, when the key's value
                           // "UnInstallString" still is Copy (the entry names this installation)
    KeyRemovedIfEmpty,     // remove the key Path below Root when it holds nothing
    FolderRemovedIfEmpty,  // remove the folder Path when it holds nothing
    StopIfBlocked,         // a removal goes no further when a file before this could not be removed
    Destination,           // the product's folder is Path: the files that follow lie in it (or in the
                           // Windows help folder, or the shortcut in the Programs folder)
};

enum class TJournalRun : uint32_t { Installation = 1, Removal = 2 };
enum class TWrittenFile : uint32_t { Temporary = 0, ProductFile = 1, Shortcut = 2 };

constexpr uint32_t RemoveIfUnchanged = 1;
constexpr uint32_t MayMoveAside = 2;

// Registry roots, by number (the Windows handles are not portable).
constexpr uint32_t JournalRootCurrentUser = 1;
constexpr uint32_t JournalRootLocalMachine = 2;

// A registry value as read or to be written; Exists false for a value that is not there.
struct TJournalValue {
    bool Exists = false;
    uint32_t Type = 0;
    std::string Data;
};

struct TJournalEntry {
    TJournalEntryKind Kind = TJournalEntryKind::Begun;
    uint32_t Root = 0;
    uint32_t Flags = 0;
    uint32_t Number = 0;
    std::string Path;
    std::string Copy;
    std::string Name;
    bool KeyExisted = false;
    TJournalValue Old;
    TJournalValue New;
    int64_t Size = 0;
    uint32_t Crc = 0;
};

// The entry framed for appending (length, payload, CRC-32).
std::string EncodeJournalEntry(const TJournalEntry& entry);
// A new journal: the header, with the first slot acknowledging FirstBatch, then FirstBatch.
std::string EncodeJournalStart(const std::string& firstBatch);
// The slot that acknowledges the first Length bytes as the end of batch Sequence (1 is the
// first), and the offset it is written at.
std::string EncodeJournalSlot(uint32_t sequence, uint32_t length);
size_t JournalSlotOffset(uint32_t sequence);

// The journal file's bytes as they were acknowledged.
struct TJournalContents {
    bool Damaged = false;
    std::string Damage;                  // Damaged: what is wrong, completing "the journal ..."
    std::vector<TJournalEntry> Entries;  // the acknowledged entries; none when Damaged
    uint32_t Sequence = 0;               // the acknowledgement in force
    size_t AcknowledgedBytes = 0;
    bool Unacknowledged = false;  // bytes followed them: a batch whose changes never began
};
TJournalContents DecodeJournal(const std::string& bytes);

// Whether the run reached its commit point.
bool JournalCommitted(const std::vector<TJournalEntry>& entries);
// The run's kind, from its first entry (Installation when it has none).
TJournalRun JournalRunOf(const std::vector<TJournalEntry>& entries);
