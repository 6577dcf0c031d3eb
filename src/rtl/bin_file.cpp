/*
 * Opens, reads, writes and positions binary files through system handles, and compares paths and
 * files. Each TBinaryFile failure goes through RaiseFileError, so the error names the system code
 * and the file's path. Open is the one place that acquires a handle and records the path, and
 * Reset, Rewrite and their Try forms all go through it. The path helpers first make a path full
 * and long, then compare the text case-insensitively.
 */
#include "rtl/bin_file.h"

#include <algorithm>

#include "rtl/exception.h"

namespace {

// 1 GiB, which fits in a DWORD, so each ReadFile or WriteFile call moves at most this much.
constexpr size_t MaxPiece = 1u << 30;

// The low two bits select access. A value of 3 is not a known mode and falls back to read only, as
// 0 does.
DWORD AccessFor(int mode) {
    switch (mode & 0x03) {
    case FileModeWrite:
        return GENERIC_WRITE;
    case FileModeReadWrite:
        return GENERIC_READ | GENERIC_WRITE;
    default:
        return GENERIC_READ;
    }
}

// The sharing value sits in bits 4..7. FileShareCompat (0x00), and any value that is not listed,
// such as 0x10, shares nothing.
DWORD SharingFor(int mode) {
    switch (mode & 0xF0) {
    case FileShareDenyWrite:
        return FILE_SHARE_READ;
    case FileShareDenyRead:
        return FILE_SHARE_WRITE;
    case FileShareDenyNone:
        return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default:
        return 0;
    }
}

}  // namespace

void RaiseLastIoError() { throw EInOutError(static_cast<int>(::GetLastError())); }

// Not inlined, so the return address recorded is the point in the caller that raised the error.
__attribute__((noinline)) void RaiseFileError(int code, const std::string& path) {
    throw EInOutError(code, path, __builtin_return_address(0));
}

void TBinaryFile::RaiseError(int code) const { RaiseFileError(code, path_); }

void TBinaryFile::RaiseLastError() const { RaiseFileError(static_cast<int>(::GetLastError()), path_); }

DWORD TBinaryFile::Open(const std::string& path, int mode, DWORD disposition) noexcept {
    // Any earlier handle is given up first, so a failed open leaves the object not open.
    handle_.Reset();
    try {
        // Recorded before the open, so Path() names the file even when opening fails. Copying may
        // throw bad_alloc, which this noexcept function turns into an error code.
        path_ = path;
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    HANDLE h = ::CreateFileA(path.c_str(), AccessFor(mode), SharingFor(mode), nullptr, disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return ::GetLastError();
    handle_.Reset(h);
    return ERROR_SUCCESS;
}

DWORD TBinaryFile::TryReset(const std::string& path, int mode) noexcept { return Open(path, mode, OPEN_EXISTING); }

DWORD TBinaryFile::TryRewrite(const std::string& path, int mode) noexcept {
    // A new file is always opened for reading and writing, whatever the access asked for.
    return Open(path, (mode & ~0x03) | FileModeReadWrite, CREATE_ALWAYS);
}

void TBinaryFile::Reset(const std::string& path, int mode) {
    if (DWORD error = TryReset(path, mode)) RaiseFileError(static_cast<int>(error), path);
}

void TBinaryFile::Rewrite(const std::string& path, int mode) {
    if (DWORD error = TryRewrite(path, mode)) RaiseFileError(static_cast<int>(error), path);
}

void TBinaryFile::RequireOpen() const {
    if (!handle_.Valid()) RaiseError(IoFileNotOpen);
}

size_t TBinaryFile::BlockRead(void* buffer, size_t count) {
    RequireOpen();
    // One system call moves at most 4 GiB; larger counts go in pieces.
    auto* at = static_cast<uint8_t*>(buffer);
    // A count of 0 makes no call and returns 0.
    size_t done = 0;
    while (done < count) {
        DWORD piece = static_cast<DWORD>(std::min<size_t>(count - done, MaxPiece));
        DWORD got = 0;
        if (!::ReadFile(handle_.Get(), at + done, piece, &got, nullptr)) RaiseLastError();
        done += got;
        // Fewer bytes than asked, with no failure, means the end of the file. The bytes read so
        // far are still returned.
        if (got < piece) break;  // end of file
    }
    return done;
}

void TBinaryFile::BlockReadExact(void* buffer, size_t count) {
    if (BlockRead(buffer, count) != count) RaiseError(IoReadBeyondEnd);
}

void TBinaryFile::BlockWrite(const void* buffer, size_t count) {
    RequireOpen();
    const auto* at = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        DWORD piece = static_cast<DWORD>(std::min<size_t>(count - done, MaxPiece));
        DWORD written = 0;
        if (!::WriteFile(handle_.Get(), at + done, piece, &written, nullptr)) RaiseLastError();
        // A write that succeeds but stores fewer bytes than asked is reported as a full disk.
        if (written != piece) RaiseError(IoDiskFull);
        done += written;
    }
}

void TBinaryFile::Seek(int64_t position) {
    RequireOpen();
    LARGE_INTEGER to;
    to.QuadPart = position;
    if (position < 0) {
        // SetFilePointerEx would report this too; say it the same way on every system.
        RaiseError(ERROR_NEGATIVE_SEEK);
    }
    if (!::SetFilePointerEx(handle_.Get(), to, nullptr, FILE_BEGIN)) RaiseLastError();
}

int64_t TBinaryFile::FilePos() const {
    RequireOpen();
    LARGE_INTEGER zero{}, now{};
    // Moving by zero from the current position returns that position without changing it. Eof
    // depends on this.
    if (!::SetFilePointerEx(handle_.Get(), zero, &now, FILE_CURRENT)) RaiseLastError();
    return now.QuadPart;
}

int64_t TBinaryFile::FileSize() const {
    RequireOpen();
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle_.Get(), &size)) RaiseLastError();
    return size.QuadPart;
}

void TBinaryFile::Truncate() {
    RequireOpen();
    if (!::SetEndOfFile(handle_.Get())) RaiseLastError();
}

void TBinaryFile::Flush() {
    RequireOpen();
    if (!::FlushFileBuffers(handle_.Get())) RaiseLastError();
}

void TBinaryFile::Close() {
    RequireOpen();
    // The handle is taken out before closing, so the object counts as closed even when CloseHandle
    // fails and raises.
    HANDLE h = handle_.Release();
    if (!::CloseHandle(h)) RaiseLastError();
}

bool FileExists(const std::string& path) {
    DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ModuleFileName() {
    char name[MAX_PATH * 2] = {};
    // A cut name makes the length equal the buffer size.
    const DWORD length = ::GetModuleFileNameA(nullptr, name, sizeof name);
    // A name that filled the buffer was cut: no part of it names the program.
    return length < sizeof name ? std::string(name, length) : std::string();
}

namespace {

std::string FullPath(const std::string& path) {
    char full[MAX_PATH * 2] = {};
    const DWORD n = ::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    // If the call fails (0) or the result does not fit, the path is returned as given.
    return (n > 0 && n < sizeof full) ? std::string(full, n) : path;
}

// The long form of Path, which must exist; empty when it cannot be had.
std::string LongPath(const std::string& path) {
    char longer[MAX_PATH * 2] = {};
    const DWORD n = ::GetLongPathNameA(path.c_str(), longer, sizeof longer);
    return (n > 0 && n < sizeof longer) ? std::string(longer, n) : std::string();
}

UniqueFileHandle OpenForIdentity(const std::string& path) {
    // No access asked for, every sharing allowed: even a file that is held open can be looked at.
    return UniqueFileHandle(::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace

bool SamePathText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // Most paths are plain ASCII, which needs no call into the system (a few microseconds each
    // under emulation, and a run compares its paths by the thousand).
    for (size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // On any non-ASCII byte, the whole of both strings is compared by the system instead.
        if (x >= 0x80 || y >= 0x80) return ::lstrcmpiA(a.c_str(), b.c_str()) == 0;
        // Bytes that differ match only as the two cases of one letter. For example, 'A' (0x41) |
        // 0x20 is 'a', which matches. '@' (0x40) | 0x20 gives '`' (0x60), which is not a letter,
        // so "@" and "`" differ.
        if (x != y && ((x | 0x20) != (y | 0x20) || (x | 0x20) < 'a' || (x | 0x20) > 'z')) return false;
    }
    return true;
}

std::string FullLongPath(const std::string& path) {
    const std::string full = WithoutTrailingBackslash(FullPath(path));
    // The part that exists gets its long names; what follows it is kept as written.
    std::string head = full, tail;
    // The loop drops the last component until the head exists. For example, with
    // "C:\Dir\New\f.txt" where only C:\Dir exists, the result is LongPath("C:\Dir") +
    // "\New\f.txt". It stops at a drive root ("C:\", three characters) or at a slash in the first
    // three characters.
    while (head.size() > 3) {
        const std::string longer = LongPath(head);
        if (!longer.empty()) return longer + tail;
        const size_t slash = head.find_last_of('\\');
        if (slash == std::string::npos || slash <= 2) break;
        tail.insert(0, head.substr(slash));
        head.erase(slash);
    }
    return full;
}

bool SamePath(const std::string& a, const std::string& b) { return SamePathText(FullLongPath(a), FullLongPath(b)); }

bool PathLiesIn(const std::string& path, const std::string& folder) {
    const std::string inner = FullLongPath(path);
    std::string outer = FullLongPath(folder);
    if (SamePathText(inner, outer)) return true;
    // The separator keeps "C:\App" from containing "C:\Apple". With outer "C:\App\" (7
    // characters), inner "C:\Apple\x" starts with "C:\Appl", which does not match.
    if (outer.empty() || outer.back() != '\\') outer += '\\';
    return inner.size() > outer.size() && SamePathText(inner.substr(0, outer.size()), outer);
}

bool SameExistingFile(const std::string& a, const std::string& b) {
    const UniqueFileHandle first = OpenForIdentity(a);
    const UniqueFileHandle second = OpenForIdentity(b);
    if (!first || !second) return false;
    BY_HANDLE_FILE_INFORMATION one{}, other{};
    if (!::GetFileInformationByHandle(first.Get(), &one) || !::GetFileInformationByHandle(second.Get(), &other))
        return false;
    // The volume serial number together with the file index identifies one file, so a short name,
    // another case or a hard link all compare equal. If either path cannot be opened, the result
    // is false.
    return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber && one.nFileIndexHigh == other.nFileIndexHigh &&
           one.nFileIndexLow == other.nFileIndexLow;
}
