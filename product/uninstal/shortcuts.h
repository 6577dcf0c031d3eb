// Removal of the Programs-menu shortcuts that start the product.
#pragma once

#include <string>
#include <vector>

#include "removal_report.h"

// Every shortcut (.LNK) in the Programs folder and its subfolders whose target is Target, and
// the Recorded one (the setup program's, empty for none) when it still starts Target. The user
// may have renamed or moved the shortcut, so they are found by target, not by name. Must run
// while Target still exists, so that short and long names compare equal.
std::vector<std::string> FindShortcutsTo(const std::string& target, const std::string& recorded);
