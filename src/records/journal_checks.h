// What a journal may ask of the program that acts on it. The journal's folder is the
// administrators' alone, but the program that reads it runs as one: before it obeys a journal it
// checks that every entry is one a run of this product writes, so that no journal, however it
// came to be, can make it delete, overwrite or set anything else. Portable: no Windows header.
#pragma once

#include <string>
#include <vector>

#include "records/journal_records.h"

// The places a run of the product changes, besides the destination its journal records.
struct TJournalPlaces {
    std::string HelpFolder;       // the Windows help folder (help files)
    std::string ProgramsFolder;   // the Programs menu folder (the shortcut, also a folder or two below)
    std::string TemporaryFolder;  // the uninstaller's temporary copy and the moved-aside original
    std::string EntryKey;         // below HKEY_LOCAL_MACHINE: the uninstall entry's key
    std::string MakerKey;         // below HKEY_CURRENT_USER: the maker's key, and its subkeys
};

// Why Entries are not what a run of this product writes, naming the first entry that is not
// (completing "the journal ..."), or empty when every entry is.
std::string JournalEntriesProblem(const std::vector<TJournalEntry>& entries, const TJournalPlaces& places);

// Whether Name is a name the journal's folder gives a kept copy ("gws", 1 to 4 hexadecimal
// digits, ".tmp"): no folder, no "..", nothing that could lead out of the folder.
bool IsKeptCopyName(const std::string& name);

// Whether the journal holds only what the destination page prepares before an installation
// begins (the maker's key, the destination folder): taking that back is no news to anybody.
bool JournalOnlyPrepared(const std::vector<TJournalEntry>& entries);
