#include "setup/driver.h"

#include "common/config.h"
#include "common/globals.h"
#include "common/run_mode.h"
#include "journal/install_journal.h"
#include "pages/pages.h"
#include "rtl/bin_file.h"
#include "rtl/callback_guard.h"
#include "rtl/error_report.h"
#include "rtl/exception.h"
#include "rtl/win_handles.h"
#include "setup/backdrop.h"
#include "setup/install_record_file.h"
#include "setup/own_signature.h"
#include "setup/product_in_use.h"
#include "setup/unattended.h"
#include "shell/shell.h"
#include "stages/read_catalog.h"
#include "stages/stage_dialog.h"
#include "stages/stages.h"
#include "stages/stream_adapters.h"

int32_t PageResult = 0;

namespace {

HINSTANCE Instance() { return ::GetModuleHandleA(nullptr); }

// Before the error report ends the program. An error can be reported from inside a stage's
// message pump, while the decode still holds its files: they are closed first, or they could
// not be deleted.
void TakeBackAfterError() noexcept {
    ArchiveFile = TBinaryFile();
    MainExeFile = TBinaryFile();
    NoteTakeBack(RollBackInstallation());
}

void StartUp() {
    WNDCLASSA backdropClass{};
    backdropClass.style = CS_PARENTDC;
    backdropClass.lpfnWndProc = BackdropWndProc;
    backdropClass.lpszClassName = "TBSetUp";

    SourceDir = ExtractFilePath(ModuleFileName());
    DestDir = SourceDir;
    InBuffer = std::make_unique<uint8_t[]>(AdapterBufferSize);
    OutBuffer = std::make_unique<uint8_t[]>(AdapterBufferSize);
    UnpackReadProc = ReadArchiveBytes;
    UnpackWriteProc = WriteMainExeBytes;
    ScreenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    ScreenHeight = ::GetSystemMetrics(SM_CYSCREEN);

    // /VERYSILENT: no window at all, not even the backdrop.
    if (ShowsWindows()) {
        backdropClass.hInstance = Instance();
        ::RegisterClassA(&backdropClass);
        BackdropWnd = ::CreateWindowExA(0, "TBSetUp", "Installation", WS_POPUP | WS_VISIBLE, 0, 0, ScreenWidth,
                                        ScreenHeight, nullptr, nullptr, Instance(), nullptr);
        LogoBitmap = LoadLogo(Instance());
    }
    ::GetWindowsDirectoryA(WindowsDir, sizeof WindowsDir);
    // An error report must not leave a half-written installation behind.
    SetErrorCleanup(TakeBackAfterError);
}

// How the run of the pages and stages, in their order, ended.
enum class SequenceEnd { Completed, Aborted, MainMissing };

// A stage of an unattended run: its dialog under /SILENT, its work without any window under
// /VERYSILENT. True when it went through.
bool RunUnattendedStage(const char* templateName, DLGPROC dialogProc) {
    if (ShowsWindows()) return RunPage(templateName, dialogProc) && PageResult == 1;
    return RunStageWithoutWindow(dialogProc) == 1;
}

// /SILENT and /VERYSILENT: the pages' answers come from the command line; no question is asked.
SequenceEnd RunUnattendedSequence() {
    ChooseUnattendedDestination();
    WaitUntilProductIsClosed();  // raises when the product is running: nobody is there to close it
    BeginStages();
    if (!RunUnattendedStage("IProgress", IProgressDlgProc)) return SequenceEnd::Aborted;
    if (!RunUnattendedStage("Progress", ProgressDlgProc)) return SequenceEnd::Aborted;
    PageResult = Options.NoIcons ? 0 : 1;
    return SequenceEnd::Completed;
}

SequenceEnd RunSequence() {
    if (RunsUnattended()) return RunUnattendedSequence();
    if (!RunPage("Main", MainDlgProc)) return SequenceEnd::MainMissing;
    if (PageResult != 1) return SequenceEnd::Aborted;
    // Without a licence template the licence page is skipped.
    if (RunPage("License", LicenseDlgProc) && PageResult != 1) return SequenceEnd::Aborted;
    // A running product would only be found in the middle of the extraction; ask now.
    if (!WaitUntilProductIsClosed()) return SequenceEnd::Aborted;
    BeginStages();
    if (!RunPage("IProgress", IProgressDlgProc) || PageResult != 1) return SequenceEnd::Aborted;
    if (!RunPage("Progress", ProgressDlgProc) || PageResult != 1) return SequenceEnd::Aborted;
    // /NOICONS: no shortcut, so no page to name it.
    if (Options.NoIcons) {
        PageResult = 0;
        return SequenceEnd::Completed;
    }
    if (!RunPage("Group", GroupDlgProc)) return SequenceEnd::Aborted;
    return SequenceEnd::Completed;
}

// A run with switches ends with 0 only when everything documented was made: a shortcut that was
// asked for and is not there ends it as an error during the installation, which is taken back.
void RequireShortcut() {
    const std::string made = InstalledShortcut();
    if (!made.empty() && FileExists(made)) return;
    throw EInOutError(ERROR_CANNOT_MAKE, "The shortcut " + (made.empty() ? Config.ShortcutName : made) +
                                             " could not be made in the Programs folder.");
}

void Complete() {
    if (PageResult == 1) {
        CreateProgramsShortcut();
        if (Options.AnyArgument) RequireShortcut();
    }
    // The entry's values are journalled before the commit point and written after it: the
    // record comes before the entry, so once the product is listed its uninstaller finds the record.
    JournalUninstallEntry(CatalogTotal);
    WriteInstallRecord();
    CommitInstallation();
    FinishInstallation();
    LogCompletion();
    // Unattended: no question, and the product is never started.
    if (RunsUnattended()) return;
    std::string question = Config.SuccessPrefix + Config.ProductName + "?";
    if (::MessageBoxA(nullptr, question.c_str(), Config.ProductName.c_str(), MB_YESNO) == IDYES) LaunchProduct();
}

// Takes back what this run wrote and says that the installation stopped: the files it created
// (the archive, the main executable, the product's files) are deleted and the files it replaced
// (an earlier installation's) get their earlier bytes back. Files it never wrote are left alone.
void Abort() {
    const std::string left = RollBackInstallation();
    NoteTakeBack(left);
    if (ShowsMessages()) ::MessageBoxA(BackdropWnd, Config.AbortMessage.c_str(), Config.ProductName.c_str(), MB_OK);
    // Said only when it happens: a file another program holds keeps its earlier bytes aside.
    if (!left.empty() && ShowsMessages()) {
        const std::string text = "These could not be put back as they were yet: " + left +
                                 ". Close the program that "
                                 "uses them; the next start of Setup puts them back.";
        ::MessageBoxA(BackdropWnd, text.c_str(), Config.ProductName.c_str(), MB_OK | MB_ICONWARNING);
    }
}

}  // namespace

bool RunPage(const char* templateName, DLGPROC dialogProc) {
    HRSRC found = ::FindResourceA(Instance(), templateName, RT_DIALOG);
    if (!found) return false;
    UniqueLoadedResource loaded(::LoadResource(Instance(), found));
    if (!loaded) return false;
    PageResult = static_cast<int32_t>(::DialogBoxParamA(Instance(), templateName, BackdropWnd, dialogProc, 0));
    RaisePendingError();
    return true;
}

void LaunchProduct() {
    Config.MainExeName = ChangeFileExt(Config.MainExeName, ".Exe");
    std::string path = JoinPath(DestDir, Config.MainExeName);
    // The shell may hand the start to COM objects; the shortcut step has uninitialised COM again.
    ComInitialization com;
    ::ShellExecuteA(BackdropWnd, nullptr, path.c_str(), nullptr, DestDir.c_str(), SW_SHOW);
}

int SetupMain() {
    TakeCommandLine();
    std::optional<int> ended = LockRun();
    if (!ended) ended = PutRightStoppedRun();
    if (!ended) ended = TakeSwitches();
    if (!ended) ended = CheckOwnSignature();
    if (ended) {
        // Only what reading the proposal may have created (the maker's registry key).
        RollBackInstallation();
        ReleaseRunLock();
        return *ended;
    }
    StartUp();
    bool completed = false;
    switch (RunSequence()) {
    case SequenceEnd::Completed:
        Complete();
        completed = true;
        break;
    case SequenceEnd::Aborted:
        Abort();
        break;
    case SequenceEnd::MainMissing:
        break;
    }
    InBuffer.reset();
    OutBuffer.reset();
    // 0 without arguments, whatever the end; with arguments the end's own code.
    const int code = EndRun(completed);
    ReleaseRunLock();
    return code;
}
