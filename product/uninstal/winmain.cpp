// UnInstal.Exe: removes the product again (Glyphwork, or the one its description names), exactly what its setup program
// installed.
//
// It acts only for the installation that the list of installed programs registers, and only
// as that installation's own uninstaller. Started there it asks for confirmation (not with
// /SILENT or /VERYSILENT; /SUPPRESSMSGBOXES leaves out every other box) and hands the work to a copy of itself in the
// temporary folder (see hand_over.h), whose end it waits for and whose exit code it returns; that copy checks its
// arguments against the entry again, removes the files the install record lists whose bytes
// are unchanged, then the shortcut, the entry and the folder, and tells the user (or, quiet,
// standard error) what stayed.
#include <windows.h>

#include <cstring>
#include <string>

#include "catalog/distribution_format.h"
#include "hand_over.h"
#include "journal/run_journal.h"
#include "own_product.h"
#include "paths.h"
#include "recorded_files.h"
#include "removal.h"
#include "uninstall_entry.h"

namespace {

// The texts name the product this uninstaller removes (own_product.h).
std::string Product() { return ProductNames().Product; }
std::string Caption() { return Product() + " Uninstall"; }
std::string Question() {
    return "Do you want to remove " + Product() + " and all of its components from this computer?\r\n\r\n" +
           "Files you added to the " + Product() + " folder yourself are kept.";
}
std::string Done() { return Product() + " has been removed from your computer."; }
std::string Partly() { return Product() + " has been removed, but these items were left in place:\r\n\r\n"; }
constexpr const char* Afterwards = "\r\nYou may remove them yourself.";
std::string Blocked() {
    return Product() + " could not be removed completely. These files could not be removed:\r\n\r\n";
}
std::string TryAgain() {
    return "\r\nClose the programs that use them and uninstall " + Product() +
           " again; it stays in the list of installed programs until then.";
}
constexpr const char* NothingRemoved = "\r\n\r\nNothing has been removed.";
std::string AnotherRun() {
    return Product() + " Setup or the " + Product() +
           " uninstaller is already running. Wait until it has finished, then start the uninstaller again.";
}
std::string NothingRemovedYet() {
    return "\r\nNothing has been removed: " + Product() + " is still installed and works as before.\r\n";
}

// Exit codes, for callers that wait for the uninstaller (deployment tools, scripts).
constexpr int ExitRemoved = 0;           // removed; files of the user's that stayed are listed
constexpr int ExitRefused = 1;           // nothing removed: not this installation's uninstaller, no
                                         // usable entry or record, or an unknown switch
constexpr int ExitIncomplete = 2;        // a file of the installation could not be removed (in use):
                                         // the entry and the uninstaller stay for another try
constexpr int ExitRebootPending = 3010;  // removed, but the uninstaller and the folder go only
                                         // when Windows restarts (no temporary copy could start)

// Set from the switches (or the hand-over): whether the question is asked and boxes are shown.
TQuietness Quietness;

// Held from the start to the end of the removal; the temporary copy inherits it.
TRunLock RunLock;

// One message: a box, or without boxes a line per line of text on standard error.
void Tell(const std::string& text, UINT icon) {
    if (!Quietness.Quiet && !Quietness.NoBoxes) {
        ::MessageBoxA(nullptr, text.c_str(), Caption().c_str(), MB_OK | icon | MB_SETFOREGROUND);
        return;
    }
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    std::string lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) lines += Caption() + ": " + text.substr(start, end - start) + "\n";
        start = end + 2;
    }
    DWORD written = 0;
    ::WriteFile(error, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
}

int Report(const TRemovalReport& report) {
    if (!report.Refused.empty()) {
        Tell(report.Refused + NothingRemoved, MB_ICONSTOP);
        return ExitRefused;
    }
    if (!report.Blocking.empty()) {
        std::string text = Blocked();
        for (const std::string& line : report.Blocking) text += line + "\r\n";
        if (!report.NotRemoved.empty()) {
            text += "\r\nThese stay as well:\r\n";
            for (const std::string& line : report.NotRemoved) text += line + "\r\n";
        }
        if (report.NothingRemoved) {
            // Found before the first file went: the product is as it was, and says which program holds it.
            text += NothingRemovedYet() +
                    (report.RunningProduct.empty() ? std::string("Close the programs that use them")
                                                   : "Close " + Product() + " (" + report.RunningProduct + ")") +
                    " and uninstall " + Product() + " again.";
        } else {
            text += TryAgain();
        }
        Tell(text, MB_ICONWARNING);
        return ExitIncomplete;
    }
    if (report.NotRemoved.empty()) {
        Tell(Done(), MB_ICONINFORMATION);
        return ExitRemoved;
    }
    std::string text = Partly();
    for (const std::string& line : report.NotRemoved) text += line + "\r\n";
    text += Afterwards;
    Tell(text, MB_ICONWARNING);
    return ExitRemoved;
}

// The folder the running file lies in, as the setup program named it in the entry.
std::string OwnFolder() {
    const std::string own = ModuleFileName();
    const size_t slash = own.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : WithoutTrailingBackslash(own.substr(0, slash + 1));
}

// Refuses, deleting nothing: this program is not the registered installation's uninstaller.
int Refuse(const std::string& why) {
    Tell(why + NothingRemoved, MB_ICONSTOP);
    return ExitRefused;
}

// Whether the program runs as the hand-over copy that an uninstaller makes: a file named so
// in the temporary folder.
bool IsTemporaryCopy(const std::string& own) {
    const std::string folder = WithoutTrailingBackslash(TemporaryFolder());
    const size_t slash = own.find_last_of("\\/");
    if (folder.empty() || slash == std::string::npos) return false;
    const std::string name = own.substr(slash + 1);
    // The product's own prefix, whatever its length.
    const std::string prefix = UninstallerCopyPrefix();
    const int length = static_cast<int>(prefix.size());
    return name.size() > prefix.size() && SamePath(WithoutTrailingBackslash(own.substr(0, slash + 1)), folder) &&
           ::CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str(), length, prefix.c_str(), length) ==
               CSTR_EQUAL;
}

int Uninstall() {
    // Before anything names the product: its names are this file's own.
    const std::string damaged = TakeOwnProduct();
    if (!damaged.empty()) return Refuse("This uninstaller is damaged: " + damaged + ".");
    UseJournalOf(Product());
    THandOverArguments handOver;
    if (ParseHandOver(::GetCommandLineA(), handOver)) {
        // Listed for deletion at the next start of Windows before anything else, so that even a
        // copy that is stopped half-way does not stay in the temporary folder for good.
        DeleteWhenWindowsRestarts(ModuleFileName());
        const std::string registered = RegisteredUninstaller();
        Quietness = handOver.Quietness;
        // Only the copy an installation's own uninstaller made, for that installation's folder.
        const bool temporary = IsTemporaryCopy(ModuleFileName());
        if (!temporary || registered.empty() ||
            !SamePath(JoinPath(handOver.Folder, UninstallExeFileName), registered)) {
            return Refuse("This program was not started by the uninstaller of the installed " + Product() + ".");
        }
        // The original waits for this copy; it is not waited for here (see hand_over.h). The run's
        // lock came with the inherited handles: this copy holds it until it ends.
        if (handOver.Original) ::CloseHandle(handOver.Original);
        return Report(RemoveProduct(handOver.Folder, false));
    }

    const TSwitches switches = ParseSwitches(::GetCommandLineA());
    Quietness = switches.Quietness;
    // Before anything else: a Setup or another uninstaller may be changing the installation now.
    std::string lockProblem;
    if (!RunLock.Take(lockProblem)) return Refuse(lockProblem.empty() ? AnotherRun() : lockProblem);
    if (!JournalFolderNote().empty())
        Tell("The folder " + JournalFolderNote() + " A new one has been made.", MB_ICONWARNING);
    RemoveStaleTemporaryCopies();
    // A run of Setup or of this uninstaller that was stopped (a crash, a kill, a power cut) is
    // taken back or finished first, so that what follows sees a machine that is whole.
    const TRecovery recovery = RecoverStoppedRun();
    const std::string recovered = RecoveryText(recovery, Product());
    if (!recovered.empty()) Tell(recovered, recovery.Complete ? MB_ICONINFORMATION : MB_ICONWARNING);
    // A damaged journal is not touched, and nothing may begin over it.
    if (recovery.Damaged) return ExitRefused;
    if (!recovery.Complete && !recovery.Forward) return ExitRefused;
    // A removal that was stopped has just been finished: that was what this start was for.
    if (recovery.Found && recovery.Run == TJournalRun::Removal) return recovery.Complete ? ExitRemoved : ExitIncomplete;
    const std::string registered = RegisteredUninstaller();
    if (!switches.Unknown.empty())
        return Refuse("Unknown switch " + switches.Unknown +
                      ". The uninstaller knows /SILENT, /VERYSILENT and /SUPPRESSMSGBOXES.");
    const std::string folder = OwnFolder();
    if (folder.empty()) return ExitRefused;
    if (registered.empty())
        return Refuse(
            Product() +
            " is not in the list of installed programs, so this program does not know which installation to remove.");
    if (!SamePath(ModuleFileName(), registered))
        return Refuse("This copy of the " + Product() + " uninstaller (" + ModuleFileName() +
                      ") does not belong to the installed " + Product() + ", whose uninstaller is " + registered + ".");
    {
        // Said before the question: without a usable record there is nothing it may remove.
        TInstallRecord record;
        std::string problem;
        if (!ReadInstallRecord(folder, record, problem))
            return Refuse(Product() + " in " + folder + " cannot be removed safely: " + problem + ".");
    }
    if (!Quietness.Quiet && ::MessageBoxA(nullptr, Question().c_str(), Caption().c_str(),
                                          MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) != IDYES)
        return ExitRemoved;  // the user said No: nothing was asked of it
    // The current folder (the caller's, maybe the product folder) must not keep the folder in use.
    const std::string temp = TemporaryFolder();
    if (!temp.empty()) ::SetCurrentDirectoryA(temp.c_str());
    // The caller waits for this process; it ends when the copy has done the work. The copy holds
    // the lock too, so that it stays taken should this process be ended first.
    RunLock.PassToChildren(true);
    const TTemporaryCopy copy = HandOverToTemporaryCopy(folder, Quietness);
    if (copy.Process) return static_cast<int>(WaitForCopy(copy));
    // No copy could be started: remove what can go now, the rest when Windows restarts.
    const int code = Report(RemoveProduct(folder, true));
    return code == ExitRemoved ? ExitRebootPending : code;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const int code = Uninstall();
    // After the temporary copy has ended (it is waited for): the lock it inherited is gone too.
    RunLock.Release();
    return code;
}
