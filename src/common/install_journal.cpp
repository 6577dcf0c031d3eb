#include "common/install_journal.h"

#include <string>
#include <vector>

#include "rtl/bin_file.h"
#include "rtl/win_handles.h"

namespace {

struct TFileChange {
    std::string Path;
    TWriteKind Kind;
    std::string Copy;      // the earlier bytes; empty when the run created the file
    DWORD Attributes = 0;  // the earlier file's attributes (read-only, hidden, ...)
};

struct TValueChange {
    HKEY Root = nullptr;
    std::string Key;
    std::string Name;
    bool KeyExisted = false;
    bool ValueExisted = false;
    DWORD Type = 0;
    std::vector<BYTE> Data;
};

// A folder or a registry key this run created; taken back only when empty.
struct TCreation {
    bool IsFolder;
    HKEY Root = nullptr;
    std::string Path;
};

enum class TChangeKind { File, Value, Creation };

// In the order the changes were made; the way back walks them from the end.
struct TChange {
    TChangeKind Kind;
    size_t Index;
};

std::vector<TFileChange> FileChanges;
std::vector<TValueChange> ValueChanges;
std::vector<TCreation> Creations;
std::vector<TChange> Changes;

bool KeyIsEmpty(HKEY key) {
    DWORD subkeys = 0, values = 0;
    return ::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                              nullptr, nullptr) == ERROR_SUCCESS &&
           subkeys == 0 && values == 0;
}

bool SamePathText(const std::string& a, const std::string& b) { return ::lstrcmpiA(a.c_str(), b.c_str()) == 0; }

const TFileChange* FindFile(const std::string& path) {
    for (const TFileChange& change : FileChanges)
        if (SamePathText(change.Path, path)) return &change;
    return nullptr;
}

// A copy of the file at Path in its own folder (same drive, so putting it back is a rename).
std::string KeepCopy(const std::string& path) {
    std::string folder = ExtractFilePath(path);
    char name[MAX_PATH + 1] = {};
    if (!::GetTempFileNameA(folder.empty() ? "." : folder.c_str(), "gws", 0, name))
        RaiseFileError(static_cast<int>(::GetLastError()), path);
    const std::string copy = name;
    if (!::CopyFileA(path.c_str(), copy.c_str(), FALSE)) {
        const DWORD error = ::GetLastError();
        ::DeleteFileA(copy.c_str());
        RaiseFileError(static_cast<int>(error), path);
    }
    // The copy took the file's attributes; a read-only copy could not be deleted afterwards.
    ::SetFileAttributesA(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
    return copy;
}

void DeleteCopy(const std::string& copy) noexcept {
    ::SetFileAttributesA(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileA(copy.c_str());
}

void PutBack(const TFileChange& change) noexcept {
    if (change.Copy.empty()) {
        ::DeleteFileA(change.Path.c_str());
        return;
    }
    if (::MoveFileExA(change.Copy.c_str(), change.Path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
        ::SetFileAttributesA(change.Path.c_str(), change.Attributes);
    } else {
        // The file could not be replaced (write-protected, in use): then it was never written either.
        DeleteCopy(change.Copy);
    }
}

void PutBack(const TValueChange& change) noexcept {
    HKEY raw = nullptr;
    if (::RegOpenKeyExA(change.Root, change.Key.c_str(), 0, KEY_ALL_ACCESS, &raw) != ERROR_SUCCESS) return;
    UniqueRegKey key(raw);
    if (change.ValueExisted) {
        ::RegSetValueExA(key.Get(), change.Name.c_str(), 0, change.Type, change.Data.data(),
                         static_cast<DWORD>(change.Data.size()));
        return;
    }
    ::RegDeleteValueA(key.Get(), change.Name.c_str());
    if (change.KeyExisted) return;
    const bool empty = KeyIsEmpty(key.Get());
    key.Reset();
    if (empty) ::RegDeleteKeyA(change.Root, change.Key.c_str());
}

void PutBack(const TCreation& creation) noexcept {
    if (creation.IsFolder) {
        // A process's current folder cannot be removed, and the destination page made it current.
        const std::string parent = ExtractFilePath(creation.Path);
        char current[MAX_PATH + 1] = {};
        const DWORD n = ::GetCurrentDirectoryA(sizeof current, current);
        if (n > 0 && n < sizeof current && ::lstrcmpiA(current, creation.Path.c_str()) == 0)
            ::SetCurrentDirectoryA(parent.c_str());
        // Fails, as it should, when something is left in it.
        ::RemoveDirectoryA(creation.Path.c_str());
        return;
    }
    HKEY raw = nullptr;
    if (::RegOpenKeyExA(creation.Root, creation.Path.c_str(), 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) return;
    UniqueRegKey key(raw);
    const bool empty = KeyIsEmpty(key.Get());
    key.Reset();
    if (empty) ::RegDeleteKeyA(creation.Root, creation.Path.c_str());
}

}  // namespace

void JournalFolderCreated(const std::string& path) {
    Creations.push_back({true, nullptr, path});
    Changes.push_back({TChangeKind::Creation, Creations.size() - 1});
}

void JournalKeyCreated(HKEY root, const std::string& key) {
    Creations.push_back({false, root, key});
    Changes.push_back({TChangeKind::Creation, Creations.size() - 1});
}

void JournalFileWrite(const std::string& path, TWriteKind kind) {
    // The first change holds the bytes from before the run; later writes change nothing more.
    if (FindFile(path)) return;
    TFileChange change{path, kind, {}, 0};
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        change.Copy = KeepCopy(path);
        change.Attributes = attributes;
    } else if (attributes != INVALID_FILE_ATTRIBUTES) {
        // A folder stands there: nothing can be written, and nothing must be deleted afterwards.
        return;
    }
    FileChanges.push_back(std::move(change));
    Changes.push_back({TChangeKind::File, FileChanges.size() - 1});
}

void JournalRegistryValue(HKEY root, const std::string& key, const std::string& name) {
    TValueChange change;
    change.Root = root;
    change.Key = key;
    change.Name = name;
    HKEY raw = nullptr;
    if (::RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &raw) == ERROR_SUCCESS) {
        UniqueRegKey opened(raw);
        change.KeyExisted = true;
        DWORD size = 0;
        if (::RegQueryValueExA(opened.Get(), name.c_str(), nullptr, &change.Type, nullptr, &size) == ERROR_SUCCESS) {
            change.Data.resize(size);
            if (::RegQueryValueExA(opened.Get(), name.c_str(), nullptr, &change.Type, change.Data.data(), &size) ==
                ERROR_SUCCESS) {
                change.Data.resize(size);
                change.ValueExisted = true;
            }
        }
    }
    ValueChanges.push_back(std::move(change));
    Changes.push_back({TChangeKind::Value, ValueChanges.size() - 1});
}

std::vector<std::string> InstalledProductFiles() {
    std::vector<std::string> files;
    // A place that was tried and could not take the file (a help folder that does not exist) is
    // journalled too; only what is there was written.
    for (const TFileChange& change : FileChanges)
        if (change.Kind == TWriteKind::ProductFile && FileExists(change.Path)) files.push_back(change.Path);
    return files;
}

std::string InstalledShortcut() {
    for (const TFileChange& change : FileChanges)
        if (change.Kind == TWriteKind::Shortcut) return change.Path;
    return {};
}

void RollBackInstallation() noexcept {
    for (auto change = Changes.rbegin(); change != Changes.rend(); ++change) {
        switch (change->Kind) {
        case TChangeKind::File:
            PutBack(FileChanges[change->Index]);
            break;
        case TChangeKind::Value:
            PutBack(ValueChanges[change->Index]);
            break;
        case TChangeKind::Creation:
            PutBack(Creations[change->Index]);
            break;
        }
    }
    Changes.clear();
    FileChanges.clear();
    ValueChanges.clear();
    Creations.clear();
}

void CommitInstallation() noexcept {
    for (const TFileChange& change : FileChanges)
        if (!change.Copy.empty()) DeleteCopy(change.Copy);
    Changes.clear();
    FileChanges.clear();
    ValueChanges.clear();
    Creations.clear();
}
