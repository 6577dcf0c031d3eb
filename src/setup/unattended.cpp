#include "setup/unattended.h"

#include <cstring>
#include <vector>

#include "catalog/distribution_format.h"
#include "catalog/install_record.h"
#include "common/config.h"
#include "common/globals.h"
#include "common/install_journal.h"
#include "common/install_log.h"
#include "common/run_mode.h"
#include "pages/destination_entry.h"
#include "pages/destination_page.h"
#include "pages/page_conventions.h"
#include "rtl/bin_file.h"
#include "rtl/error_report.h"
#include "rtl/exception.h"
#include "rtl/single_run.h"
#include "rtl/win_handles.h"
#include "shell/shell.h"

namespace {

bool StagesBegan = false;
TErrorEnding Ending;
// The destination of an unattended run as the page's box would hold it, asked for once.
std::optional<std::string> UnattendedEntry;

std::string SetupCaption() { return Config.ProductName + " Setup"; }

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

void HearError(const std::string& text, int exitCode) noexcept {
    LogLine("Error: " + text);
    LogLine(exitCode == ExitErrorBefore ? "Result: not installed; nothing was written"
                                        : "Result: not installed; what this run had written was taken back");
    LogLine("Exit code: " + std::to_string(exitCode));
}

void SetEndingCode(int code) {
    Ending.ExitCode = code;
    SetErrorEnding(Ending);
}

// A message of the run's start (help, refused switches): shown unless messages are suppressed.
void Tell(const std::string& text, UINT icon) {
    if (ShowsMessages()) ::MessageBoxA(nullptr, text.c_str(), SetupCaption().c_str(), MB_OK | icon);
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

std::string UpperAnsi(std::string text) {
    // As the page's upper-case box turns it, in the system's code page.
    if (!text.empty()) ::CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

const std::string& UnattendedDestinationEntry() {
    if (!UnattendedEntry) UnattendedEntry = UpperAnsi(DestinationProposal());
    return *UnattendedEntry;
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

// Why the log cannot be written where /LOG says, or empty when it can: it must not overwrite the
// setup program or a volume of the distribution (every later run would find it damaged), nor lie
// in the destination folder of an unattended run (see LogLiesIn). WithDestination false leaves out
// the last check, which reads the proposal and so may create the maker's registry key.
std::string LogProblem(const std::string& log, bool withDestination = true) {
    auto samePlace = [&](const std::string& file) {
        return SameExistingFile(log, file) || ::lstrcmpiA(FullLongPath(log).c_str(), FullLongPath(file).c_str()) == 0;
    };
    const std::string own = ModuleFileName();
    if (samePlace(own)) return "it is the setup program itself";
    for (int disk = 1; disk <= MaxVolumes; ++disk) {
        const std::string volume =
            JoinPath(ExtractFilePath(own), ChangeFileExt(Config.VolumeName, VolumeExtension(disk)));
        if (samePlace(volume)) return "it is the distribution's volume " + volume;
    }
    if (withDestination && RunsUnattended()) {
        const std::string folder = NormalizeDestination(UnattendedDestinationEntry()).Folder;
        if (!folder.empty() && LogLiesIn(log, folder))
            return "it lies in the destination folder " + folder +
                   ", which a failed installation or the uninstaller could then not remove";
    }
    return {};
}

// Held for the whole run, by this process alone (the product started at the end does not get it).
TSingleRunLock RunLock;

// Another Setup or the uninstaller runs: nothing is written, apart from this run's own log when
// that can be created. The running Setup keeps its log open without sharing it for writing, so a
// /LOG naming that file fails to open here and leaves it as it is.
int RefuseAnotherRun() {
    const std::string text = Config.ProductName + " Setup or the " + Config.ProductName +
                             " uninstaller is already running. Wait until it has finished, then start Setup "
                             "again.";
    if (Options.AnyArgument && Options.Log && LogProblem(*Options.Log, false).empty() && OpenInstallLog(*Options.Log)) {
        LogLine(SetupCaption() + " " + ModuleFileName());
        LogLine(std::string("Command line: ") + ::GetCommandLineA());
        LogLine("Setup cannot start: " + text);
        LogLine("Result: not installed; nothing was written");
        LogLine("Exit code: " + std::to_string(ExitCouldNotStart));
    }
    Tell(text, MB_ICONSTOP);
    return ExitCouldNotStart;
}

[[noreturn]] void RefuseDestination(int code, const std::string& entry, const std::string& why) {
    throw EInOutError(code, "The destination folder " + entry + " cannot be used: " + why);
}

std::string RegistryValueText(DWORD type, const std::vector<BYTE>& data, DWORD size) {
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
        std::string text(reinterpret_cast<const char*>(data.data()), size);
        const size_t end = text.find('\0');
        return "\"" + text.substr(0, end) + "\"";
    }
    if (type == REG_DWORD && size == 4) {
        DWORD value = 0;
        memcpy(&value, data.data(), 4);
        return std::to_string(value) + " (REG_DWORD)";
    }
    return std::to_string(size) + " bytes of type " + std::to_string(type);
}

void LogUninstallEntry() {
    const std::string key = std::string(UninstallKey) + "\\" + Config.ProductName;
    HKEY raw = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) {
        LogLine("Uninstall entry: HKLM\\" + key + " cannot be read back");
        return;
    }
    UniqueRegKey opened(raw);
    LogLine("Uninstall entry: HKLM\\" + key);
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD nameSize = sizeof name, type = 0, size = 0;
        if (::RegEnumValueA(opened.Get(), index, name, &nameSize, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        std::vector<BYTE> data(size + 1);
        nameSize = sizeof name;
        if (::RegEnumValueA(opened.Get(), index, name, &nameSize, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
            break;
        LogLine(std::string("Registry value: ") + name + " = " + RegistryValueText(type, data, size));
    }
}

}  // namespace

std::optional<int> TakeCommandLine() {
    std::vector<std::string> arguments = SplitCommandLine(CommandLineInCodePage());
    arguments.erase(arguments.begin());
    Options = ParseSetupArguments(arguments);
    // Before the log is created: a running Setup may be writing to the same file.
    if (!RunLock.Take(Config.ProductName)) return RefuseAnotherRun();
    // An error report ends the process without the destructors; the lock must still go first.
    CloseBeforeExit(RunLock.Handle());
    // Without arguments the run is exactly the specified one: exit codes 0 and 1, no log.
    if (!Options.AnyArgument) return std::nullopt;

    if (Options.Log) {
        const std::string problem = LogProblem(*Options.Log);
        if (!problem.empty()) {
            Tell("The log file " + *Options.Log + " cannot be used: " + problem + ".", MB_ICONSTOP);
            return ExitCouldNotStart;
        }
        if (!OpenInstallLog(*Options.Log)) {
            Tell("The log file " + *Options.Log + " cannot be created.", MB_ICONSTOP);
            return ExitCouldNotStart;
        }
    }
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    char date[16];
    ::wsprintfA(date, "%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
    LogLine(SetupCaption() + " " + ModuleFileName() + ", " + date);
    LogLine(std::string("Command line: ") + ::GetCommandLineA());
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

    Ending.ShowBox = ShowsMessages();
    Ending.Hear = HearError;
    SetEndingCode(ExitErrorBefore);
    return std::nullopt;
}

void ChooseUnattendedDestination() {
    const std::string entry = UnattendedDestinationEntry();
    LogLine("Destination folder " + entry + (Options.Dir ? " (from /DIR)" : " (proposed by the registry)"));
    const TDestinationForm form = NormalizeDestination(entry);
    if (form.Folder.empty()) RefuseDestination(ERROR_INVALID_NAME, entry, form.Problem);
    if (!EnsureFolder(form.Folder))
        RefuseDestination(ERROR_PATH_NOT_FOUND, entry,
                          "it neither exists nor can be created (only its last level is created)");
    DestDir = form.Folder;
    LogLine("Licence agreement: accepted by the administrator who started the unattended installation");
}

void BeginStages() {
    StagesBegan = true;
    LogLine("Destination folder: " + DestDir);
    if (Options.AnyArgument) SetEndingCode(ExitErrorDuring);
}

void LogCompletion() {
    if (!InstallLogOpen()) return;
    const std::string shortcut = InstalledShortcut();
    if (Options.NoIcons)
        LogLine("Shortcut: none (/NOICONS)");
    else if (shortcut.empty() || !FileExists(shortcut))
        LogLine("Shortcut: none");
    else
        LogLine("Shortcut: " + shortcut + " -> " + JoinPath(DestDir, Config.MainExeName));
    LogLine("Install record: " + JoinPath(DestDir, InstallRecordName));
    LogUninstallEntry();
}

int EndRun(bool completed) {
    if (!Options.AnyArgument) return 0;
    int code = ExitInstalled;
    if (completed) {
        LogLine("Result: installed");
    } else if (!StagesBegan) {
        code = ExitCancelledBefore;
        LogLine("Result: cancelled before the installation began; nothing was written");
    } else if (StageWasCancelled()) {
        code = ExitCancelledDuring;
        LogLine("Result: cancelled during the installation; what this run had written was taken back");
    } else {
        code = ExitErrorDuring;
        LogLine(
            "Result: a stage stopped (its window was closed, or the main executable could not be created); "
            "what this run had written was taken back");
    }
    LogLine("Exit code: " + std::to_string(code));
    return code;
}
