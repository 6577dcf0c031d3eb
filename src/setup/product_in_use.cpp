#include "setup/product_in_use.h"

#include <windows.h>

#include <string>

#include "common/config.h"
#include "common/globals.h"
#include "common/run_mode.h"
#include "rtl/bin_file.h"
#include "rtl/win_handles.h"
#include "setup/backdrop.h"
#include "setup/unattended.h"
#include "setup/unattended_parts.h"

namespace {

// Whether another program holds the file so that it cannot be written (a running program's
// file, or one opened without sharing).
bool InUse(const std::string& path) {
    UniqueFileHandle file(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) return false;
    const DWORD error = ::GetLastError();
    // Any other failure (no such file, write-protected) is for the stages to meet and report.
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

}  // namespace

bool WaitUntilProductIsClosed() {
    const std::string path = JoinPath(DestDir, Config.MainExeName);
    while (InUse(path)) {
        // Nobody is there to close it: the run ends before anything is written, with the code
        // that tells a deployment tool to try again once the product has ended.
        if (RunsUnattended()) {
            ArmErrorEnding(ExitProductRunning);
            RaiseFileError(ERROR_SHARING_VIOLATION, path);
        }
        const std::string text = path + " is in use by another program.\r\n\r\nClose " + Config.ProductName +
                                 " and press Retry, or press Cancel to end the installation.";
        if (::MessageBoxA(BackdropWnd, text.c_str(), Config.ProductName.c_str(), MB_RETRYCANCEL | MB_ICONEXCLAMATION) !=
            IDRETRY)
            return false;
    }
    return true;
}
