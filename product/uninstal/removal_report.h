// What the uninstaller left, for the closing message.
#pragma once

#include <string>
#include <vector>

struct TRemovalReport {
    // Nothing was touched, and why (not this installation's uninstaller, no usable record).
    std::string Refused;
    // Files of the installation that could not be removed: the product is still installed, its
    // entry and its uninstaller stay so the user can try again. One line each: the path and why.
    std::vector<std::string> Blocking;
    // Blocking was found before anything was removed: the installation is whole and works.
    bool NothingRemoved = false;
    // Blocking: the product's main executable is among the files, so the product is running.
    std::string RunningProduct;
    // Items that were left on purpose: the user's files (unrecorded, or changed since the
    // installation), and what could not be cleaned up after the product had gone.
    std::vector<std::string> NotRemoved;
};
