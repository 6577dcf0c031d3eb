/*
 * Decides whether a decoded journal asks only for changes that a run of this product makes.
 * JournalEntriesProblem takes the run's kind from the first entry, then walks the rest in order,
 * keeping the destination named by the latest Destination entry. It hands each entry to
 * EntryProblem, which dispatches by kind to the place tests PlainPath, Below, IsProductPlace,
 * IsShortcutPlace, IsRegistryPlace and IsUninstallerCopyPlace. Name comparisons ignore case, and
 * through Same they also ignore trailing backslashes. The first entry that fails ends the walk
 * with a message.
 */
#include "records/journal_checks.h"

#include "catalog/distribution_format.h"
#include "rtl/path_text.h"

namespace {

// Strips every trailing backslash, so "C:\A\" and "C:\A" compare equal in Same; "C:\" becomes
// "C:".
std::string WithoutTrailingSeparator(std::string path) {
    while (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

bool Same(const std::string& a, const std::string& b) {
    return SameNameIgnoringCase(WithoutTrailingSeparator(a), WithoutTrailingSeparator(b));
}

// More levels than any path of at most MAX_PATH characters can have.
constexpr int MaxDepth = 260;

// Whether Path lies below Folder (not Folder itself), at most Depth folders down.
bool Below(const std::string& path, const std::string& folder, int depth = 0) {
    // Path must start with Folder, ignoring case, followed by a backslash and at least one more
    // character; Depth limits the backslashes after that point. For folder "C:\P\" and path
    // "C:\P\G\a.lnk", inner is "C:\P" and "G\a.lnk" holds one backslash, so depth 2 accepts the
    // path and depth 0 refuses it.
    const std::string inner = WithoutTrailingSeparator(folder);
    if (inner.empty() || path.size() <= inner.size() + 1 || path[inner.size()] != '\\' ||
        !SameNameIgnoringCase(path.substr(0, inner.size()), inner))
        return false;
    int separators = 0;
    for (size_t i = inner.size() + 1; i < path.size(); ++i) separators += path[i] == '\\';
    return separators <= depth;
}

bool HasPrefix(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && SameNameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// A full path on a drive in its one spelling: "X:\" and names that are each one file name of
// Windows (no "." or "..", no device, no wildcard, nothing that Windows would read otherwise).
bool PlainPath(const std::string& path) {
    // Only paths that start with a drive letter pass; UNC and relative paths fail here.
    if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return false;
    const char drive = path[0];
    if (!((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z'))) return false;
    size_t start = 3;
    if (start == path.size()) return true;  // the root of the drive
    // Checks each name between backslashes. A doubled or trailing backslash yields an empty name
    // and fails, so "C:\A\" is refused, while "C:\" alone passes as the root.
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        const std::string name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == ".." || !FileNameProblem(name).empty()) return false;
        start = end + 1;
    }
    return true;
}

// Keeps the trailing backslash: "C:\P\a.txt" gives "C:\P\", and a path without a backslash gives
// "".
std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsRegistryPlace(const TJournalEntry& entry, const TJournalPlaces& places) {
    // Under HKEY_LOCAL_MACHINE only the uninstall entry's key itself passes. Under
    // HKEY_CURRENT_USER the maker's key passes, or a key with at most 8 backslashes after it. Any
    // other root, or a key that places leaves empty, fails.
    if (entry.Root == JournalRootLocalMachine) return !places.EntryKey.empty() && Same(entry.Path, places.EntryKey);
    if (entry.Root == JournalRootCurrentUser)
        return !places.MakerKey.empty() && (Same(entry.Path, places.MakerKey) || Below(entry.Path, places.MakerKey, 8));
    return false;
}

bool IsShortcutPlace(const std::string& path, const TJournalPlaces& places) {
    // A shortcut name with a backslash puts the shortcut a folder or two down.
    return Below(path, places.ProgramsFolder, 2) && path.size() > 4 &&
           SameNameIgnoringCase(path.substr(path.size() - 4), ".LNK");
}

// Only files directly in the destination pass, or directly in the help folder when HelpToo is set
// and the help folder is known.
bool IsProductPlace(const std::string& path, const std::string& destination, const TJournalPlaces& places,
                    bool helpToo) {
    const std::string parent = ParentOf(path);
    return Same(parent, destination) || (helpToo && !places.HelpFolder.empty() && Same(parent, places.HelpFolder));
}

// A copy of the uninstaller, named so by it, in the temporary folder (or, for the moved-aside
// original, the folder above the product's).
bool IsUninstallerCopyPlace(const std::string& path, const std::string& destination, const TJournalPlaces& places) {
    // The file name, the text after Parent, must start with UninstallerCopyPrefix(). Above is the
    // destination's parent, e.g. "C:\P\" for "C:\P\App\"; it is empty for a drive root, which
    // turns that branch off.
    const std::string parent = ParentOf(path);
    const std::string above = ParentOf(WithoutTrailingSeparator(destination));
    return HasPrefix(path.substr(parent.size()), UninstallerCopyPrefix()) &&
           ((!places.TemporaryFolder.empty() && Same(parent, places.TemporaryFolder)) ||
            (!above.empty() && Same(parent, above)));
}

// Begun, Destination and Committed belong to both kinds of run, and the writing kinds to
// installations. Every other kind, the removals and StopIfBlocked, belongs to removals only.
bool KindOfRun(TJournalEntryKind kind, TJournalRun run) {
    switch (kind) {
    case TJournalEntryKind::Begun:
    case TJournalEntryKind::Destination:
    case TJournalEntryKind::Committed:
        return true;
    case TJournalEntryKind::FileWritten:
    case TJournalEntryKind::FolderCreated:
    case TJournalEntryKind::KeyCreated:
    case TJournalEntryKind::ValueSet:
        return run == TJournalRun::Installation;
    default:
        return run == TJournalRun::Removal;
    }
}

// Why Entry is not one that a run writes at this point, or empty.
std::string EntryProblem(const TJournalEntry& entry, const std::string& destination, TJournalRun run,
                         const TJournalPlaces& places) {
    if (!KindOfRun(entry.Kind, run)) return "is not a step of this kind of run";
    // These kinds are judged against the destination, so they are refused until a Destination
    // entry has named one.
    const bool needsDestination =
        entry.Kind == TJournalEntryKind::FileWritten || entry.Kind == TJournalEntryKind::FileRemoved ||
        entry.Kind == TJournalEntryKind::FolderCreated || entry.Kind == TJournalEntryKind::FolderRemovedIfEmpty;
    if (needsDestination && destination.empty()) return "comes before the run named its destination";
    switch (entry.Kind) {
    // JournalEntriesProblem starts its walk after the first entry, so any Begun seen here is a
    // second one.
    case TJournalEntryKind::Begun:
        return "starts a second run";
    case TJournalEntryKind::Destination:
        return PlainPath(entry.Path) ? "" : "names a destination that is no plain folder: " + entry.Path;
    // With destination "C:\P\App", the folder "C:\P" passes as an ancestor, while "C:\" fails the
    // size test.
    case TJournalEntryKind::FolderCreated:
        // The levels an unattended run makes on the way to its destination, and the destination.
        return Same(entry.Path, destination) ||
                       (entry.Path.size() > 3 && PlainPath(entry.Path) && Below(destination, entry.Path, MaxDepth))
                   ? ""
                   : "names a folder that is neither the destination nor above it: " + entry.Path;
    // A removal may only take away the destination folder itself, and only when it is empty.
    case TJournalEntryKind::FolderRemovedIfEmpty:
        return Same(entry.Path, destination) ? "" : "names a folder other than the destination: " + entry.Path;
    case TJournalEntryKind::KeyCreated:
    case TJournalEntryKind::ValueSet:
    case TJournalEntryKind::ValueRemoved:
    case TJournalEntryKind::KeyRemovedIfEmpty:
        return IsRegistryPlace(entry, places) ? "" : "names a registry key the product does not own: " + entry.Path;
    case TJournalEntryKind::FileWritten: {
        // An empty Copy means the run creates the file; a Copy that is set must pass
        // IsKeptCopyName.
        if (!entry.Copy.empty() && !IsKeptCopyName(entry.Copy))
            return "names a kept copy that is not one of the journal's: " + entry.Copy;
        if (entry.Size < 0) return "gives a kept copy a negative size";
        if (!PlainPath(entry.Path)) return "names a file that is no plain path: " + entry.Path;
        // A shortcut must lie in the Programs folder. A product file must lie directly in the
        // destination or the help folder, and a temporary file directly in the destination only.
        // Any other Number fails.
        const bool placed = entry.Number == uint32_t(TWrittenFile::Shortcut)
                                ? IsShortcutPlace(entry.Path, places)
                                : (entry.Number == uint32_t(TWrittenFile::ProductFile) ||
                                   entry.Number == uint32_t(TWrittenFile::Temporary)) &&
                                      IsProductPlace(entry.Path, destination, places,
                                                     entry.Number == uint32_t(TWrittenFile::ProductFile));
        return placed ? "" : "names a file outside the product's places: " + entry.Path;
    }
    case TJournalEntryKind::FileRemoved: {
        // Flag bits other than RemoveIfUnchanged and MayMoveAside are refused.
        if (entry.Flags & ~(RemoveIfUnchanged | MayMoveAside)) return "has unknown flags";
        if (!PlainPath(entry.Path)) return "names a file that is no plain path: " + entry.Path;
        // Copy and Name are where a file in use would be moved. Each one that is set needs
        // MayMoveAside, a plain path and an uninstaller-copy place.
        for (const std::string* aside : {&entry.Copy, &entry.Name}) {
            if (aside->empty()) continue;
            if (!(entry.Flags & MayMoveAside) || !PlainPath(*aside) ||
                !IsUninstallerCopyPlace(*aside, destination, places))
                return "would move a file to a place the uninstaller does not use: " + *aside;
        }
        // A file of the product (the install record too), a shortcut, or the uninstaller's own
        // copy in the temporary folder.
        const bool placed = IsProductPlace(entry.Path, destination, places, true) ||
                            (!(entry.Flags & RemoveIfUnchanged) && IsShortcutPlace(entry.Path, places)) ||
                            ((entry.Flags & MayMoveAside) && !places.TemporaryFolder.empty() &&
                             Same(ParentOf(entry.Path), places.TemporaryFolder) &&
                             IsUninstallerCopyPlace(entry.Path, destination, places));
        // A shortcut counts here only while RemoveIfUnchanged is clear, and the temporary-folder
        // copy only with MayMoveAside.
        return placed ? "" : "names a file outside the product's places: " + entry.Path;
    }
    // StopIfBlocked and Committed carry no path to check.
    default:
        return "";
    }
}

}  // namespace

bool IsKeptCopyName(const std::string& name) {
    // Lengths 8 to 11 cover the 3-character prefix, 1 to 4 hex digits and ".tmp". For example,
    // "gws1F.tmp" (9) passes, while "gws.tmp" (7) and "gws12345.tmp" (12) do not. Prefix and
    // suffix match in either case.
    if (name.size() < 8 || name.size() > 11 || !HasPrefix(name, "gws") ||
        !SameNameIgnoringCase(name.substr(name.size() - 4), ".tmp"))
        return false;
    for (size_t i = 3; i < name.size() - 4; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string JournalEntriesProblem(const std::vector<TJournalEntry>& entries, const TJournalPlaces& places) {
    // The run's kind comes from the first entry's Flags, and every later entry is judged against
    // it.
    if (entries.empty() || entries.front().Kind != TJournalEntryKind::Begun) return "does not begin with a run's start";
    const uint32_t kind = entries.front().Flags;
    if (kind != uint32_t(TJournalRun::Installation) && kind != uint32_t(TJournalRun::Removal))
        return "begins a run of an unknown kind";
    const TJournalRun run = TJournalRun(kind);
    std::string destination;
    for (size_t index = 1; index < entries.size(); ++index) {
        const TJournalEntry& entry = entries[index];
        // Committed may appear only as the last entry; a journal with no Committed entry passes
        // this test too.
        if (entry.Kind == TJournalEntryKind::Committed && index + 1 != entries.size())
            return "has entries after its commit point";
        const std::string problem = EntryProblem(entry, destination, run, places);
        // The number counts from 1, with the Begun entry as number 1.
        if (!problem.empty()) return "has an entry (number " + std::to_string(index + 1) + ") that " + problem;
        // The destination is set only after its own entry has been checked, so only later entries
        // use it; a later Destination entry replaces it.
        if (entry.Kind == TJournalEntryKind::Destination) destination = entry.Path;
    }
    return {};
}

bool JournalOnlyPrepared(const std::vector<TJournalEntry>& entries) {
    // Removal runs never count. An empty list counts as an installation that holds nothing but
    // preparation.
    if (JournalRunOf(entries) != TJournalRun::Installation) return false;
    // A written file, a set value or a commit point makes the journal more than prepared.
    for (const TJournalEntry& entry : entries)
        if (entry.Kind != TJournalEntryKind::Begun && entry.Kind != TJournalEntryKind::Destination &&
            entry.Kind != TJournalEntryKind::KeyCreated && entry.Kind != TJournalEntryKind::FolderCreated)
            return false;
    return true;
}
