#include "removal.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "catalog/distribution_format.h"
#include "generated/product_list.h"
#include "hand_over.h"
#include "paths.h"
#include "recorded_files.h"
#include "shortcuts.h"
#include "uninstall_entry.h"

namespace {

// The files left in Folder (the user's own, or kept because they changed), as full paths.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> files;
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA(JoinPath(folder, "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return files;
    do {
        if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0)
            files.push_back(JoinPath(folder, found.cFileName));
    } while (::FindNextFileA(find, &found));
    ::FindClose(find);
    return files;
}

bool Listed(const std::vector<std::string>& lines, const std::string& path) {
    for (const std::string& line : lines)
        if (line.size() > path.size() && ::lstrcmpiA(line.substr(0, path.size()).c_str(), path.c_str()) == 0 &&
            line[path.size()] == ' ')
            return true;
    return false;
}

void RemoveFolder(const std::string& folder, TRemovalReport& report) {
    // Installed into the root of a drive: the drive is not ours to remove.
    if (folder.size() <= 3) return;
    if (!FolderExists(folder) || ::RemoveDirectoryA(folder.c_str())) return;
    const std::vector<std::string> left = FilesIn(folder);
    if (left.empty()) {
        report.NotRemoved.push_back(folder + " (in use)");
        return;
    }
    report.NotRemoved.push_back(folder + " (it holds files that are not part of Glyphwork)");
    for (const std::string& file : left)
        if (!Listed(report.NotRemoved, file)) report.NotRemoved.push_back(file + " (not installed by Glyphwork; kept)");
}

// The setup program writes into the product folder and the Windows folder's Help, nowhere else;
// a record that names another place is not trusted with it.
bool InPlaceOfTheProduct(const std::string& path, const std::string& folder) {
    const size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return false;
    const std::string parent = WithoutTrailingBackslash(path.substr(0, slash + 1));
    const std::string help = WindowsHelpFolder();
    return SamePath(parent, WithoutTrailingBackslash(folder)) || (!help.empty() && SamePath(parent, help));
}

// Where the waiting uninstaller's file may go: the temporary folder, or else (on another drive)
// the folder above the product's; both on the way out of the product folder.
std::vector<std::string> AsidesForOriginal(const std::string& folder) {
    char name[64];
    std::snprintf(name, sizeof name, "GlyphworkUninstall-%lu-original.exe",
                  static_cast<unsigned long>(::GetCurrentProcessId()));
    std::vector<std::string> asides;
    const std::string temp = TemporaryFolder();
    if (!temp.empty()) asides.push_back(JoinPath(temp, name));
    const std::string inner = WithoutTrailingBackslash(folder);
    const size_t slash = inner.find_last_of("\\/");
    if (inner.size() > 3 && slash != std::string::npos) asides.push_back(JoinPath(inner.substr(0, slash + 1), name));
    return asides;
}

}  // namespace

TRemovalReport RemoveProduct(const std::string& folder, bool keepOwnFile) {
    TRemovalReport report;
    TInstallRecord record;
    std::string problem;
    if (!ReadInstallRecord(folder, record, problem)) {
        report.Refused = "Glyphwork in " + folder + " cannot be removed safely: " + problem + ".";
        return report;
    }
    const std::string uninstaller = JoinPath(folder, UninstallExeFileName);
    // Matched by path, which compares soundly only while the files exist.
    const std::vector<std::string> links = FindShortcutsTo(JoinPath(folder, ProductMainExe), record.Shortcut);

    // The product's files first; the uninstaller, the record, the shortcut and the entry only
    // once all of them are gone, so a product that is still running stays removable.
    std::vector<const TRecordedFile*> own;
    bool blocked = false;
    for (const TRecordedFile& file : record.Files) {
        if (!InPlaceOfTheProduct(file.Path, folder)) {
            report.NotRemoved.push_back(file.Path + " (outside the product's folders; kept)");
            continue;
        }
        if (SamePath(file.Path, uninstaller)) {
            own.push_back(&file);
            continue;
        }
        blocked = RemoveRecordedFile(file, report) == TFileOutcome::Failed || blocked;
    }
    if (blocked) return report;

    RemoveShortcuts(links, report);
    RemoveUninstallEntry(uninstaller, report);
    RemoveMakerKeyWhenEmpty();
    const std::string ownFile = OwnFileName();
    for (const TRecordedFile* file : own) {
        if (keepOwnFile && SamePath(file->Path, ownFile)) {
            if (::MoveFileExA(ownFile.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
                report.NotRemoved.push_back(ownFile + " (removed when Windows restarts)");
            else
                report.NotRemoved.push_back(ownFile + " (in use)");
            continue;
        }
        // The uninstaller the user started waits for this copy, so its file is still in use.
        if (!keepOwnFile) {
            RemoveRunningRecordedFile(*file, AsidesForOriginal(folder), report);
            continue;
        }
        RemoveRecordedFile(*file, report);
    }
    // What the entry's removal could not clear is only reported now: nothing else refers to it.
    for (const std::string& line : report.Blocking) report.NotRemoved.push_back(line);
    report.Blocking.clear();
    ::DeleteFileA(JoinPath(folder, InstallRecordName).c_str());
    if (keepOwnFile) {
        if (FolderExists(folder) && !::RemoveDirectoryA(folder.c_str()))
            ::MoveFileExA(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        return report;
    }
    RemoveFolder(folder, report);
    return report;
}
