// The shortcut to the installed product in the current user's Programs menu folder.
#include <windows.h>

#include <objidl.h>
#include <shobjidl.h>

#include <string>

#include "common/config.h"
#include "common/globals.h"
#include "journal/install_journal.h"
#include "rtl/path_text.h"
#include "rtl/reg_ini_file.h"
#include "rtl/win_handles.h"
#include "shell/shell.h"
#include "shell/shell_link_ids.h"

namespace {

// Room for this many characters of the shortcut's path, and its terminating null.
constexpr int MaxWidePathChars = int(ShortcutPathMaxChars);

std::string ProgramsFolder() {
    TRegIniFile explorer("Software\\microsoft\\windows\\currentversion\\explorer");
    return explorer.ReadString("Shell Folders", "programs", "");
}

// A wide copy of a path in the ANSI code page (a plain array: a wide string class would bring its
// whole run-time into the program for this one name).
struct TWidePath {
    wchar_t Text[MaxWidePathChars + 1] = {};
    bool Empty() const { return Text[0] == L'\0'; }
};

// A path that does not fit is not cut short (a cut name could be another file's): it gives an
// empty name, under which the link saves nothing.
TWidePath WideShortcutPath(const std::string& path) {
    TWidePath wide;
    if (::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.Text, MaxWidePathChars + 1) == 0) wide.Text[0] = L'\0';
    return wide;
}

}  // namespace

std::string ProgramsShortcutPath(const std::string& name) {
    const std::string programs = ProgramsFolder();
    return programs.empty() ? std::string() : JoinPath(programs, name + ".LNK");
}

void CreateProgramsShortcut() {
    const std::string programs = ProgramsFolder();
    // Without the folder the name would be relative to whatever the current folder happens to be;
    // a stray shortcut there helps nobody.
    if (programs.empty()) return;

    // Declared first, so the interfaces below are released before COM is uninitialised.
    ComInitialization com;
    ComPtr<IShellLinkA> link;
    if (FAILED(::CoCreateInstance(ShellLinkIds::CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                  ShellLinkIds::IID_IShellLinkA, link.OutVoid())))
        return;
    link->SetPath(JoinPath(DestDir, Config.MainExeName).c_str());
    link->SetWorkingDirectory(DestDir.c_str());  // as entered, with or without a trailing backslash
    link->SetShowCmd(SW_SHOWNORMAL);
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(ShellLinkIds::IID_IPersistFile, file.OutVoid()))) return;

    Config.ShortcutName += ".LNK";
    const std::string path = JoinPath(programs, Config.ShortcutName);
    const TWidePath widePath = WideShortcutPath(path);
    // A shortcut of that name from before is kept aside, so a later failure can put it back.
    if (!widePath.Empty()) JournalFileWrite(path, TWriteKind::Shortcut);
    if (FAILED(file->Save(widePath.Text, FALSE))) return;
    // On the disk before the installation's commit point, like every file it wrote.
    UniqueFileHandle saved(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (saved) ::FlushFileBuffers(saved.Get());
}
