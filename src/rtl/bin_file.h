// Binary files opened by name with an access and sharing mode, read and written in counted
// blocks. Every failure raises EInOutError with the system's error code and the file's path;
// a short block read raises IoReadBeyondEnd ("Read beyond end of file") and a short block write,
// or a write the system refuses for a full disk, IoDiskFull ("Disk full").
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "rtl/path_text.h"  // the text-only path helpers, used with every file name
#include "rtl/win_handles.h"

// Open modes: one access value plus one sharing value.
constexpr int FileModeRead = 0x00;
constexpr int FileModeWrite = 0x01;
constexpr int FileModeReadWrite = 0x02;
constexpr int FileShareCompat = 0x00;     // no sharing
constexpr int FileShareDenyWrite = 0x20;  // others may read
constexpr int FileShareDenyRead = 0x30;   // others may write
constexpr int FileShareDenyNone = 0x40;   // others may read and write

class TBinaryFile {
public:
    TBinaryFile() = default;
    TBinaryFile(TBinaryFile&&) noexcept = default;
    TBinaryFile& operator=(TBinaryFile&&) noexcept = default;

    // Opens an existing file without truncating it.
    void Reset(const std::string& path, int mode);
    // Creates the file, or truncates it to 0 when it exists.
    void Rewrite(const std::string& path, int mode);
    // As Reset and Rewrite, but a failure is returned (the system's error code) instead of raised.
    DWORD TryReset(const std::string& path, int mode) noexcept;
    DWORD TryRewrite(const std::string& path, int mode) noexcept;

    // Reads up to Count bytes; returns the number delivered (0 at the end of the file).
    size_t BlockRead(void* buffer, size_t count);
    // Reads exactly Count bytes.
    void BlockReadExact(void* buffer, size_t count);
    // Writes all Count bytes.
    void BlockWrite(const void* buffer, size_t count);

    void Seek(int64_t position);
    int64_t FilePos() const;
    int64_t FileSize() const;
    bool Eof() const { return FilePos() >= FileSize(); }
    // Sets the end of the file at the current position.
    void Truncate();
    // Writes what the system still holds of the file to the disk.
    void Flush();
    void Close();

    bool IsOpen() const noexcept { return handle_.Valid(); }
    HANDLE Handle() const noexcept { return handle_.Get(); }
    // The path the file was last opened (or tried) by.
    const std::string& Path() const noexcept { return path_; }

private:
    DWORD Open(const std::string& path, int mode, DWORD disposition) noexcept;
    void RequireOpen() const;
    [[noreturn]] void RaiseError(int code) const;
    [[noreturn]] void RaiseLastError() const;

    UniqueFileHandle handle_;
    std::string path_;
};

// Raises EInOutError for the calling thread's last system error.
[[noreturn]] void RaiseLastIoError();
// Raises EInOutError for a failure with Code on the file Path (the report names the file).
[[noreturn]] void RaiseFileError(int code, const std::string& path);

bool FileExists(const std::string& path);
// Whether Path names an existing folder (a plain look at its attributes).
bool IsFolder(const std::string& path);
// Path made full (relative to the current folder) and, as far as it exists, long (no 8.3 names),
// so that two spellings of one place compare equal without regard to case.
std::string FullLongPath(const std::string& path);
// Whether two paths are the same text as the file system compares names: of the same length and
// equal but for the case of letters. Plain ASCII is compared here; other text by the system.
bool SamePathText(const std::string& a, const std::string& b);
// Whether the two paths name the same place: compared as FullLongPath, so
// "C:\PROGRA~1\Glyphwork\glyphwork.exe" matches "C:\Program Files\Glyphwork\Glyphwork.Exe".
bool SamePath(const std::string& a, const std::string& b);
// Whether Path lies in Folder or below it (Folder itself counts); both compared as FullLongPath.
bool PathLiesIn(const std::string& path, const std::string& folder);
// Whether both paths name the same existing file, however they are spelt (a short name, another
// case, a hard link): the file system's own identity of the two is compared.
bool SameExistingFile(const std::string& a, const std::string& b);
// The full path of the running program's file; empty in the unlikely case it is too long to have.
std::string ModuleFileName();
