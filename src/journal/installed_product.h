// The installation of the product that the machine's list of installed programs names: its
// entry's uninstaller and the install record beside it. Shared by the setup program (which
// installs over it, never beside it) and the uninstaller (which removes only that one).
#pragma once

#include <string>

#include "records/install_record.h"

// The command of the product's entry below HKLM's uninstall key ("UnInstallString"): the
// uninstaller of the one installation there is. Empty when there is no entry.
std::string RegisteredUninstaller(const std::string& product);

// Reads the install record of Folder. False (and Problem says why) when it is missing, damaged
// or belongs to another folder: then it vouches for nothing.
bool ReadInstallRecord(const std::string& folder, TInstallRecord& record, std::string& problem);

// The folder the product is installed in: the one whose uninstaller the entry names, when its
// install record is there, whole and of that folder. The entry alone is only a hint (anybody who
// can write the registry's key could have written it). Empty when nothing is installed.
std::string InstalledProductFolder(const std::string& product, const std::string& uninstallerName);

// Whether Path lies directly in the product's Folder or in the Windows help folder: the setup
// program writes product files there and nowhere else, so a record that names another place is
// not trusted with it (a record is a file in a folder an ordinary user may be able to write).
bool InPlaceOfTheProduct(const std::string& path, const std::string& folder);
