// What the setup program leaves in the shell: the Programs-menu shortcut and the uninstall entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "catalog/distribution_format.h"  // UninstallKey

// The longest path of the shortcut file that the shell's link object takes from us.
constexpr size_t ShortcutPathMaxChars = 254;

// The path the shortcut named Name gets: Name + ".LNK" in the user's Programs folder, as the
// registry's "Shell Folders" name it; empty when that folder is not named.
std::string ProgramsShortcutPath(const std::string& name);

// Writes the shortcut ShortcutName + ".LNK" to the installed main executable into the user's
// Programs folder. Failures end it quietly: the installation completes all the same.
void CreateProgramsShortcut();

// Journals the uninstall entry: DisplayName and UnInstallString below HKLM's uninstall key, in the
// subkey ProductName, and beside them the values the list of installed programs shows (version,
// publisher, icon, folder, size from DecodedBytes (the length of the decoded stream: everything the
// installation puts on the disk), quiet uninstall command, no modify, no repair). They are written
// when the installation is finished (FinishInstallation). An uninstall key that cannot be made
// raises ERegistryException.
void JournalUninstallEntry(int32_t decodedBytes);
