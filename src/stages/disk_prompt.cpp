#include "stages/disk_prompt.h"

#include "common/config.h"
#include "common/run_mode.h"
#include "rtl/bin_file.h"
#include "rtl/callback_guard.h"
#include "rtl/exception.h"
#include "rtl/install_running.h"
#include "stages/integrity_checks.h"

void ShowWrongDisk(HWND dialog) {
    // Nobody is there to change the disk: the volume is refused for good.
    if (RunsUnattended()) RaiseDamagedVolume(Config.VolumeName);
    ::MessageBoxA(dialog, Config.WrongDiskMessage.c_str(), "", MB_OK);
    // The message box's modal loop dispatched to the stage dialog too.
    RaisePendingError();
}

void WaitForDisk(HWND dialog, const std::string& prompt, const std::string& path, bool refused) {
    // Nobody is there to insert the disk: a missing volume ends the run instead of a question.
    if (RunsUnattended() && (refused || !FileExists(path)) && InstallRunning)
        throw EInOutError(ERROR_FILE_NOT_FOUND, "The next disk is missing: " + path +
                                                    " is not there, and an unattended installation asks for no disk");
    while ((refused || !FileExists(path)) && InstallRunning) {
        const int answer = ::MessageBoxA(dialog, prompt.c_str(), Config.ProductName.c_str(), MB_OKCANCEL);
        RaisePendingError();
        if (answer == IDOK) {
            refused = false;
            if (!FileExists(path)) ShowWrongDisk(dialog);
        } else if (refused || !FileExists(path)) {
            InstallRunning = 0;
            NoteStageCancel();
        }
    }
}
