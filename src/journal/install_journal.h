// What this run of the setup program changes on the machine, journalled on the disk before each
// change (see run_journal.h), so that an installation that stops half-way can be taken back: on
// an error, a cancel or a full disk by this run, and after a crash, a kill or a power cut by the
// next start. Files it created are deleted, files it replaced get their earlier bytes back from a
// copy kept in the journal's folder, and the registry gets its earlier values back.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "records/journal_records.h"

enum class TWriteKind {
    Temporary = int(TWrittenFile::Temporary),      // the archive, the install record: not a file of the product
    ProductFile = int(TWrittenFile::ProductFile),  // a file of the product, listed in the install record
    Shortcut = int(TWrittenFile::Shortcut),        // the Programs-menu shortcut, listed in the install record
};

// Call right before Path is created or overwritten. An existing file is copied aside first;
// when that copy cannot be made, EInOutError names the file and nothing has been changed.
void JournalFileWrite(const std::string& path, TWriteKind kind);
// JournalFileWrite for each of Paths, with one flush of the journal for them all.
void JournalFileWrites(const std::vector<std::string>& paths, TWriteKind kind);

// Call right before this run creates the folder Path as its destination: the way back removes it
// again when it is empty by then (a folder the user has put files into stays).
void JournalNewFolder(const std::string& path);
// Call right before this run creates the Levels (outermost first) that lead to its destination
// Destination, the last of them: the way back removes them again, innermost first, each when empty.
void JournalNewFolders(const std::vector<std::string>& levels, const std::string& destination);
// Call once the destination is chosen, before the first file is written: the files this run
// writes lie in Path (or in the Windows help folder, or the Programs folder), and the journal says
// so, since its reader obeys no entry outside those places.
void JournalDestination(const std::string& path);

// Call right before this run creates the registry key Key below Root: the way back deletes it
// again when it holds no value and no subkey by then.
void JournalNewKey(HKEY root, const std::string& key);

// Call before the value Name of the key Key below Root is to become Value: its earlier contents
// (or its absence, and the key's) are kept for the way back, and Value for finishing the run.
void JournalRegistryValue(HKEY root, const std::string& key, const std::string& name, const TJournalValue& value);

// The product files (those that are there) and the shortcut this run wrote, each once, in the
// order written.
std::vector<std::string> InstalledProductFiles();
std::string InstalledShortcut();

// Puts back everything journalled, newest first, and ends the journal. Never raises; what cannot
// be put back (a file another program holds) keeps its copy and the journal, for the next start,
// and is named in the result (empty when everything was put back). After the commit point nothing
// is taken back: the journal stays for the next start to finish.
std::string RollBackInstallation() noexcept;

// The commit point: the install record is in place and on the disk. From here on the installation
// is finished forward, never taken back.
void CommitInstallation();

// Writes the registry values journalled, deletes the kept copies and ends the journal. Raises
// ERegistryException naming a value that could not be written (the journal then stays).
void FinishInstallation();
