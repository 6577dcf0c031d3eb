// Everything the setup program installed, removed in an order that keeps the checks sound.
#pragma once

#include <string>

#include "removal_report.h"

// Removes the product installed in Folder. KeepOwnFile: the running uninstaller is Folder's own
// UnInstal.Exe (no temporary copy could be started); its file and the folder are then left to be
// deleted when Windows restarts. Otherwise this is the hand-over copy, and Folder's UnInstal.Exe
// is the process that started it and waits for it: that file is renamed out of the folder and
// deleted when Windows restarts, so the folder can go now.
TRemovalReport RemoveProduct(const std::string& folder, bool keepOwnFile);
