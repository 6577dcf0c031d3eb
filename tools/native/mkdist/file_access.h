// Whole-file reads and writes for the tool. Failures raise Exception with the path and the
// reason, so every error message names the file it is about.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "checksums/sha256.h"

std::vector<uint8_t> ReadWholeFile(const std::string& Path);
void WriteWholeFile(const std::string& Path, const std::vector<uint8_t>& Bytes);
void WriteWholeFile(const std::string& Path, const uint8_t* Bytes, size_t Size);
// Size of a regular file; raises Exception when it is missing or not a regular file.
uint64_t RegularFileSize(const std::string& Path);
bool FileExists(const std::string& Path);
// Renames From to To, replacing a file at To, on every platform. On a failure returns false with
// the system's reason.
bool ReplaceFile(const std::string& From, const std::string& To, std::string& Reason);
// Whether Name has the form of a temporary file's name (".NAME.XXXXXX"): never a file of a
// distribution, though a killed run may have left one beside them.
bool IsTemporaryFileName(const std::string& Name);
// Removes what a killed run left in Folder: temporary files (see TTemporaryFile) of the Targets,
// the names the command is about to write there. Returns their paths. Other files are never
// touched, not even other hidden files.
std::vector<std::string> RemoveStaleTemporaries(const std::string& Folder, const std::vector<std::string>& Targets);
// Path of Name inside Folder.
std::string PathIn(const std::string& Folder, const std::string& Name);
// The last component of Path.
std::string BaseName(const std::string& Path);

// Size of the blocks the commands stream files in.
constexpr size_t StreamBlockSize = size_t(1) << 16;

// A file read from start to end in blocks. Raises Exception naming the path on a failure.
class TFileReader {
public:
    explicit TFileReader(const std::string& Path);
    ~TFileReader();
    TFileReader(const TFileReader&) = delete;
    TFileReader& operator=(const TFileReader&) = delete;
    // Up to Count bytes; 0 only at the end.
    size_t Read(uint8_t* Buffer, size_t Count);
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::FILE* file_;
};

// The CRC-32, the SHA-256 and the length of a whole file, read once in blocks.
struct TFileChecksums {
    uint64_t Size = 0;
    uint32_t Crc = 0;
    TSha256Digest Sha256{};
};
TFileChecksums FileChecksums(const std::string& Path);

// A new file under a name of its own in a folder, written in blocks and then either renamed into
// place (Commit) or removed (by the destructor). It is created exclusively, so nothing that stood
// at its name (a symbolic link) is followed; the rename replaces whatever stands at the target,
// a symbolic link included, and never writes through it.
class TTemporaryFile {
public:
    // Folder/.Name.XXXXXX
    TTemporaryFile(const std::string& Folder, const std::string& Name);
    ~TTemporaryFile();
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    void Write(const uint8_t* Bytes, size_t Count);
    // Flushes to the disk and closes; the file stays under its temporary name.
    void Close();
    // Closes if needed and renames the file to Target. Afterwards the destructor leaves it alone.
    void Commit(const std::string& Target);
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

// A folder this run creates (with the levels above it that are missing), removed again when the
// run fails and leaves it empty: a failed command leaves no trace. A folder that was there, or a
// link in its place, is never removed.
class TCreatedFolder {
public:
    explicit TCreatedFolder(std::string Path);
    ~TCreatedFolder();
    TCreatedFolder(const TCreatedFolder&) = delete;
    TCreatedFolder& operator=(const TCreatedFolder&) = delete;
    // The run succeeded: the folder stays.
    void Keep() { kept_ = true; }

private:
    std::string path_;
    bool created_ = false;
    bool kept_ = false;
};
