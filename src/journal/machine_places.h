// The places of this machine that a run of the product writes besides its destination, read as
// the setup program reads them: shared by the journal's checks and the uninstaller.
#pragma once

#include <string>

// The current user's Programs menu folder ("Shell Folders", "programs"); empty when unknown.
std::string ProgramsFolder();
// The Windows folder's Help subfolder, where the setup program puts help files.
std::string WindowsHelpFolder();
// The temporary folder (with its trailing backslash); empty when unknown.
std::string TemporaryFolder();
