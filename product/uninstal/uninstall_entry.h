// Removal of the product's entry in the list of installed programs.
#pragma once

#include <string>

#include "removal_report.h"

// The command of the Glyphwork entry in the list of installed programs: the uninstaller of the
// one installation this program may remove. Empty when there is no entry.
std::string RegisteredUninstaller();

// Deletes the values the setup program wrote ("DisplayName", "UnInstallString", the version,
// publisher, icon, location, size, quiet command, NoModify, NoRepair) of the Glyphwork key below
// the machine's uninstall key, and the key itself when nothing else is left in it. An entry whose
// command names another folder's uninstaller belongs to another installation and stays.
void RemoveUninstallEntry(const std::string& uninstaller, TRemovalReport& report);

// Deletes HKEY_CURRENT_USER\Software\Tallowbeck, which the setup program creates when it reads
// its proposal, when nothing is left in it (no value, no subkey): another product of the maker,
// or a value of the user's, keeps it.
void RemoveMakerKeyWhenEmpty();
