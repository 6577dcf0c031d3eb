#include "journal/run_journal.h"

#include <shlobj.h>

#include <string>
#include <vector>

#include "catalog/install_record.h"
#include "rtl/bin_file.h"
#include "rtl/win_handles.h"

namespace {

constexpr const char* JournalName = "Journal.dat";

std::string FolderPath;
UniqueFileHandle Journal;
std::vector<TJournalEntry> Entries;

const char* StepName(const TJournalEntry& entry) {
    switch (entry.Kind) {
    case TJournalEntryKind::FileWritten:
        return entry.Number == uint32_t(TWrittenFile::ProductFile) ? "ProductFile"
               : entry.Number == uint32_t(TWrittenFile::Shortcut)  ? "Shortcut"
                                                                   : "Temporary";
    case TJournalEntryKind::FolderCreated:
        return "FolderCreated";
    case TJournalEntryKind::KeyCreated:
        return "KeyCreated";
    case TJournalEntryKind::ValueSet:
        return "ValueSet";
    case TJournalEntryKind::Committed:
        return "Committed";
    default:
        return "Removal";
    }
}

std::string JournalPath() { return JoinPath(JournalFolder(), JournalName); }

void WriteThrough(HANDLE file, const std::string& bytes, const std::string& path) {
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size() || !::FlushFileBuffers(file))
        RaiseFileError(static_cast<int>(::GetLastError() ? ::GetLastError() : ERROR_WRITE_FAULT), path);
}

void StartJournal(TJournalRun run) {
    const std::string folder = JournalFolder();
    ::CreateDirectoryA(folder.c_str(), nullptr);
    const std::string path = JournalPath();
    Journal = UniqueFileHandle(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!Journal) RaiseFileError(static_cast<int>(::GetLastError()), path);
    TJournalEntry begun;
    begun.Kind = TJournalEntryKind::Begun;
    begun.Flags = uint32_t(run);
    WriteThrough(Journal.Get(), std::string(JournalMagic, JournalMagicSize) + EncodeJournalEntry(begun), path);
    Entries.assign(1, begun);
}

HKEY RootKey(uint32_t root) { return root == JournalRootLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

bool KeyIsEmpty(HKEY key) {
    DWORD subkeys = 0, values = 0;
    return ::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                              nullptr, nullptr) == ERROR_SUCCESS &&
           subkeys == 0 && values == 0;
}

void DeleteKeyIfEmpty(uint32_t root, const std::string& path) noexcept {
    HKEY raw = nullptr;
    if (::RegOpenKeyExA(RootKey(root), path.c_str(), 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) return;
    UniqueRegKey key(raw);
    const bool empty = KeyIsEmpty(key.Get());
    key.Reset();
    if (empty) ::RegDeleteKeyA(RootKey(root), path.c_str());
}

// Gives the value Name of the key the contents Value (deleting it when Value does not exist).
void PutValue(uint32_t root, const std::string& path, const std::string& name, const TJournalValue& value) noexcept {
    HKEY raw = nullptr;
    if (!value.Exists) {
        if (::RegOpenKeyExA(RootKey(root), path.c_str(), 0, KEY_ALL_ACCESS, &raw) != ERROR_SUCCESS) return;
        UniqueRegKey key(raw);
        ::RegDeleteValueA(key.Get(), name.c_str());
        ::RegFlushKey(key.Get());
        return;
    }
    if (::RegCreateKeyExA(RootKey(root), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                          &raw, nullptr) != ERROR_SUCCESS)
        return;
    UniqueRegKey key(raw);
    ::RegSetValueExA(key.Get(), name.c_str(), 0, value.Type, reinterpret_cast<const BYTE*>(value.Data.data()),
                     static_cast<DWORD>(value.Data.size()));
    ::RegFlushKey(key.Get());
}

void CreateKey(uint32_t root, const std::string& path) noexcept {
    HKEY raw = nullptr;
    if (::RegCreateKeyExA(RootKey(root), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                          &raw, nullptr) != ERROR_SUCCESS)
        return;
    UniqueRegKey key(raw);
    ::RegFlushKey(key.Get());
}

void RemoveFolderIfEmpty(const std::string& path) noexcept {
    // A process's current folder cannot be removed, and the destination page made it current.
    char current[MAX_PATH + 1] = {};
    const DWORD n = ::GetCurrentDirectoryA(sizeof current, current);
    if (n > 0 && n < sizeof current && ::lstrcmpiA(current, path.c_str()) == 0)
        ::SetCurrentDirectoryA(ExtractFilePath(path).c_str());
    // Fails, as it should, when something is left in it.
    ::RemoveDirectoryA(path.c_str());
}

// Whether the two files hold the same bytes.
bool SameBytes(const std::string& a, const std::string& b) noexcept {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    UniqueFileHandle first(::CreateFileA(a.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
    UniqueFileHandle second(::CreateFileA(b.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!first || !second) return false;
    char left[8192], right[8192];
    for (;;) {
        DWORD gotLeft = 0, gotRight = 0;
        if (!::ReadFile(first.Get(), left, sizeof left, &gotLeft, nullptr) ||
            !::ReadFile(second.Get(), right, sizeof right, &gotRight, nullptr) || gotLeft != gotRight)
            return false;
        if (gotLeft == 0) return true;
        if (memcmp(left, right, gotLeft) != 0) return false;
    }
}

// Gives Path its earlier bytes back from the kept copy (or deletes it when the run created it).
// False when they cannot be put back and the file does not hold them already.
bool PutFileBack(const TJournalEntry& entry) noexcept {
    if (entry.Copy.empty()) {
        ::SetFileAttributesA(entry.Path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileA(entry.Path.c_str());
        return true;
    }
    const std::string copy = JoinPath(JournalFolder(), entry.Copy);
    // Without its copy the file has been put back already (the copy went with that move).
    if (::GetFileAttributesA(copy.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
    if (::MoveFileExA(copy.c_str(), entry.Path.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
        ::SetFileAttributesA(entry.Path.c_str(), entry.Flags);
        return true;
    }
    // A file that could not be replaced (write-protected, in use) was usually never written
    // either; only when it was does the copy have to stay.
    return SameBytes(copy, entry.Path);
}

bool Measure(const std::string& path, int64_t& size, uint32_t& crc, DWORD& error) noexcept {
    UniqueFileHandle file(::CreateFileA(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        error = ::GetLastError();
        return false;
    }
    TRecordMeasure measure;
    uint8_t buffer[16384];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) {
            error = ::GetLastError();
            return false;
        }
        if (got == 0) break;
        measure.Add(buffer, got);
    }
    size = measure.Size();
    crc = measure.Crc();
    return true;
}

TStepResult RemoveFile(const TJournalEntry& entry) noexcept {
    TStepResult result;
    if (::GetFileAttributesA(entry.Path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        result.Outcome = TStepOutcome::Absent;
        return result;
    }
    if (entry.Flags & RemoveIfUnchanged) {
        int64_t size = 0;
        uint32_t crc = 0;
        if (!Measure(entry.Path, size, crc, result.Error)) {
            result.Outcome = TStepOutcome::Failed;
            return result;
        }
        if (size != entry.Size || crc != entry.Crc) {
            result.Outcome = TStepOutcome::Kept;
            return result;
        }
    }
    // A virus scanner, or our own earlier copy, may hold the file for a moment after use.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (::DeleteFileA(entry.Path.c_str()) || ::GetFileAttributesA(entry.Path.c_str()) == INVALID_FILE_ATTRIBUTES)
            return result;
        result.Error = ::GetLastError();
        if (entry.Flags & MayMoveAside) break;
        ::Sleep(100);
    }
    if (entry.Flags & MayMoveAside) {
        // A running program's file cannot be deleted, but it can be renamed (no copy: that would
        // leave the running file where it is) and deleted when Windows restarts.
        for (const std::string& aside : {entry.Copy, entry.Name}) {
            if (aside.empty()) continue;
            if (::MoveFileExA(entry.Path.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                ::MoveFileExA(aside.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
                result.Outcome = TStepOutcome::MovedAside;
                result.Aside = aside;
                return result;
            }
            result.Error = ::GetLastError();
        }
    }
    result.Outcome = TStepOutcome::Failed;
    return result;
}

// Removes a value of the uninstall entry while the entry still names the installation being removed.
TStepResult RemoveValue(const TJournalEntry& entry) noexcept {
    TStepResult result;
    HKEY raw = nullptr;
    if (::RegOpenKeyExA(RootKey(entry.Root), entry.Path.c_str(), 0, KEY_ALL_ACCESS, &raw) != ERROR_SUCCESS) {
        result.Outcome = TStepOutcome::Absent;
        return result;
    }
    UniqueRegKey key(raw);
    char command[1024] = {};
    DWORD size = sizeof command - 1, type = 0;
    if (::RegQueryValueExA(key.Get(), "UnInstallString", nullptr, &type, reinterpret_cast<BYTE*>(command), &size) !=
            ERROR_SUCCESS ||
        ::lstrcmpiA(command, entry.Copy.c_str()) != 0) {
        result.Outcome = TStepOutcome::Skipped;
        return result;
    }
    const LONG error = ::RegDeleteValueA(key.Get(), entry.Name.c_str());
    if (error == ERROR_FILE_NOT_FOUND) result.Outcome = TStepOutcome::Absent;
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) {
        result.Outcome = TStepOutcome::Failed;
        result.Error = static_cast<DWORD>(error);
    }
    ::RegFlushKey(key.Get());
    return result;
}

// Deletes every file in the journal's folder, the journal last, and the folder.
void ClearJournalFolder() noexcept {
    const std::string folder = JournalFolder();
    WIN32_FIND_DATAA found;
    UniqueFindHandle search(::FindFirstFileA(JoinPath(folder, "*").c_str(), &found));
    if (search) {
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            if (::lstrcmpiA(found.cFileName, JournalName) == 0) continue;
            const std::string path = JoinPath(folder, found.cFileName);
            ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileA(path.c_str());
        } while (::FindNextFileA(search.Get(), &found));
    }
    search = UniqueFindHandle();
    ::DeleteFileA(JournalPath().c_str());
    ::RemoveDirectoryA(folder.c_str());
}

bool ReadJournal(std::string& bytes) noexcept {
    UniqueFileHandle file(::CreateFileA(JournalPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart > (int64_t(64) << 20)) return false;
    bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    return bytes.empty() ||
           (::ReadFile(file.Get(), &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size());
}

}  // namespace

TJournalStepHook JournalStepHook = nullptr;

void UseJournalOf(const std::string& product) {
    // Asked once: the shell's answer costs about a millisecond under Wine.
    char common[MAX_PATH + 1] = {};
    if (FAILED(::SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common)) || !common[0])
        ::GetWindowsDirectoryA(common, sizeof common);
    std::string name = product + " Setup";
    for (char& c : name)
        if (c == '\\' || c == '/' || c == ':') c = '_';
    FolderPath = JoinPath(common, name);
}

std::string JournalFolder() { return FolderPath; }

void AppendJournalEntries(const TJournalEntry* first, size_t count, TJournalRun run) {
    if (count == 0) return;
    if (!Journal) StartJournal(run);
    std::string bytes;
    for (size_t i = 0; i < count; ++i) bytes += EncodeJournalEntry(first[i]);
    WriteThrough(Journal.Get(), bytes, JournalPath());
    for (size_t i = 0; i < count; ++i) Entries.push_back(first[i]);
    if (JournalStepHook)
        for (size_t i = 0; i < count; ++i) JournalStepHook(StepName(first[i]));
}

std::string KeepJournalCopy(const std::string& path) {
    if (!Journal) StartJournal(TJournalRun::Installation);
    char name[MAX_PATH + 1] = {};
    if (!::GetTempFileNameA(JournalFolder().c_str(), "gws", 0, name))
        RaiseFileError(static_cast<int>(::GetLastError()), path);
    const std::string copy = name;
    auto fail = [&](DWORD error) {
        ::SetFileAttributesA(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileA(copy.c_str());
        RaiseFileError(static_cast<int>(error), path);
    };
    if (!::CopyFileA(path.c_str(), copy.c_str(), FALSE)) fail(::GetLastError());
    // The copy took the file's attributes; a read-only copy could not be deleted afterwards.
    ::SetFileAttributesA(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
    {
        UniqueFileHandle flushed(
            ::CreateFileA(copy.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!flushed || !::FlushFileBuffers(flushed.Get())) fail(::GetLastError());
    }
    return ExtractFileName(copy);
}

const std::vector<TJournalEntry>& JournalEntries() { return Entries; }
bool JournalOpen() { return Journal.Valid(); }

bool TakeBackJournal(const std::vector<TJournalEntry>& entries) noexcept {
    bool whole = true;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        switch (entry->Kind) {
        case TJournalEntryKind::FileWritten:
            whole = PutFileBack(*entry) && whole;
            break;
        case TJournalEntryKind::FolderCreated:
            RemoveFolderIfEmpty(entry->Path);
            break;
        case TJournalEntryKind::KeyCreated:
            DeleteKeyIfEmpty(entry->Root, entry->Path);
            break;
        case TJournalEntryKind::ValueSet:
            PutValue(entry->Root, entry->Path, entry->Name, entry->Old);
            if (!entry->KeyExisted) DeleteKeyIfEmpty(entry->Root, entry->Path);
            break;
        default:
            break;
        }
    }
    return whole;
}

std::vector<TStepResult> FinishJournal(const std::vector<TJournalEntry>& entries, bool& stopped) noexcept {
    std::vector<TStepResult> results;
    stopped = false;
    bool failed = false;
    for (size_t index = 0; index < entries.size() && !stopped; ++index) {
        const TJournalEntry& entry = entries[index];
        TStepResult result;
        switch (entry.Kind) {
        case TJournalEntryKind::ValueSet:
            PutValue(entry.Root, entry.Path, entry.Name, entry.New);
            break;
        case TJournalEntryKind::KeyCreated:
            // The complete run leaves the key; a crash may have kept it from reaching the disk.
            CreateKey(entry.Root, entry.Path);
            break;
        case TJournalEntryKind::FileRemoved:
            result = RemoveFile(entry);
            failed = failed || result.Outcome == TStepOutcome::Failed;
            break;
        case TJournalEntryKind::ValueRemoved:
            result = RemoveValue(entry);
            break;
        case TJournalEntryKind::KeyRemovedIfEmpty:
            DeleteKeyIfEmpty(entry.Root, entry.Path);
            break;
        case TJournalEntryKind::FolderRemovedIfEmpty:
            RemoveFolderIfEmpty(entry.Path);
            break;
        case TJournalEntryKind::StopIfBlocked:
            stopped = failed;
            break;
        default:
            continue;
        }
        result.Entry = index;
        results.push_back(result);
    }
    return results;
}

void CloseJournal() noexcept {
    Journal = UniqueFileHandle();
    ClearJournalFolder();
}

void AbandonJournal() noexcept { Journal = UniqueFileHandle(); }

TRecovery RecoverStoppedRun() noexcept {
    TRecovery recovery;
    const std::string folder = JournalFolder();
    if (::GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) return recovery;
    std::string bytes;
    const TJournalContents contents = ReadJournal(bytes) ? DecodeJournal(bytes) : TJournalContents();
    // A folder without a whole first entry holds at most a copy that no change relied on yet.
    recovery.Found = contents.Entries.size() > 1;
    recovery.Run = JournalRunOf(contents.Entries);
    if (JournalCommitted(contents.Entries)) {
        recovery.Forward = true;
        bool stopped = false;
        for (const TStepResult& step : FinishJournal(contents.Entries, stopped)) {
            if (step.Outcome != TStepOutcome::Failed) continue;
            recovery.Complete = false;
            recovery.Problem = contents.Entries[step.Entry].Path;
            break;
        }
    } else if (!TakeBackJournal(contents.Entries)) {
        recovery.Complete = false;
        for (const TJournalEntry& entry : contents.Entries)
            if (entry.Kind == TJournalEntryKind::FileWritten && !entry.Copy.empty() &&
                ::GetFileAttributesA(JoinPath(folder, entry.Copy).c_str()) != INVALID_FILE_ATTRIBUTES)
                recovery.Problem = entry.Path;
        // The earlier bytes stay kept until they can be put back.
        return recovery;
    }
    ClearJournalFolder();
    return recovery;
}

std::string RecoveryText(const TRecovery& recovery, const std::string& product) {
    if (!recovery.Found) return {};
    const bool removal = recovery.Run == TJournalRun::Removal;
    const std::string what = removal ? "A removal of " + product : "An installation of " + product;
    if (!recovery.Complete && !recovery.Forward)
        return what + " was interrupted, and its earlier file " + recovery.Problem +
               " cannot be put back now (it is in use). Close the program that uses it and start Setup again.";
    if (!recovery.Complete)
        return what + " was interrupted and has been finished, except for " + recovery.Problem +
               ", which is in use; it stays in place.";
    if (recovery.Forward && removal) return what + " was interrupted; it has been finished.";
    if (recovery.Forward) return what + " was interrupted after it was complete; it has been finished.";
    return what + " was interrupted; everything it had changed has been put back as it was before.";
}
