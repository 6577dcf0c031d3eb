// The journal of a run that changes the machine (an installation or a removal), as it lies on
// the disk: written ahead of every change, so that a run that was stopped at any instant (a
// crash, a kill, a power cut) can be taken back or finished by the next run. Portable; the
// Windows side that writes it and acts on it is journal/run_journal.
//
// The file: the 8 bytes "GWJRNL01", then entries, each framed as
//   payload length (4 bytes, little-endian), payload, CRC-32 of the payload (4 bytes)
// and appended one by one. A crash can cut the last entry short or leave garbage after it: the
// journal is read as far as its entries are whole, and what follows is ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr char JournalMagic[] = "GWJRNL01";
constexpr size_t JournalMagicSize = 8;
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

// The journal file's bytes as far as they are whole.
struct TJournalContents {
    bool Recognised = false;  // it starts with the magic
    std::vector<TJournalEntry> Entries;
    bool CutShort = false;  // bytes after the last whole entry were ignored
};
TJournalContents DecodeJournal(const std::string& bytes);

// Whether the run reached its commit point.
bool JournalCommitted(const std::vector<TJournalEntry>& entries);
// The run's kind, from its first entry (Installation when it has none).
TJournalRun JournalRunOf(const std::vector<TJournalEntry>& entries);
