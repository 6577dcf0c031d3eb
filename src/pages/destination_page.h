// The destination folder: what the destination page proposes, whether a drive or folder is
// there, and making sure the folder exists. The page itself is MainDlgProc (pages/pages.h).
#pragma once

#include <string>

// True when the drive named by Letter (either case) has a volume behind it.
bool DriveExists(char letter);

// True when Path names an existing folder. An entry with a wildcard is judged by its folder
// part, an entry of at most 3 characters by its drive letter; one trailing backslash is allowed.
bool FolderExists(const std::string& path);

// True when Path exists as a folder or could be created (one level) and made the current
// directory. Nothing is reported or raised on failure.
bool EnsureFolder(const std::string& path);

// "RegDir" of HKCU\Software\Tallowbeck\Glyphwork when set; otherwise the Program Files folder
// of HKLM\software\microsoft\windows\CurrentVersion (default "C:\Program Files") plus
// "Glyphwork". Leaves HKCU\Software\Tallowbeck in place, created when it was missing.
std::string ProposeDestination();

// The folder the destination page proposes: /DIR when given, otherwise ProposeDestination's.
std::string DestinationProposal();
