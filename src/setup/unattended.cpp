// The switch intake: the command line read, refused or answered (/?), the log opened, the
// templates and /GROUP checked before anything is written.
#include "setup/unattended.h"

#include <vector>

#include "common/config.h"
#include "common/install_log.h"
#include "common/run_mode.h"
#include "journal/run_journal.h"
#include "pages/destination_entry.h"
#include "pages/page_conventions.h"
#include "rtl/bin_file.h"
#include "rtl/error_report.h"
#include "setup/unattended_parts.h"
#include "shell/shell.h"

namespace {

const char* UiName() {
    switch (Options.Ui) {
    case TSetupUi::Silent:
        return "silent (/SILENT): progress only, no question";
    case TSetupUi::VerySilent:
        return "very silent (/VERYSILENT): no window";
    default:
        return "interactive: the pages ask as without switches";
    }
}

// The dialog templates this run will show; a missing one stops the run before it begins.
std::vector<const char*> TemplatesNeeded() {
    switch (Options.Ui) {
    case TSetupUi::VerySilent:
        return {};
    case TSetupUi::Silent:
        return {"IProgress", "Progress"};
    default:
        // Without a licence template the licence page is skipped, as always.
        if (Options.NoIcons) return {"Main", "IProgress", "Progress"};
        return {"Main", "IProgress", "Progress", "Group"};
    }
}

std::string MissingTemplate() {
    for (const char* name : TemplatesNeeded())
        if (!::FindResourceA(::GetModuleHandleA(nullptr), name, RT_DIALOG)) return name;
    return {};
}

// The command line in the system's code page, as GetCommandLineA gives it, but with a control
// character (refused in every folder and file name) in place of each character the code page
// lacks: the system's own conversion would give "?" or a look-alike letter ("A" for "\u0100"), and
// so a name of another file.
std::string CommandLineInCodePage() {
    const wchar_t* wide = ::GetCommandLineW();
    const char missing[] = "\x01";
    BOOL used = FALSE;
    const int size = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, nullptr, 0, missing, &used);
    if (size <= 0) return ::GetCommandLineA();  // a code page without that choice (UTF-8)
    std::string text(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, &text[0], size, missing, &used);
    text.resize(static_cast<size_t>(size - 1));
    return text;
}

// Why the shortcut name cannot be a file name in the Programs folder, or empty when it can. The
// page takes what is typed; a switch is checked, since a name with a folder in it would put the
// shortcut elsewhere, a device name would be no file, and a name too long for the link object
// would leave the installation without its shortcut.
std::string GroupProblem(const std::string& name) {
    if (name.size() > PageTextMaxChars) return "it is longer than " + std::to_string(PageTextMaxChars) + " characters";
    if (name.find_first_of("\\/:*?\"<>|") != std::string::npos)
        return "it holds a character that a file name cannot hold (\\ / : * ? \" < > |)";
    const std::string typed = TypedCharacterProblem(name);
    if (!typed.empty()) return typed;
    const std::string problem = FileNameProblem(name + ".LNK");
    if (!problem.empty()) return "the file name \"" + name + ".LNK\" " + problem;
    const std::string path = ProgramsShortcutPath(name);
    if (path.size() > ShortcutPathMaxChars)
        return "the shortcut's path " + path + " would be " + std::to_string(path.size()) +
               " characters long; at most " + std::to_string(ShortcutPathMaxChars) + " are possible";
    return {};
}

// Held for the whole run, by this process alone (the product started at the end does not get it).
TRunLock RunLock;

// Another Setup or the uninstaller runs: nothing is written, apart from this run's own log when
// that can be created. The running Setup keeps its log open without sharing it for writing, so a
// /LOG naming that file fails to open here and leaves it as it is.
int RefuseAnotherRun(const std::string& problem) {
    // Only a run in progress is worth waiting for; a journal folder that cannot be made is not.
    const int code = problem.empty() && Options.AnyArgument ? ExitAnotherRun : ExitCouldNotStart;
    const std::string text = problem.empty() ? Config.ProductName + " Setup or the " + Config.ProductName +
                                                   " uninstaller is already running. Wait until it has finished, "
                                                   "then start Setup again."
                                             : problem;
    if (Options.AnyArgument && Options.Log && LogProblem(*Options.Log, false).empty() && OpenInstallLog(*Options.Log)) {
        LogLine(SetupCaption() + " " + ModuleFileName());
        LogLine(std::string("Command line: ") + ::GetCommandLineA());
        LogLine("Setup cannot start: " + text);
        LogLine("Result: not installed; nothing was written");
        LogLine("Exit code: " + std::to_string(code));
    }
    Tell(text, MB_ICONSTOP);
    return code;
}

}  // namespace

void ReleaseRunLock() noexcept { RunLock.Release(); }

void Tell(const std::string& text, UINT icon) {
    if (ShowsMessages()) ::MessageBoxA(nullptr, text.c_str(), SetupCaption().c_str(), MB_OK | icon);
}

namespace {

// What the start found, for the log once it is open.
std::string FolderNote;
std::string Recovered;
bool RecoveryBlocked = false;

}  // namespace

void TakeCommandLine() {
    std::vector<std::string> arguments = SplitCommandLine(CommandLineInCodePage());
    arguments.erase(arguments.begin());
    Options = ParseSetupArguments(arguments);
    // From here on an error that nothing else handles still ends the run as the mode says: no box
    // that waits in an unattended run, a log line once the log is open, exit code 1.
    ArmErrorEnding(ExitCouldNotStart);
}

std::optional<int> LockRun() {
    // Before the log is created: a running Setup may be writing to the same file.
    UseJournalOf(Config.ProductName);
    std::string lockProblem;
    if (!RunLock.Take(lockProblem)) return RefuseAnotherRun(lockProblem);
    // An error report ends the process without the destructors; the lock must still go first.
    CloseBeforeExit(RunLock.Handle());
    // What stood in the journal folder's place, untrusted, was moved aside unread.
    FolderNote = JournalFolderNote().empty() ? "" : "The folder " + JournalFolderNote() + " A new one has been made.";
    if (!FolderNote.empty() && !RunsUnattended()) Tell(FolderNote, MB_ICONWARNING);
    return std::nullopt;
}

std::optional<int> PutRightStoppedRun() {
    const TRecovery recovery = RecoverStoppedRun();
    Recovered = RecoveryText(recovery, Config.ProductName);
    // A damaged journal, or copies that could not all be put back: they stay, and nothing new may
    // begin over them.
    RecoveryBlocked = RecoveryBlocks(recovery);
    if (!Recovered.empty() && !RunsUnattended()) Tell(Recovered, RecoveryBlocked ? MB_ICONSTOP : MB_ICONINFORMATION);
    // Without arguments the run is exactly the specified one: exit codes 0 and 1, no log.
    if (!Options.AnyArgument && RecoveryBlocked) return ExitCouldNotStart;
    return std::nullopt;
}

std::optional<int> TakeSwitches() {
    if (!Options.AnyArgument) return std::nullopt;
    if (!OpenRunLog()) return ExitCouldNotStart;
    if (!FolderNote.empty()) LogLine("Journal folder: " + FolderNote);
    if (!Recovered.empty()) LogLine("Recovery: " + Recovered);
    if (RecoveryBlocked) {
        LogLine("Exit code: " + std::to_string(ExitCouldNotStart));
        return ExitCouldNotStart;
    }
    if (!Options.Rejected.empty()) {
        std::string names;
        for (const std::string& rejected : Options.Rejected) names += (names.empty() ? "" : " ") + rejected;
        const std::string text = "Unknown command-line switch: " + names + "\r\n\r\nSetup /? lists the switches.";
        LogLine(text);
        LogLine("Exit code: " + std::to_string(ExitCouldNotStart));
        Tell(text, MB_ICONSTOP);
        return ExitCouldNotStart;
    }
    if (Options.Help) {
        // Asked for, so shown whatever else the command line says; nothing is installed.
        LogLine("Help shown; nothing installed");
        LogLine("Exit code: 0");
        ::MessageBoxA(nullptr, SetupSwitchHelp().c_str(), SetupCaption().c_str(), MB_OK | MB_ICONINFORMATION);
        return ExitInstalled;
    }
    LogLine(std::string("Mode: ") + UiName() + (Options.SuppressMessageBoxes ? ", no message boxes" : ""));
    const std::string missing = MissingTemplate();
    if (!missing.empty()) {
        const std::string text = "Setup cannot start: its dialog template \"" + missing + "\" is missing.";
        LogLine(text);
        LogLine("Exit code: " + std::to_string(ExitCouldNotStart));
        Tell(text, MB_ICONSTOP);
        return ExitCouldNotStart;
    }
    if (Options.Group) {
        const std::string problem = GroupProblem(*Options.Group);
        if (!problem.empty()) {
            const std::string text =
                "The shortcut name " + *Options.Group + " of /GROUP cannot be used: " + problem + ".";
            LogLine(text);
            LogLine("Exit code: " + std::to_string(ExitCouldNotStart));
            Tell(text, MB_ICONSTOP);
            return ExitCouldNotStart;
        }
        Config.ShortcutName = *Options.Group;
    }

    ArmErrorEnding(ExitErrorBefore);
    return std::nullopt;
}
