// The places and path helpers the uninstaller uses, all from the layers below it: the machine's
// folders as the setup program finds them, and the run-time layer's path text and file checks.
#pragma once

#include "journal/machine_places.h"  // ProgramsFolder, WindowsHelpFolder, TemporaryFolder
#include "rtl/bin_file.h"            // FileExists, IsFolder, SamePath, ModuleFileName
#include "rtl/path_text.h"           // JoinPath, WithoutTrailingBackslash
