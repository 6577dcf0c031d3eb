#include "journal/run_journal.h"

#include <cstring>
#include <string>
#include <vector>

#include "journal/journal_files.h"
#include "records/install_record.h"
#include "rtl/bin_file.h"
#include "rtl/exception.h"
#include "rtl/win_handles.h"

namespace {

UniqueFileHandle Journal;
std::vector<TJournalEntry> Entries;
uint32_t Length = 0;    // the journal's acknowledged length
uint32_t Sequence = 0;  // its acknowledgement in force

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
    case TJournalEntryKind::Destination:
        return "Destination";
    default:
        return "Removal";
    }
}

[[noreturn]] void RaiseLastError(const std::string& path) {
    const DWORD error = ::GetLastError();
    RaiseFileError(static_cast<int>(error ? error : ERROR_WRITE_FAULT), path);
}

void WriteAt(HANDLE file, uint32_t offset, const std::string& bytes, const std::string& path) {
    LARGE_INTEGER at{};
    at.QuadPart = offset;
    DWORD written = 0;
    if (!::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ||
        !::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size() || !::FlushFileBuffers(file))
        RaiseLastError(path);
}

// The journal is made whole under another name (its header and first batch, flushed) and only
// then given its own: a journal under its own name always has both.
void StartJournal(const std::string& firstBatch) {
    std::string problem;
    if (!SecureJournalFolder(problem)) throw EInOutError(ERROR_ACCESS_DENIED, problem);
    const std::string path = JournalPath(), fresh = JournalStartPath();
    const std::string bytes = EncodeJournalStart(firstBatch);
    {
        UniqueFileHandle start(
            ::CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!start) RaiseLastError(fresh);
        WriteAt(start.Get(), 0, bytes, fresh);
    }
    // Never over a journal that is there: that one is a stopped run's, which the start of this
    // process has put right and removed, or it stays for a later start.
    if (!::MoveFileExA(fresh.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        ::DeleteFileA(fresh.c_str());
        RaiseFileError(static_cast<int>(error), path);
    }
    Journal = UniqueFileHandle(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!Journal) RaiseLastError(path);
    Length = static_cast<uint32_t>(bytes.size());
    Sequence = 1;
}

HKEY RootKey(uint32_t root) { return root == JournalRootLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

std::string RootName(uint32_t root) {
    return root == JournalRootLocalMachine ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\";
}

// Flushes the key above Path, which holds the deletion of Path's key.
void FlushParent(uint32_t root, const std::string& path) noexcept {
    const size_t slash = path.find_last_of('\\');
    HKEY raw = nullptr;
    if (slash == std::string::npos) {
        ::RegFlushKey(RootKey(root));
        return;
    }
    if (::RegOpenKeyExA(RootKey(root), path.substr(0, slash).c_str(), 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS)
        return;
    const UniqueRegKey parent(raw);
    ::RegFlushKey(parent.Get());
}

// Deletes the key when it holds nothing. False only when an empty key could not be deleted.
bool DeleteKeyIfEmpty(uint32_t root, const std::string& path, DWORD& error) noexcept {
    HKEY raw = nullptr;
    if (::RegOpenKeyExA(RootKey(root), path.c_str(), 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) return true;
    UniqueRegKey key(raw);
    DWORD subkeys = 0, values = 0;
    const bool empty = ::RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                          nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                       subkeys == 0 && values == 0;
    key.Reset();
    if (!empty) return true;
    const LONG result = ::RegDeleteKeyA(RootKey(root), path.c_str());
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) {
        error = static_cast<DWORD>(result);
        return false;
    }
    FlushParent(root, path);
    return true;
}

// Gives the value Name of the key the contents Value (deleting it when Value does not exist).
bool PutValue(uint32_t root, const std::string& path, const std::string& name, const TJournalValue& value,
              DWORD& error) noexcept {
    HKEY raw = nullptr;
    LONG result = ERROR_SUCCESS;
    if (!value.Exists) {
        result = ::RegOpenKeyExA(RootKey(root), path.c_str(), 0, KEY_SET_VALUE | KEY_QUERY_VALUE, &raw);
        if (result == ERROR_FILE_NOT_FOUND) return true;
        if (result == ERROR_SUCCESS) {
            const UniqueRegKey key(raw);
            result = ::RegDeleteValueA(key.Get(), name.c_str());
            if (result == ERROR_FILE_NOT_FOUND) result = ERROR_SUCCESS;
            ::RegFlushKey(key.Get());
        }
    } else {
        result = ::RegCreateKeyExA(RootKey(root), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &raw, nullptr);
        if (result == ERROR_SUCCESS) {
            const UniqueRegKey key(raw);
            result = ::RegSetValueExA(key.Get(), name.c_str(), 0, value.Type,
                                      reinterpret_cast<const BYTE*>(value.Data.data()),
                                      static_cast<DWORD>(value.Data.size()));
            ::RegFlushKey(key.Get());
        }
    }
    error = static_cast<DWORD>(result);
    return result == ERROR_SUCCESS;
}

bool CreateKey(uint32_t root, const std::string& path, DWORD& error) noexcept {
    HKEY raw = nullptr;
    const LONG result = ::RegCreateKeyExA(RootKey(root), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                          KEY_QUERY_VALUE, nullptr, &raw, nullptr);
    error = static_cast<DWORD>(result);
    if (result != ERROR_SUCCESS) return false;
    const UniqueRegKey key(raw);
    ::RegFlushKey(key.Get());
    return true;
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

bool Gone(const std::string& path) {
    return ::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
           (::GetLastError() == ERROR_FILE_NOT_FOUND || ::GetLastError() == ERROR_PATH_NOT_FOUND);
}

// Deletes a file this run created. A virus scanner, or the run's own file just closed, may hold
// it for a moment.
bool DeleteCreatedFile(const std::string& path, DWORD& error) noexcept {
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (Gone(path)) return true;
        ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (::DeleteFileA(path.c_str())) return true;
        error = ::GetLastError();
        ::Sleep(50);
    }
    return Gone(path);
}

// Gives Path its earlier bytes back from the kept copy, or deletes it when the run created it.
// The copy is written into the file, not moved there: the file keeps (or, made again, inherits
// from its folder) the security it has where it lies, never the journal folder's; and the copy
// stays, so that a take-back stopped half-way can be done again.
bool PutFileBack(const TJournalEntry& entry, DWORD& error) noexcept {
    if (entry.Copy.empty()) return DeleteCreatedFile(entry.Path, error);
    const std::string copy = JoinPath(JournalFolder(), entry.Copy);
    if (SameFileBytes(copy, entry.Path)) {
        ::SetFileAttributesA(entry.Path.c_str(), entry.Flags);
        return true;
    }
    ::SetFileAttributesA(entry.Path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!WriteFileFrom(copy, entry.Path, error)) return false;
    ::SetFileAttributesA(entry.Path.c_str(), entry.Flags);
    return true;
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

// The uninstaller's rule for a recorded file: one whose size or CRC-32 is no longer the recorded one
// was changed by the user since the installation, and is the user's to keep. False also when the
// file cannot be read (Result then says why).
bool ChangedByTheUser(const TJournalEntry& entry, TStepResult& result) noexcept {
    int64_t size = 0;
    uint32_t crc = 0;
    if (!Measure(entry.Path, size, crc, result.Error)) {
        result.Outcome = TStepOutcome::Failed;
        return false;
    }
    if (size == entry.Size && crc == entry.Crc) return false;
    result.Outcome = TStepOutcome::Kept;
    return true;
}

// Whether a program holds the file so that it could not be deleted now: a running program's file
// (its image is mapped and cannot be opened for writing), or one opened without sharing.
bool HeldByAProgram(const std::string& path, DWORD& error) noexcept {
    UniqueFileHandle file(
        ::CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) return false;
    error = ::GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// A removal that cannot finish does not start: the product's files that would be removed and that
// a program holds, each as a failed step; empty when all of them can go. Files after the first
// StopIfBlocked (shortcuts, the uninstaller's own file, the record) go only once these are gone.
std::vector<TStepResult> RemovalBlockers(const std::vector<TJournalEntry>& entries) noexcept {
    std::vector<TStepResult> blockers;
    for (size_t index = 0; index < entries.size(); ++index) {
        const TJournalEntry& entry = entries[index];
        if (entry.Kind == TJournalEntryKind::StopIfBlocked) break;
        if (entry.Kind != TJournalEntryKind::FileRemoved || !(entry.Flags & RemoveIfUnchanged) ||
            (entry.Flags & MayMoveAside) || ::GetFileAttributesA(entry.Path.c_str()) == INVALID_FILE_ATTRIBUTES)
            continue;
        TStepResult result;
        // A file the user changed stays in any case.
        if (ChangedByTheUser(entry, result)) continue;
        if (result.Outcome != TStepOutcome::Failed && !HeldByAProgram(entry.Path, result.Error)) continue;
        result.Outcome = TStepOutcome::Failed;
        result.Entry = index;
        blockers.push_back(result);
    }
    return blockers;
}

TStepResult RemoveFile(const TJournalEntry& entry) noexcept {
    TStepResult result;
    if (::GetFileAttributesA(entry.Path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        result.Outcome = TStepOutcome::Absent;
        return result;
    }
    if ((entry.Flags & RemoveIfUnchanged) &&
        (ChangedByTheUser(entry, result) || result.Outcome == TStepOutcome::Failed))
        return result;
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
                DeleteWhenWindowsRestarts(aside);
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

TStepResult Failure(DWORD error) {
    TStepResult result;
    result.Outcome = TStepOutcome::Failed;
    result.Error = error;
    return result;
}

}  // namespace

TJournalStepHook JournalStepHook = nullptr;

void AppendJournalEntries(const TJournalEntry* first, size_t count, TJournalRun run) {
    if (count == 0) return;
    std::string bytes;
    if (!Journal) {
        TJournalEntry begun;
        begun.Kind = TJournalEntryKind::Begun;
        begun.Flags = uint32_t(run);
        bytes = EncodeJournalEntry(begun);
        for (size_t i = 0; i < count; ++i) bytes += EncodeJournalEntry(first[i]);
        StartJournal(bytes);
        Entries.assign(1, begun);
    } else {
        for (size_t i = 0; i < count; ++i) bytes += EncodeJournalEntry(first[i]);
        const std::string path = JournalPath();
        // The batch on the disk, then its acknowledgement: a crash before the second flush leaves
        // a batch that the next start ignores, since nothing it announces has been done yet.
        WriteAt(Journal.Get(), Length, bytes, path);
        const uint32_t length = Length + static_cast<uint32_t>(bytes.size());
        WriteAt(Journal.Get(), static_cast<uint32_t>(JournalSlotOffset(Sequence + 1)),
                EncodeJournalSlot(Sequence + 1, length), path);
        Length = length;
        ++Sequence;
    }
    for (size_t i = 0; i < count; ++i) Entries.push_back(first[i]);
    if (JournalStepHook)
        for (size_t i = 0; i < count; ++i) JournalStepHook(StepName(first[i]));
}

std::string KeepJournalCopy(const std::string& path, int64_t& size) {
    if (!Journal) {
        // The journal exists before its first copy: a copy is never found without one.
        TJournalEntry begun;
        begun.Kind = TJournalEntryKind::Begun;
        begun.Flags = uint32_t(TJournalRun::Installation);
        StartJournal(EncodeJournalEntry(begun));
        Entries.assign(1, begun);
    }
    char name[MAX_PATH + 1] = {};
    if (!::GetTempFileNameA(JournalFolder().c_str(), "gws", 0, name)) RaiseLastError(JournalFolder());
    const std::string copy = name;
    DWORD error = 0;
    bool wrote = false;
    if (!WriteFileFrom(path, copy, error, &size, &wrote)) {
        ::DeleteFileA(copy.c_str());
        // A copy that could not be written (a full drive under the journal's folder) is named, not
        // the file it was to keep.
        RaiseFileError(static_cast<int>(error), wrote ? copy : path);
    }
    return ExtractFileName(copy);
}

const std::vector<TJournalEntry>& JournalEntries() { return Entries; }
bool JournalOpen() { return Journal.Valid(); }

std::string TakeBackJournal(const std::vector<TJournalEntry>& entries) noexcept {
    std::string left;
    auto note = [&](const std::string& what, DWORD error) {
        left += (left.empty() ? "" : ", ") + what + " (" + ErrorReason(error) + ")";
    };
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        DWORD error = 0;
        switch (entry->Kind) {
        case TJournalEntryKind::FileWritten:
            if (!PutFileBack(*entry, error)) note(entry->Path, error);
            break;
        case TJournalEntryKind::FolderCreated:
            RemoveFolderIfEmpty(entry->Path);
            break;
        case TJournalEntryKind::KeyCreated:
            if (!DeleteKeyIfEmpty(entry->Root, entry->Path, error)) note(RootName(entry->Root) + entry->Path, error);
            break;
        case TJournalEntryKind::ValueSet:
            if (!PutValue(entry->Root, entry->Path, entry->Name, entry->Old, error))
                note(RootName(entry->Root) + entry->Path + ", value " + entry->Name, error);
            else if (!entry->KeyExisted && !DeleteKeyIfEmpty(entry->Root, entry->Path, error))
                note(RootName(entry->Root) + entry->Path, error);
            break;
        default:
            break;
        }
    }
    return left;
}

std::vector<TStepResult> FinishJournal(const std::vector<TJournalEntry>& entries, bool& stopped) noexcept {
    std::vector<TStepResult> results = RemovalBlockers(entries);
    // Nothing removed: the installation stays whole and working, for another try.
    stopped = !results.empty();
    if (stopped) return results;
    bool failed = false;
    for (size_t index = 0; index < entries.size() && !stopped; ++index) {
        const TJournalEntry& entry = entries[index];
        TStepResult result;
        DWORD error = 0;
        switch (entry.Kind) {
        case TJournalEntryKind::ValueSet:
            if (!PutValue(entry.Root, entry.Path, entry.Name, entry.New, error)) result = Failure(error);
            break;
        case TJournalEntryKind::KeyCreated:
            // The complete run leaves the key; a crash may have kept it from reaching the disk.
            if (!CreateKey(entry.Root, entry.Path, error)) result = Failure(error);
            break;
        case TJournalEntryKind::FileRemoved:
            result = RemoveFile(entry);
            break;
        case TJournalEntryKind::ValueRemoved:
            result = RemoveValue(entry);
            break;
        case TJournalEntryKind::KeyRemovedIfEmpty:
            if (!DeleteKeyIfEmpty(entry.Root, entry.Path, error)) result = Failure(error);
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
        failed = failed || result.Outcome == TStepOutcome::Failed;
        result.Entry = index;
        results.push_back(result);
    }
    return results;
}

std::string StepText(const TJournalEntry& entry, const TStepResult& step) {
    const bool registry = entry.Kind == TJournalEntryKind::ValueSet || entry.Kind == TJournalEntryKind::ValueRemoved ||
                          entry.Kind == TJournalEntryKind::KeyCreated ||
                          entry.Kind == TJournalEntryKind::KeyRemovedIfEmpty;
    std::string what = registry ? RootName(entry.Root) + entry.Path : entry.Path;
    if (!entry.Name.empty() && registry) what += ", value " + entry.Name;
    return what + " (" + ErrorReason(step.Error) + ")";
}

void CloseJournal() noexcept {
    Journal = UniqueFileHandle();
    ClearJournalFiles();
}

void AbandonJournal() noexcept { Journal = UniqueFileHandle(); }
