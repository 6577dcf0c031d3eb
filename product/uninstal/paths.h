// Path helpers of the uninstaller.
#pragma once

#include <string>

#include "journal/machine_places.h"  // ProgramsFolder, WindowsHelpFolder, TemporaryFolder

#include "rtl/bin_file.h"   // FileExists, as the setup program tells a file
#include "rtl/path_text.h"  // JoinPath
// The folder without a trailing backslash (a drive root such as "C:\" keeps its own).
std::string WithoutTrailingBackslash(const std::string& folder);
// Whether the two paths name the same file: compared as full, long paths without regard to case,
// so "C:\PROGRA~1\Glyphwork\glyphwork.exe" matches "C:\Program Files\Glyphwork\Glyphwork.Exe".
bool SamePath(const std::string& a, const std::string& b);
// The running program's own file.
std::string OwnFileName();
bool FolderExists(const std::string& path);
