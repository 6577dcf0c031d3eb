/*
 * Turns each change the setup program is about to make into journal entries and hands them to the
 * run journal, which appends them before the change happens. File writes are checked against
 * entries already journalled, so only the first write of a path keeps the bytes from before the
 * run. Registry values record both their contents read now and the value to be written. Once
 * CommitInstallation has appended its marker, RollBackInstallation only abandons the journal.
 * FinishInstallation reads every journalled value back and raises on a mismatch before it closes
 * the journal.
 */
#include "journal/install_journal.h"

#include <string>
#include <utility>
#include <vector>

#include "journal/run_journal.h"
#include "rtl/bin_file.h"
#include "rtl/reg_ini_file.h"
#include "rtl/win_handles.h"

namespace {

// Any root other than HKEY_LOCAL_MACHINE is journalled as the current user's; FinishInstallation
// maps the number back the same way.
uint32_t RootNumber(HKEY root) { return root == HKEY_LOCAL_MACHINE ? JournalRootLocalMachine : JournalRootCurrentUser; }

// Only FileWritten entries count, compared with SamePathText whatever their kind, so a path
// already journalled under one kind also blocks a second entry under another.
bool FindFile(const std::vector<TJournalEntry>& entries, const std::string& path) {
    for (const TJournalEntry& entry : entries)
        if (entry.Kind == TJournalEntryKind::FileWritten && SamePathText(entry.Path, path)) return true;
    return false;
}

// KeyExisted is false whenever the key cannot be opened for querying, not only when it is absent;
// then, and when the value cannot be read, the default-constructed value is returned.
TJournalValue ReadValue(HKEY root, const std::string& key, const std::string& name, bool& keyExisted) {
    TJournalValue value;
    HKEY raw = nullptr;
    keyExisted = ::RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &raw) == ERROR_SUCCESS;
    if (!keyExisted) return value;
    UniqueRegKey opened(raw);
    DWORD type = 0, size = 0;
    // The first query only learns the size; the second fills a buffer of that size.
    if (::RegQueryValueExA(opened.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return value;
    std::string data(size, '\0');
    if (::RegQueryValueExA(opened.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size) !=
        ERROR_SUCCESS)
        return value;
    // Trimmed to the size the second query reports, which is the one kept.
    data.resize(size);
    value = {true, type, data};
    return value;
}

}  // namespace

namespace {

// The destination the journal names last.
std::string JournalledDestination() {
    const std::vector<TJournalEntry>& entries = JournalEntries();
    // Walked newest first, so the last Destination entry wins; empty when there is none.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        if (entry->Kind == TJournalEntryKind::Destination) return entry->Path;
    return {};
}

TJournalEntry DestinationEntry(const std::string& path) {
    TJournalEntry entry;
    entry.Kind = TJournalEntryKind::Destination;
    entry.Path = path;
    return entry;
}

}  // namespace

void JournalDestination(const std::string& path) {
    // A repeat is skipped only when a journal is open and its last destination is already Path;
    // with no journal open, the entry is always appended.
    if (JournalOpen() && JournalledDestination() == path) return;
    AppendJournalEntry(DestinationEntry(path));
}

// The single level is also the destination.
void JournalNewFolder(const std::string& path) { JournalNewFolders({path}, path); }

void JournalNewFolders(const std::vector<std::string>& levels, const std::string& destination) {
    // A Destination entry leads the batch, so the folder entries after it lie in a place the
    // journal's reader obeys; all go out in one append.
    std::vector<TJournalEntry> entries(1, DestinationEntry(destination));
    for (const std::string& level : levels) {
        entries.emplace_back();
        entries.back().Kind = TJournalEntryKind::FolderCreated;
        entries.back().Path = level;
    }
    AppendJournalEntries(entries, TJournalRun::Installation);
}

void JournalNewKey(HKEY root, const std::string& key) {
    TJournalEntry entry;
    entry.Kind = TJournalEntryKind::KeyCreated;
    entry.Root = RootNumber(root);
    entry.Path = key;
    AppendJournalEntry(entry);
}

namespace {

// The entry for writing Path, its earlier bytes kept aside; false when there is nothing to journal:
// Path is journalled already (the first change holds the bytes from before the run), or a folder
// stands there (nothing can be written, and nothing must be deleted afterwards).
bool FileWriteEntry(const std::string& path, TWriteKind kind, const std::vector<TJournalEntry>& pending,
                    TJournalEntry& entry) {
    // Checked against the journal and against this batch's pending entries, so a path listed twice
    // in one JournalFileWrites call still gets a single entry holding the bytes from before the
    // run.
    if (FindFile(JournalEntries(), path) || FindFile(pending, path)) return false;
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    entry.Kind = TJournalEntryKind::FileWritten;
    entry.Path = path;
    entry.Number = uint32_t(kind);
    // Only an existing file gets a kept copy (KeepJournalCopy also fills Size) and its attributes
    // in Flags; a path that does not exist yet gets neither.
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        entry.Copy = KeepJournalCopy(path, entry.Size);
        entry.Flags = attributes;
    }
    return true;
}

}  // namespace

void JournalFileWrite(const std::string& path, TWriteKind kind) {
    TJournalEntry entry;
    // No pending batch here: only the journal itself is consulted.
    if (FileWriteEntry(path, kind, {}, entry)) AppendJournalEntry(entry);
}

void JournalFileWrites(const std::vector<std::string>& paths, TWriteKind kind) {
    std::vector<TJournalEntry> entries;
    for (const std::string& path : paths) {
        TJournalEntry entry;
        if (FileWriteEntry(path, kind, entries, entry)) entries.push_back(std::move(entry));
    }
    // Called even when every path was skipped, with an empty vector.
    AppendJournalEntries(entries, TJournalRun::Installation);
}

void JournalRegistryValue(HKEY root, const std::string& key, const std::string& name, const TJournalValue& value) {
    TJournalEntry entry;
    entry.Kind = TJournalEntryKind::ValueSet;
    entry.Root = RootNumber(root);
    entry.Path = key;
    entry.Name = name;
    // Unlike files, values are not deduplicated: a second call for the same value records the
    // first call's value as Old. Taking back newest first still ends at the earliest contents.
    entry.Old = ReadValue(root, key, name, entry.KeyExisted);
    entry.New = value;
    AppendJournalEntry(entry);
}

std::vector<std::string> InstalledProductFiles() {
    std::vector<std::string> files;
    // A place that was tried and could not take the file (a help folder that does not exist) is
    // journalled too; only what is there was written.
    for (const TJournalEntry& entry : JournalEntries())
        if (entry.Kind == TJournalEntryKind::FileWritten && entry.Number == uint32_t(TWriteKind::ProductFile) &&
            FileExists(entry.Path))
            files.push_back(entry.Path);
    return files;
}

std::string InstalledShortcut() {
    // The first shortcut journalled; empty when none was.
    for (const TJournalEntry& entry : JournalEntries())
        if (entry.Kind == TJournalEntryKind::FileWritten && entry.Number == uint32_t(TWriteKind::Shortcut))
            return entry.Path;
    return {};
}

std::string RollBackInstallation() noexcept {
    if (!JournalOpen()) return {};
    // Past the commit point nothing is taken back: the journal says so itself.
    if (JournalCommitted(JournalEntries())) {
        AbandonJournal();
        return {};
    }
    // A non-empty result names what could not be put back; the journal is then abandoned instead
    // of closed, so the next start can try again.
    std::string left = TakeBackJournal(JournalEntries());
    if (left.empty())
        CloseJournal();
    else
        AbandonJournal();
    return left;
}

void CommitInstallation() {
    TJournalEntry entry;
    entry.Kind = TJournalEntryKind::Committed;
    AppendJournalEntry(entry);
}

void FinishInstallation() {
    bool stopped = false;
    // The entries are copied before FinishJournal runs, and the read-back below walks that copy.
    const std::vector<TJournalEntry> entries = JournalEntries();
    FinishJournal(entries, stopped);
    // Read back: a value the registry did not take must not be called written.
    for (const TJournalEntry& entry : entries) {
        if (entry.Kind != TJournalEntryKind::ValueSet) continue;
        // Mirrors RootNumber: anything not local-machine is the current user.
        const HKEY root = entry.Root == JournalRootLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        bool keyExisted = false;
        const TJournalValue now = ReadValue(root, entry.Path, entry.Name, keyExisted);
        // Existence, type and raw bytes must all equal what was journalled as New. When this
        // raises, CloseJournal below is never reached.
        if (now.Exists != entry.New.Exists || now.Type != entry.New.Type || now.Data != entry.New.Data)
            throw ERegistryException("Failed to set data for '" + entry.Name + "'");
    }
    // The hook is optional and is called only when set.
    if (JournalStepHook) JournalStepHook("Finished");
    CloseJournal();
}
