// What this run changes on the machine, so that an installation that stops half-way (an error,
// a cancel, a full disk) can be taken back: files it created are deleted, files it replaced get
// their earlier bytes back from a copy kept beside them until the run completes, and the
// uninstall entry's values get their earlier contents back.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

enum class TWriteKind {
    Temporary,    // the archive, the install record: not a file of the product
    ProductFile,  // a file of the product, listed in the install record
    Shortcut,     // the Programs-menu shortcut, listed in the install record
};

// Call right before Path is created or overwritten. An existing file is copied aside first;
// when that copy cannot be made, EInOutError names the file and nothing has been changed.
void JournalFileWrite(const std::string& path, TWriteKind kind);

// Call right after this run created the folder Path: the way back removes it again when it is
// empty by then (a folder the user has put files into stays).
void JournalFolderCreated(const std::string& path);

// Call right after this run created the registry key Key below Root: the way back deletes it
// again when it holds no value and no subkey by then.
void JournalKeyCreated(HKEY root, const std::string& key);

// Call before the value Name of the key Key below Root is written: its earlier contents (or
// its absence, and the key's) are kept for the way back.
void JournalRegistryValue(HKEY root, const std::string& key, const std::string& name);

// The product files (those that are there) and the shortcut this run wrote, each once, in the
// order written.
std::vector<std::string> InstalledProductFiles();
std::string InstalledShortcut();

// Puts back everything journalled, newest first, and forgets it. Never raises; what cannot be
// put back (a file another program holds) is left as it is.
void RollBackInstallation() noexcept;

// The installation is complete: the kept copies are deleted and nothing is taken back any more.
void CommitInstallation() noexcept;
