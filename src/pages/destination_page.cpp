// The destination page: proposes a folder, takes the user's entry and makes sure it exists. The
// checks and the proposal serve the unattended run too, which takes its folder without the page.
#include "pages/destination_page.h"

#include <windows.h>

#include <vector>

#include "catalog/distribution_format.h"
#include "common/config.h"
#include "common/control_ids.h"
#include "common/dialog_conventions.h"
#include "common/globals.h"
#include "common/install_log.h"
#include "common/run_mode.h"
#include "journal/install_journal.h"
#include "journal/installed_product.h"
#include "pages/destination_entry.h"
#include "pages/page_conventions.h"
#include "pages/pages.h"
#include "rtl/bin_file.h"
#include "rtl/callback_guard.h"
#include "rtl/reg_ini_file.h"
#include "rtl/win_handles.h"

namespace {

// True when the drive named by Letter (either case) has a volume behind it.
bool DriveExists(char letter) {
    char upper[2] = {letter, '\0'};
    ::CharUpperBuffA(upper, 1);
    if (upper[0] < 'A' || upper[0] > 'Z') return false;
    const char root[] = {upper[0], ':', '\\', '\0'};
    // A letter without a volume reports DRIVE_NO_ROOT_DIR; only real drive types count,
    // or the page would accept a destination that cannot be written to.
    return ::GetDriveTypeA(root) > DRIVE_NO_ROOT_DIR;
}

// True when Path names an existing folder. An entry with a wildcard is judged by its folder
// part, an entry of at most 3 characters by its drive letter; one trailing backslash is allowed.
bool FolderExists(const std::string& entry) {
    std::string path = HasWildcard(entry) ? ExtractFilePath(entry) : entry;
    if (path.empty()) return false;
    // "C:", "C:\" and the like name a drive, which has no entry of its own to find.
    if (path.size() <= 3) return DriveExists(path[0]);
    // The search finds "C:\A" but not "C:\A\".
    if (path.back() == '\\') path.pop_back();

    // FindFirstFileA filters nothing out, so every kind of entry can match; only a folder counts.
    WIN32_FIND_DATAA found{};
    UniqueFindHandle search(::FindFirstFileA(path.c_str(), &found));
    if (!search) return false;
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool EnsureFolder(const std::string& path) {
    if (FolderExists(path)) return true;
    // A failed creation is not final: a folder the search cannot find can still be made
    // current, and that is what decides. One this run makes goes again if the run is taken back.
    JournalNewFolder(path);
    ::CreateDirectoryA(path.c_str(), nullptr);
    return ::SetCurrentDirectoryA(path.c_str()) != FALSE;
}

bool EnsureFolderLevels(const std::string& path) {
    if (FolderExists(path)) return ::SetCurrentDirectoryA(path.c_str()) != FALSE;
    // The missing levels, outermost first, up to the first that exists (at worst the drive's root).
    std::vector<std::string> missing;
    for (std::string level = path; level.size() > 3 && !FolderExists(level);) {
        missing.insert(missing.begin(), level);
        level = level.substr(0, level.find_last_of('\\'));
        if (level.size() == 2) level += '\\';
    }
    JournalNewFolders(missing, path);
    for (const std::string& level : missing) ::CreateDirectoryA(level.c_str(), nullptr);
    return ::SetCurrentDirectoryA(path.c_str()) != FALSE;
}

const std::string& InstalledDestination() {
    static const std::string installed = InstalledProductFolder(Config.ProductName, Config.UninstallExeName);
    return installed;
}

namespace {

bool KeyExists(HKEY root, const char* key) {
    HKEY raw = nullptr;
    const bool exists = ::RegOpenKeyExA(root, key, 0, KEY_QUERY_VALUE, &raw) == ERROR_SUCCESS;
    const UniqueRegKey opened(raw);
    return exists;
}

// "RegDir" of HKCU\Software\Tallowbeck\Glyphwork when set; otherwise the Program Files folder
// of HKLM\software\microsoft\windows\CurrentVersion (default "C:\Program Files") plus
// "Glyphwork". Leaves HKCU\Software\Tallowbeck in place, created when it was missing (unless
// MakeKey is false: then a missing key is only read as empty).
std::string ProposeDestination(bool makeKey) {
    std::string proposal;
    if (makeKey || KeyExists(HKEY_CURRENT_USER, MakerKey().c_str())) {
        // Created by the read below when missing: then a run that is taken back deletes it again
        // (when still empty), and so does the uninstaller.
        HKEY raw = nullptr;
        const bool existed =
            ::RegOpenKeyExA(HKEY_CURRENT_USER, MakerKey().c_str(), 0, KEY_QUERY_VALUE, &raw) == ERROR_SUCCESS;
        const UniqueRegKey existing(raw);
        if (!existed) JournalNewKey(HKEY_CURRENT_USER, MakerKey());
        TRegIniFile maker(MakerKey());
        proposal = maker.ReadString(Config.ProductFolder, "RegDir", "");
    }
    if (!proposal.empty()) return proposal;

    // The class opens (and makes) a key of the current user before the root is switched; a look
    // that must change nothing opens one that is always there instead.
    TRegIniFile windows(makeKey ? MakerKey() : "Software");
    windows.SetRootKey(HKEY_LOCAL_MACHINE);
    // When the key cannot be opened there is no current key, and the read below gives the default.
    windows.OpenKey("software\\microsoft\\windows", false);
    std::string programFiles = windows.ReadString("CurrentVersion", "ProgramFilesDir", "C:\\Program Files");
    return JoinPath(programFiles, Config.ProductFolder);
}

}  // namespace

std::string DestinationProposal(bool makeKey) {
    // Asked in any case, so the registry is touched as without the switch.
    std::string proposal = ProposeDestination(makeKey);
    if (Options.Dir) return *Options.Dir;
    // An installation is updated where it is, never duplicated beside it.
    return InstalledDestination().empty() ? proposal : InstalledDestination();
}

namespace {

constexpr int DestinationEdit = IDC_DESTINATION_EDIT;

void StartPage(HWND dialog) {
    // Until the first OK the destination is the setup program's own folder.
    DestDir = ExtractFilePath(ModuleFileName());
    ::SetWindowTextA(dialog, "Destination Directory");
    // /DIR, when given, is proposed in place of the registry's folder.
    Config.ProposedDir = DestinationProposal();
    ::SendDlgItemMessageA(dialog, DestinationEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Config.ProposedDir.c_str()));
    CenterOnScreen(dialog);
    ::SetFocus(::GetDlgItem(dialog, DestinationEdit));
}

void Accept(HWND dialog) {
    // DestDir follows every press, accepted or not.
    DestDir = ReadItemText(dialog, DestinationEdit);
    // A rejected entry is ignored silently; the user corrects it or cancels. An accepted one is
    // kept in its one spelling, which the record and the uninstaller compare later. A folder
    // that holds the log could be neither taken back nor removed.
    const TDestinationForm form = NormalizeDestination(DestDir);
    if (form.Folder.empty() || InstallLogLiesIn(form.Folder) || !EnsureFolder(form.Folder)) return;
    DestDir = form.Folder;
    ::EndDialog(dialog, 1);
}

constexpr TPageHandlers DestinationPage{StartPage, Accept, /*AskBeforeCancel=*/true};

}  // namespace

INT_PTR CALLBACK MainDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    return GuardDialogProc(dialog, [&] { return HandlePageMessage(dialog, message, wParam, DestinationPage); });
}
