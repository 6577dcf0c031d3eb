// Removal of the product's entry in the list of installed programs.
#pragma once

#include <string>

#include "catalog/distribution_format.h"  // UninstallKey, MakerKey(), ProductNames(): the entry's subkey
#include "journal/installed_product.h"

#include "removal_report.h"

// The command of the product's entry in the list of installed programs: the uninstaller of the
// one installation this program may remove. Empty when there is no entry.
inline std::string RegisteredUninstaller() { return RegisteredUninstaller(ProductNames().Product); }

// Every value the setup program writes into the entry, "UnInstallString" last: the removal takes
// them in this order and removes a value only while that one still names this installation.
constexpr const char* EntryValues[] = {
    "DisplayName",   "DisplayVersion",       "Publisher", "DisplayIcon", "InstallLocation",
    "EstimatedSize", "QuietUninstallString", "NoModify",  "NoRepair",    "UnInstallString"};

// Notes in Report an entry key that is left empty (one that could not be deleted).
void ReportLeftEntry(TRemovalReport& report);
