#include "stages/stage_dialog.h"

#include "common/dialog_conventions.h"
#include "common/run_mode.h"
#include "rtl/callback_guard.h"
#include "rtl/install_running.h"
#include "stages/message_pump.h"
#include "stages/progress_meter.h"

namespace {

// The private message with which a stage dialog starts its work.
constexpr UINT WM_STARTSTAGE = 32000;

}  // namespace

INT_PTR HandleStageMessage(HWND dialog, UINT message, WPARAM wParam, void (*work)(HWND dialog)) {
    switch (message) {
    case WM_INITDIALOG:
        NameProductInTexts(dialog);
        ::SetWindowTextA(dialog, "Please Stand By...");
        StartProgressMeter(dialog);  // centres the dialog too
        InstallRunning = 1;
        ::SetFocus(::GetDlgItem(dialog, IDCANCEL));
        ::PostMessageA(dialog, WM_STARTSTAGE, 0, 0);
        return 0;
    case WM_DESTROY:
        InstallRunning = 0;
        return 0;
    case WM_STARTSTAGE:
        work(dialog);
        if (dialog) ::EndDialog(dialog, InstallRunning);
        return 1;
    }
    // A confirmed Cancel only clears the flag; the work sees it and ends the dialog. An
    // unattended run asks nothing: whoever clicks Cancel on its progress means it.
    if (CommandId(message, wParam) == IDCANCEL && (RunsUnattended() || ConfirmCancel())) {
        InstallRunning = 0;
        NoteStageCancel();
    }
    return 0;
}

int32_t RunStageWithoutWindow(DLGPROC dialogProc) {
    // What the dialog's start does, without the dialog: no meter to set up, nothing to centre.
    InstallRunning = 1;
    StageHasWindow = false;
    dialogProc(nullptr, WM_STARTSTAGE, 0, 0);  // guarded: an error comes back parked
    StageHasWindow = true;
    RaisePendingError();
    const int32_t result = InstallRunning;
    InstallRunning = 0;  // as the dialog's destruction leaves it
    return result;
}
