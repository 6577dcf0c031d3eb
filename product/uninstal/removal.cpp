#include "removal.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "catalog/distribution_format.h"
#include "hand_over.h"
#include "journal/run_journal.h"
#include "paths.h"
#include "recorded_files.h"
#include "rtl/bin_file.h"  // PathLiesIn
#include "rtl/exception.h"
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
    if (!IsFolder(folder) || ::RemoveDirectoryA(folder.c_str())) return;
    const std::vector<std::string> left = FilesIn(folder);
    if (left.empty()) {
        report.NotRemoved.push_back(folder + " (in use)");
        return;
    }
    report.NotRemoved.push_back(folder + " (it holds files that are not part of " + ProductNames().Product + ")");
    for (const std::string& file : left)
        if (!Listed(report.NotRemoved, file))
            report.NotRemoved.push_back(file + " (not installed by " + ProductNames().Product + "; kept)");
}

// Where the waiting uninstaller's file may go: the temporary folder, or else (on another drive)
// the folder above the product's; both on the way out of the product folder.
std::vector<std::string> AsidesForOriginal(const std::string& folder) {
    const std::string name = UninstallerCopyPrefix() + std::to_string(::GetCurrentProcessId()) + "-original.exe";
    std::vector<std::string> asides;
    const std::string temp = TemporaryFolder();
    if (!temp.empty()) asides.push_back(JoinPath(temp, name));
    const std::string inner = WithoutTrailingBackslash(folder);
    const size_t slash = inner.find_last_of("\\/");
    if (inner.size() > 3 && slash != std::string::npos) asides.push_back(JoinPath(inner.substr(0, slash + 1), name));
    return asides;
}

// What one step of the removal left, in the report's words.
// The steps on the record and on the running program's own file go unreported: nothing refers
// to either once the rest is gone, and the running file goes when Windows restarts.
void ReportStep(const TJournalEntry& entry, const TStepResult& step, const std::string& recordPath,
                const std::string& ownFile, TRemovalReport& report) {
    if (::lstrcmpiA(entry.Path.c_str(), recordPath.c_str()) == 0 ||
        ::lstrcmpiA(entry.Path.c_str(), ownFile.c_str()) == 0)
        return;
    const bool productFile = entry.Kind == TJournalEntryKind::FileRemoved && (entry.Flags & RemoveIfUnchanged);
    switch (step.Outcome) {
    case TStepOutcome::Kept:
        report.NotRemoved.push_back(entry.Path + " (changed since the installation; kept)");
        break;
    case TStepOutcome::Failed:
        if (entry.Kind == TJournalEntryKind::ValueRemoved)
            report.NotRemoved.push_back(std::string("HKEY_LOCAL_MACHINE\\") + entry.Path + ", value " + entry.Name);
        else if (productFile && !(entry.Flags & MayMoveAside))
            // The product is still installed: its entry and its uninstaller stay for another try.
            report.Blocking.push_back(entry.Path + " (" + ErrorReason(step.Error) + ")");
        else
            report.NotRemoved.push_back(entry.Path + (productFile ? " (" + ErrorReason(step.Error) + ")"
                                                                  : " (shortcut in use or write-protected)"));
        break;
    default:
        break;
    }
}

}  // namespace

TRemovalReport RemoveProduct(const std::string& folder, bool keepOwnFile) {
    TRemovalReport report;
    TInstallRecord record;
    std::string problem;
    if (!ReadInstallRecord(folder, record, problem)) {
        report.Refused = ProductNames().Product + " in " + folder + " cannot be removed safely: " + problem + ".";
        return report;
    }
    const std::string uninstaller = JoinPath(folder, UninstallExeFileName);
    const std::string ownFile = ModuleFileName();
    const std::string registered = RegisteredUninstaller();
    // Matched by path, which compares soundly only while the files exist.
    const std::vector<std::string> links = FindShortcutsTo(JoinPath(folder, MainExeFileName()), record.Shortcut);

    // The whole removal is journalled before anything goes, so that a removal stopped half-way
    // (a crash, a kill, a power cut) is finished by the next start of the uninstaller or of Setup.
    // The product's files first; the shortcuts, the uninstaller, the record and then the entry only
    // once all of them are gone, so a product that is still running stays removable, and the entry
    // is never gone while a file of the product is left.
    std::vector<TJournalEntry> plan;
    auto add = [&](TJournalEntryKind kind, const std::string& path) -> TJournalEntry& {
        plan.emplace_back();
        plan.back().Kind = kind;
        plan.back().Path = path;
        return plan.back();
    };
    // The product's folder first: the journal's reader obeys no step outside it and the places
    // the setup program writes.
    add(TJournalEntryKind::Destination, WithoutTrailingBackslash(folder));
    const TRecordedFile* own = nullptr;
    for (const TRecordedFile& file : record.Files) {
        if (!InPlaceOfTheProduct(file.Path, folder)) {
            report.NotRemoved.push_back(file.Path + " (outside the product's folders; kept)");
            continue;
        }
        if (SamePath(file.Path, uninstaller)) {
            own = &file;
            continue;
        }
        TJournalEntry& removed = add(TJournalEntryKind::FileRemoved, file.Path);
        removed.Flags = RemoveIfUnchanged;
        removed.Size = file.Size;
        removed.Crc = file.Crc;
    }
    add(TJournalEntryKind::StopIfBlocked, "");
    const std::string programs = ProgramsFolder();
    for (const std::string& link : links) {
        // A shortcut of an earlier Programs folder is no place this removal may be trusted with.
        if (programs.empty() || !PathLiesIn(link, programs)) {
            report.NotRemoved.push_back(link + " (outside the Programs folder; kept)");
            continue;
        }
        add(TJournalEntryKind::FileRemoved, link);
    }
    if (own && !(keepOwnFile && SamePath(own->Path, ownFile))) {
        TJournalEntry& removed = add(TJournalEntryKind::FileRemoved, own->Path);
        removed.Flags = RemoveIfUnchanged;
        removed.Size = own->Size;
        removed.Crc = own->Crc;
        // The uninstaller the user started waits for this copy, so its file is still in use.
        if (!keepOwnFile) {
            const std::vector<std::string> asides = AsidesForOriginal(folder);
            removed.Flags |= MayMoveAside;
            removed.Copy = asides.empty() ? "" : asides[0];
            removed.Name = asides.size() > 1 ? asides[1] : "";
        }
    }
    add(TJournalEntryKind::FileRemoved, JoinPath(folder, InstallRecordName));
    const std::string entryKey = std::string(UninstallKey) + "\\" + ProductNames().Product;
    for (const char* name : EntryValues) {
        TJournalEntry& value = add(TJournalEntryKind::ValueRemoved, entryKey);
        value.Root = JournalRootLocalMachine;
        value.Name = name;
        value.Copy = registered;
    }
    add(TJournalEntryKind::KeyRemovedIfEmpty, entryKey).Root = JournalRootLocalMachine;
    add(TJournalEntryKind::KeyRemovedIfEmpty, MakerKey()).Root = JournalRootCurrentUser;
    // Installed into the root of a drive: the drive is not ours to remove.
    if (folder.size() > 3) add(TJournalEntryKind::FolderRemovedIfEmpty, WithoutTrailingBackslash(folder));
    // This temporary copy cannot delete itself while it runs (Windows does it at its next start);
    // should the removal be stopped, the next start of the uninstaller or of Setup deletes it.
    if (!keepOwnFile) add(TJournalEntryKind::FileRemoved, ownFile).Flags = MayMoveAside;

    // The plan and its commit in one write: the journal is read only as far as its entries are
    // whole, so the commit never counts without every step before it.
    add(TJournalEntryKind::Committed, {});
    try {
        AppendJournalEntries(plan, TJournalRun::Removal);
    } catch (const Exception& error) {
        // Nothing has been removed: without its journal the removal does not begin.
        report.Refused = ProductNames().Product + " in " + folder +
                         " cannot be removed now: its journal cannot be written (" + error.Message() +
                         (error.Detail().empty() ? "" : " " + error.Detail()) + ")";
        return report;
    } catch (const std::bad_alloc&) {
        report.Refused = ProductNames().Product + " in " + folder + " cannot be removed now: out of memory";
        return report;
    }

    if (keepOwnFile && own && SamePath(own->Path, ownFile)) {
        if (DeleteWhenWindowsRestarts(ownFile))
            report.NotRemoved.push_back(ownFile + " (removed when Windows restarts)");
        else
            report.NotRemoved.push_back(ownFile + " (in use)");
    }
    bool stopped = false;
    const std::string recordPath = JoinPath(folder, InstallRecordName);
    const std::vector<TStepResult> steps = FinishJournal(plan, stopped);
    report.NothingRemoved = stopped;
    for (const TStepResult& step : steps) {
        ReportStep(plan[step.Entry], step, recordPath, ownFile, report);
        report.NothingRemoved = report.NothingRemoved && step.Outcome == TStepOutcome::Failed;
        if (step.Outcome == TStepOutcome::Failed &&
            SamePath(plan[step.Entry].Path, JoinPath(folder, MainExeFileName())))
            report.RunningProduct = plan[step.Entry].Path;
    }
    CloseJournal();
    if (stopped) return report;
    ReportLeftEntry(report);
    if (keepOwnFile) {
        if (IsFolder(folder) && !::RemoveDirectoryA(folder.c_str())) DeleteWhenWindowsRestarts(folder);
        return report;
    }
    RemoveFolder(folder, report);
    return report;
}
