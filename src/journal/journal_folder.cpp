#include "journal/journal_folder.h"

#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <string>

#include "rtl/bin_file.h"
#include "rtl/win_handles.h"

namespace {

std::string Product;
std::string FolderPath;
std::string FolderNote;
// The folder, held open without sharing its deletion while this process runs.
UniqueFileHandle FolderHandle;

constexpr const char* LockName = "Run.lock";

// SYSTEM and Administrators, full control, inherited by everything made in it; nothing from above.
constexpr const char* FolderSecurity = "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
constexpr const char* FolderSecurityWithoutOwner = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// The rights that would let a holder put something into the folder or change what is in it.
constexpr DWORD WriteRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_WRITE_EA | FILE_DELETE_CHILD |
                              FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL |
                              MAXIMUM_ALLOWED;

struct LocalMemoryTraits {
    using Value = HLOCAL;
    static Value Null() { return nullptr; }
    static void Close(Value memory) { ::LocalFree(memory); }
};
using UniqueLocalMemory = UniqueResource<LocalMemoryTraits>;

std::string SidText(PSID sid) {
    char* text = nullptr;
    if (!sid || !::ConvertSidToStringSidA(sid, &text)) return "?";
    const UniqueLocalMemory owner(text);
    return text;
}

// Who this process is: its user and the default owner of what it makes (Administrators for an
// elevated administrator on Windows; under Wine the user itself).
struct TSelf {
    std::string User, Owner;
};

std::string TokenSid(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    DWORD size = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &size);
    std::string buffer(size, '\0');
    if (size == 0 || !::GetTokenInformation(token, kind, &buffer[0], size, &size)) return {};
    return SidText(kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(&buffer[0])->User.Sid
                                     : reinterpret_cast<TOKEN_OWNER*>(&buffer[0])->Owner);
}

TSelf Self() {
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
    const UniqueHandle token(raw);
    return {TokenSid(token.Get(), TokenUser), TokenSid(token.Get(), TokenOwner)};
}

bool Trusted(PSID sid, const TSelf& self) {
    if (::IsWellKnownSid(sid, WinLocalSystemSid) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
        ::IsWellKnownSid(sid, WinCreatorOwnerSid))
        return true;
    const std::string text = SidText(sid);
    return (!self.User.empty() && text == self.User) || (!self.Owner.empty() && text == self.Owner);
}

// Why the folder open in Folder is not the administrators' alone, or empty when it is.
std::string Untrusted(HANDLE folder) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(folder, &info))
        return "cannot be examined (" + ErrorReason(::GetLastError()) + ")";
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return "is a file, not a folder";
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return "is a link to another place";
    PSID ownerSid = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR raw = nullptr;
    const DWORD error =
        ::GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &ownerSid,
                          nullptr, &dacl, nullptr, &raw);
    if (error != ERROR_SUCCESS) return "has rights that cannot be read (" + ErrorReason(error) + ")";
    const UniqueLocalMemory descriptor(raw);
    const TSelf self = Self();
    if (!ownerSid || !Trusted(ownerSid, self)) return "is owned by " + SidText(ownerSid) + ", not by administrators";
    if (!dacl) return "lets everybody write in it (it has no access list)";
    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        void* raw_ace = nullptr;
        if (!::GetAce(dacl, index, &raw_ace)) return "has an access list that cannot be read";
        const auto* header = static_cast<ACE_HEADER*>(raw_ace);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            // A denial takes nothing from the administrators; any other kind of grant is not ours.
            if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
            return "has an access list entry of a kind Setup does not make";
        }
        const auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw_ace);
        const PSID sid = const_cast<DWORD*>(&ace->SidStart);
        if ((ace->Mask & WriteRights) && !Trusted(sid, self)) return "lets " + SidText(sid) + " write in it";
    }
    return {};
}

// The folder at Path opened as itself (a link is not followed), for examining and holding.
UniqueFileHandle OpenFolder(const std::string& path) {
    return UniqueFileHandle(::CreateFileA(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool MakeFolder(const std::string& path) {
    for (const char* text : {FolderSecurity, FolderSecurityWithoutOwner}) {
        PSECURITY_DESCRIPTOR raw = nullptr;
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(text, SDDL_REVISION_1, &raw, nullptr)) continue;
        const UniqueLocalMemory descriptor(raw);
        SECURITY_ATTRIBUTES attributes{sizeof attributes, raw, FALSE};
        if (::CreateDirectoryA(path.c_str(), &attributes)) return true;
        // Only an owner this process may not give is worth a second try, without it.
        if (::GetLastError() != ERROR_INVALID_OWNER) return false;
    }
    return false;
}

// Moves what stands at Path out of the way by its name, or removes it when that is a link: a
// link is removed as itself (the link alone goes, never what it leads to), since a rename may
// follow it (Wine's does, and moves the folder it leads to). The new place ("" for a removed
// link), or false when neither worked.
bool MoveAside(const std::string& path, std::string& aside) {
    aside.clear();
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ::RemoveDirectoryA(path.c_str()) || ::DeleteFileA(path.c_str())
                                                       : ::DeleteFileA(path.c_str()) != FALSE;
    for (int number = 1; number < 100; ++number) {
        aside = path + " (untrusted " + std::to_string(number) + ")";
        if (::GetFileAttributesA(aside.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
        return ::MoveFileExA(path.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
    }
    return false;
}

}  // namespace

std::string ErrorReason(DWORD error) {
    switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return "in use by another program";
    case ERROR_ACCESS_DENIED:
        return "in use by another program or write-protected";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "the disk is full";
    default:
        return "error " + std::to_string(error);
    }
}

void UseJournalOf(const std::string& product) {
    Product = product;
    // Asked once: the shell's answer costs about a millisecond under Wine.
    char common[MAX_PATH + 1] = {};
    if (FAILED(::SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common)) || !common[0])
        ::GetWindowsDirectoryA(common, sizeof common);
    std::string name = product + " Setup";
    for (char& c : name)
        if (c == '\\' || c == '/' || c == ':') c = '_';
    FolderPath = JoinPath(common, name);
}

const std::string& JournalProduct() { return Product; }

std::string JournalFolder() { return FolderPath; }

const std::string& JournalFolderNote() { return FolderNote; }

bool SecureJournalFolder(std::string& problem) noexcept {
    if (FolderHandle) return true;
    try {
        std::string why;
        for (int attempt = 0; attempt < 5; ++attempt) {
            const DWORD attributes = ::GetFileAttributesA(FolderPath.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES) {
                if (!MakeFolder(FolderPath) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
                    problem = "The folder " + FolderPath + " cannot be made (" + ErrorReason(::GetLastError()) + ").";
                    return false;
                }
            }
            UniqueFileHandle folder = OpenFolder(FolderPath);
            // Removed by a run that just ended (it removes the folder when empty): make it again.
            if (!folder && (::GetLastError() == ERROR_FILE_NOT_FOUND || ::GetLastError() == ERROR_PATH_NOT_FOUND) &&
                ::GetFileAttributesA(FolderPath.c_str()) == INVALID_FILE_ATTRIBUTES)
                continue;
            why = folder ? Untrusted(folder.Get()) : "cannot be opened (" + ErrorReason(::GetLastError()) + ")";
            // The name's own attributes too: a link must not pass for the folder it leads to.
            const DWORD now = ::GetFileAttributesA(FolderPath.c_str());
            if (why.empty() && now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_REPARSE_POINT))
                why = "is a link to another place";
            if (why.empty()) {
                FolderHandle = std::move(folder);
                return true;
            }
            folder.Reset();
            std::string aside;
            if (!MoveAside(FolderPath, aside)) {
                const DWORD error = ::GetLastError();
                const DWORD now = ::GetFileAttributesA(FolderPath.c_str());
                const bool link = now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_REPARSE_POINT);
                problem = "The folder " + FolderPath + " " + why + ", and " +
                          (link ? "the link cannot be removed (" : "it cannot be moved aside (") + ErrorReason(error) +
                          ").";
                return false;
            }
            FolderNote += (FolderNote.empty() ? "" : " ") + FolderPath + " " + why +
                          (aside.empty() ? "; the link was removed" : "; it was moved to " + aside) +
                          ", and nothing in it was read.";
        }
        problem = "The folder " + FolderPath + " " + why + " each time it is made again.";
    } catch (...) {
        problem = "The folder " + FolderPath + " cannot be examined (out of memory).";
    }
    return false;
}

bool TRunLock::Take(std::string& problem) noexcept {
    if (held_) return true;
    if (!SecureJournalFolder(problem)) return false;
    const std::string path = JoinPath(FolderPath, LockName);
    // Opened without sharing: a second open fails for as long as any handle to it is open.
    held_ = UniqueFileHandle(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (held_) return true;
    const DWORD error = ::GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)
        problem = "The lock " + path + " cannot be made (" + ErrorReason(error) + ").";
    return false;
}

void TRunLock::Release() noexcept {
    if (!held_) return;
    held_.Reset();
    FolderHandle.Reset();
    try {
        ::DeleteFileA(JoinPath(FolderPath, LockName).c_str());
        ::RemoveDirectoryA(FolderPath.c_str());
    } catch (...) {}
}

bool TRunLock::PassToChildren(bool pass) noexcept {
    return held_ && ::SetHandleInformation(held_.Get(), HANDLE_FLAG_INHERIT, pass ? HANDLE_FLAG_INHERIT : 0);
}

bool DeleteWhenWindowsRestarts(const std::string& path) noexcept {
    if (!::MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return false;
    HKEY raw = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_QUERY_VALUE,
                        &raw) == ERROR_SUCCESS) {
        const UniqueRegKey key(raw);
        ::RegFlushKey(key.Get());
    }
    return true;
}
