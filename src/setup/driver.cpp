#include "setup/driver.h"

#include "pages/pages.h"
#include "rtl/bin_file.h"
#include "rtl/callback_guard.h"
#include "rtl/error_report.h"
#include "rtl/win_handles.h"
#include "setup/backdrop.h"
#include "setup/config.h"
#include "setup/globals.h"
#include "setup/install_journal.h"
#include "setup/install_record_file.h"
#include "setup/product_in_use.h"
#include "shell/shell.h"
#include "stages/stages.h"
#include "stages/stream_adapters.h"

namespace {

HINSTANCE Instance() { return ::GetModuleHandleA(nullptr); }

// Before the error report ends the program. An error can be reported from inside a stage's
// message pump, while the decode still holds its files: they are closed first, or they could
// not be deleted.
void TakeBackAfterError() noexcept {
    ArchiveFile = TBinaryFile();
    MainExeFile = TBinaryFile();
    RollBackInstallation();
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

    backdropClass.hInstance = Instance();
    ::RegisterClassA(&backdropClass);
    BackdropWnd = ::CreateWindowExA(0, "TBSetUp", "Installation", WS_POPUP | WS_VISIBLE, 0, 0, ScreenWidth,
                                    ScreenHeight, nullptr, nullptr, Instance(), nullptr);
    LogoBitmap = ::LoadBitmapA(Instance(), "logo");
    ::GetWindowsDirectoryA(WindowsDir, sizeof WindowsDir);
    SetupAborted = false;
    // An error report must not leave a half-written installation behind.
    SetErrorCleanup(TakeBackAfterError);
}

// How the run of the pages and stages, in their order, ended.
enum class SequenceEnd { Completed, Aborted, MainMissing };

SequenceEnd RunSequence() {
    if (!RunPage("Main", MainDlgProc)) return SequenceEnd::MainMissing;
    if (PageResult != 1) return SequenceEnd::Aborted;
    // Without a licence template the licence page is skipped.
    if (RunPage("License", LicenseDlgProc) && PageResult != 1) return SequenceEnd::Aborted;
    // A running product would only be found in the middle of the extraction; ask now.
    if (!WaitUntilProductIsClosed()) return SequenceEnd::Aborted;
    if (!RunPage("IProgress", IProgressDlgProc) || PageResult != 1) return SequenceEnd::Aborted;
    if (!RunPage("Progress", ProgressDlgProc) || PageResult != 1) return SequenceEnd::Aborted;
    if (!RunPage("Group", GroupDlgProc)) return SequenceEnd::Aborted;
    return SequenceEnd::Completed;
}

void Complete() {
    if (PageResult == 1) CreateProgramsShortcut();
    // The record before the entry: once the product is listed, its uninstaller finds the record.
    WriteInstallRecord();
    WriteUninstallEntry();
    CommitInstallation();
    std::string question = Config.SuccessPrefix + Config.ProductName + "?";
    if (::MessageBoxA(nullptr, question.c_str(), Config.ProductName.c_str(), MB_YESNO) == IDYES) LaunchProduct();
}

// Takes back what this run wrote and says that the installation stopped: the files it created
// (the archive, the main executable, the product's files) are deleted and the files it replaced
// (an earlier installation's) get their earlier bytes back. Files it never wrote are left alone.
void Abort() {
    RollBackInstallation();
    ::MessageBoxA(BackdropWnd, Config.AbortMessage.c_str(), Config.ProductName.c_str(), MB_OK);
}

}  // namespace

bool RunPage(const char* templateName, DLGPROC dialogProc) {
    HRSRC found = ::FindResourceA(Instance(), templateName, MAKEINTRESOURCEA(5) /* RT_DIALOG */);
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
    StartUp();
    switch (RunSequence()) {
    case SequenceEnd::Completed:
        Complete();
        break;
    case SequenceEnd::Aborted:
        SetupAborted = true;
        Abort();
        break;
    case SequenceEnd::MainMissing:
        break;
    }
    InBuffer.reset();
    OutBuffer.reset();
    return 0;
}
