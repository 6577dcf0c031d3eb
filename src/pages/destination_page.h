// The destination folder: what the destination page proposes and making sure the folder exists.
// The page itself is MainDlgProc (pages/pages.h).
#pragma once

#include <string>

// True when Path exists as a folder or could be created (one level) and made the current
// directory. Nothing is reported or raised on failure.
bool EnsureFolder(const std::string& path);
// EnsureFolder, but every missing level of Path is created (an unattended run's folder, which
// nobody can create by hand halfway through). Each level made is journalled first, so a run
// taken back, or the recovery after it was stopped, removes those that are empty again.
bool EnsureFolderLevels(const std::string& path);

// The folder the product is installed in (its entry and its install record), or empty; read once.
const std::string& InstalledDestination();

// The folder the destination page proposes: /DIR when given, otherwise the installed product's
// folder (InstalledDestination), otherwise "RegDir" of
// HKCU\Software\Tallowbeck\Glyphwork when set, otherwise the Program Files folder of
// HKLM\software\microsoft\windows\CurrentVersion (default "C:\Program Files") plus "Glyphwork".
// The registry is read in any case, and HKCU\Software\Tallowbeck is left in place (created when
// it was missing, unless MakeKey is false: a look that must change nothing).
std::string DestinationProposal(bool makeKey = true);
