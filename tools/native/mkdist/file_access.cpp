/*
 * Gives the tool its file operations, each raising Exception with the path before the reason.
 * Files are read whole (ReadWholeFile) or in blocks (TFileReader), and FileChecksums drives a
 * TFileReader to get size, CRC-32 and SHA-256 in one pass. New output goes through TTemporaryFile,
 * which is created exclusively beside its target, written, and flushed to disk. Commit then
 * renames it over the target; otherwise the destructor removes it. IsTemporaryFileName and
 * RemoveStaleTemporaries recognise the names such temporaries carry, and TCreatedFolder removes a
 * folder it made unless the run keeps it.
 */
#include "file_access.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "checksums/crc32.h"
#include "checksums/sha256.h"
#include "rtl/exception.h"

#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#endif

namespace fs = std::filesystem;

namespace {

struct TFileCloser {
    // Lets unique_ptr close the stream on every exit path, a raise included.
    void operator()(std::FILE* File) const { std::fclose(File); }
};
using TFileOwner = std::unique_ptr<std::FILE, TFileCloser>;

[[noreturn]] void RaiseFor(const std::string& Path, const std::string& What) { throw Exception(Path + ": " + What); }

// Reads errno, so it must run right after the failing call, before anything else can change errno.
std::string SystemReason() { return std::strerror(errno); }

#ifndef _WIN32
// For the tests of a killed run: MKDIST_TEST_KILL_AT=write:N or commit:N ends the process with
// SIGKILL, as a power cut or "kill -9" would, at the Nth block written to a temporary file or
// before the Nth rename into place. Deterministic points, so no test has to win a race.
void KillPoint(const char* Kind) {
    const char* const setting = std::getenv("MKDIST_TEST_KILL_AT");
    if (!setting) return;  // counts nothing then
    // There is one counter per kind for the whole process, and only calls of the named kind count.
    // With commit:3, the third Commit dies just before its rename.
    static unsigned long writes = 0, commits = 0;
    const size_t length = std::strlen(Kind);
    if (std::strncmp(setting, Kind, length) != 0 || setting[length] != ':') return;
    unsigned long& count = std::strcmp(Kind, "write") == 0 ? writes : commits;
    // A counter is at least 1 after the increment, so a count of 0 or one that is not a number
    // never fires.
    if (++count == std::strtoul(setting + length + 1, nullptr, 10)) std::raise(SIGKILL);
}
#else
void KillPoint(const char*) {}
#endif

// The bytes reach the disk before the file is renamed into place: otherwise a power cut soon
// after the rename can leave the new name with no data.
bool FlushToDisk(std::FILE* File) {
    // fflush only hands the C library's buffer to the system. fsync or _commit then asks the
    // system to write it to the device.
    if (std::fflush(File) != 0) return false;
#ifdef _WIN32
    return _commit(_fileno(File)) == 0;
#else
    return fsync(fileno(File)) == 0;
#endif
}

// Whether Name is ".TARGET.XXXXXX", the name TTemporaryFile gives a temporary of Target.
bool IsTemporaryName(const std::string& Name, const std::string& Target) {
    // The parts are "." + Target + "." + six characters, which is Target's length plus 8. So for
    // target "a.bin" the name ".a.bin.Ab12Cd" (13 characters) matches. The six characters
    // themselves are not checked here.
    return Name.size() == Target.size() + 8 && Name[0] == '.' && Name.compare(1, Target.size(), Target) == 0 &&
           Name[Target.size() + 1] == '.';
}

}  // namespace

bool IsTemporaryFileName(const std::string& Name) {
    // Accepts any name shaped ".X.YYYYYY" with six ASCII letters or digits at the end, whatever
    // the target. Nine characters is the shortest such name.
    if (Name.size() < 9 || Name[0] != '.' || Name[Name.size() - 7] != '.') return false;
    for (size_t i = Name.size() - 6; i < Name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(Name[i]))) return false;
    return true;
}

std::vector<std::string> RemoveStaleTemporaries(const std::string& Folder, const std::vector<std::string>& Targets) {
    std::vector<std::string> removed;
    std::error_code error;
    // Stops at the first listing error and returns what was removed up to then.
    for (fs::directory_iterator it(Folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] != '.' || !it->is_regular_file(error)) continue;
        for (const std::string& target : Targets) {
            std::error_code removing;
            // A path is reported only when the removal happened. A failed removal is passed over
            // without a word.
            if (IsTemporaryName(name, target) && fs::remove(it->path(), removing)) {
                removed.push_back(it->path().string());
                break;
            }
        }
    }
    return removed;
}

uint64_t RegularFileSize(const std::string& Path) {
    std::error_code error;
    const fs::file_status status = fs::status(Path, error);
    // A status error is reported as a missing file too.
    if (error || !fs::exists(status)) RaiseFor(Path, "no such file");
    if (!fs::is_regular_file(status)) RaiseFor(Path, "not a regular file");
    const uintmax_t size = fs::file_size(Path, error);
    if (error) RaiseFor(Path, "cannot read its size: " + error.message());
    return size;
}

bool FileExists(const std::string& Path) {
    std::error_code error;
    return fs::exists(Path, error);
}

std::vector<uint8_t> ReadWholeFile(const std::string& Path) {
    const uint64_t size = RegularFileSize(Path);
    errno = 0;
    TFileOwner file(std::fopen(Path.c_str(), "rb"));
    if (!file) RaiseFor(Path, "cannot open for reading: " + SystemReason());
    // The buffer takes the size measured above. Bytes added to the file afterwards are not read,
    // and fewer bytes raise.
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // fread is skipped for an empty file, whose vector may have no data pointer.
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (got != bytes.size()) {
        RaiseFor(Path, "read " + std::to_string(got) + " of " + std::to_string(size) + " bytes");
    }
    return bytes;
}

void WriteWholeFile(const std::string& Path, const uint8_t* Bytes, size_t Size) {
    errno = 0;
    // Writes in place, so a failure midway leaves a partial file at Path, unlike TTemporaryFile.
    TFileOwner file(std::fopen(Path.c_str(), "wb"));
    if (!file) RaiseFor(Path, "cannot create: " + SystemReason());
    if (Size != 0 && std::fwrite(Bytes, 1, Size, file.get()) != Size) {
        RaiseFor(Path, "write failed: " + SystemReason());
    }
    // release hands the stream over so the owner does not close it again. fclose's result catches
    // errors of the final flush.
    if (std::fclose(file.release()) != 0) RaiseFor(Path, "write failed: " + SystemReason());
}

void WriteWholeFile(const std::string& Path, const std::vector<uint8_t>& Bytes) {
    WriteWholeFile(Path, Bytes.data(), Bytes.size());
}

std::string PathIn(const std::string& Folder, const std::string& Name) { return (fs::path(Folder) / Name).string(); }

std::string BaseName(const std::string& Path) { return fs::path(Path).filename().string(); }

TFileReader::TFileReader(const std::string& Path) : path_(Path) {
    // Called only for its checks, so a missing path or a folder is reported in those words before
    // fopen.
    RegularFileSize(Path);
    errno = 0;
    file_ = std::fopen(Path.c_str(), "rb");
    if (!file_) RaiseFor(Path, "cannot open for reading: " + SystemReason());
}

TFileReader::~TFileReader() { std::fclose(file_); }

size_t TFileReader::Read(uint8_t* Buffer, size_t Count) {
    const size_t got = std::fread(Buffer, 1, Count, file_);
    // A short read is returned as it is. Only a read that got nothing with the error flag set
    // raises, so the bytes before an error are delivered and the error surfaces on the next call.
    if (got == 0 && std::ferror(file_)) RaiseFor(path_, "read failed: " + SystemReason());
    return got;
}

TFileChecksums FileChecksums(const std::string& Path) {
    TFileReader reader(Path);
    std::vector<uint8_t> block(StreamBlockSize);
    TFileChecksums result;
    TSha256 sha256;
    for (size_t got; (got = reader.Read(block.data(), block.size())) != 0;) {
        // The running value is passed back into Crc32 each time, so the blocks are chained rather
        // than checksummed apart.
        result.Crc = Crc32(block.data(), got, result.Crc);
        sha256.Update(block.data(), got);
        result.Size += got;
    }
    result.Sha256 = sha256.Finish();
    return result;
}

TTemporaryFile::TTemporaryFile(const std::string& Folder, const std::string& Name) {
    // mkstemp replaces the trailing XXXXXX in place, so pattern becomes the real path that
    // IsTemporaryName later recognises.
    std::string pattern = PathIn(Folder, "." + Name + ".XXXXXX");
    errno = 0;
    // Opened in binary mode on Windows too (the C library's mkstemp asks for it).
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) RaiseFor(pattern, "cannot create a temporary file: " + SystemReason());
    path_ = pattern;
#ifdef _WIN32
    file_ = _fdopen(descriptor, "wb");
#else
    file_ = fdopen(descriptor, "wb");
#endif
    // No destructor runs for a constructor that raises, so the descriptor is closed and the new
    // file removed here.
    if (!file_) {
#ifdef _WIN32
        _close(descriptor);
#else
        close(descriptor);
#endif
        std::remove(path_.c_str());
        RaiseFor(path_, "cannot write: " + SystemReason());
    }
}

TTemporaryFile::~TTemporaryFile() {
    if (file_) std::fclose(file_);
    // An uncommitted file is removed whether or not it was closed.
    if (!committed_) std::remove(path_.c_str());
}

void TTemporaryFile::Write(const uint8_t* Bytes, size_t Count) {
    KillPoint("write");
    if (Count != 0 && std::fwrite(Bytes, 1, Count, file_) != Count) RaiseFor(path_, "write failed: " + SystemReason());
}

void TTemporaryFile::Close() {
    if (!file_) return;
    // file_ is cleared first, so a raise below leaves nothing for the destructor to close a second
    // time.
    std::FILE* file = file_;
    file_ = nullptr;
    const bool flushed = FlushToDisk(file);
    // A failed flush and a failed close both count as a failed write.
    if (std::fclose(file) != 0 || !flushed) RaiseFor(path_, "write failed: " + SystemReason());
}

void TTemporaryFile::Commit(const std::string& Target) {
    Close();
#ifndef _WIN32
    // The packed files are not secret: the usual permissions rather than mkstemp's 0600.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(path_.c_str(), 0666 & ~mask);
#endif
    // Placed after the data is on disk and before the rename.
    KillPoint("commit");
    std::string reason;
    if (!ReplaceFile(path_, Target, reason)) RaiseFor(Target, "cannot put the file in place: " + reason);
    // Set only after a successful rename; when the rename fails, the destructor still removes the
    // temporary.
    committed_ = true;
}

bool ReplaceFile(const std::string& From, const std::string& To, std::string& Reason) {
    // The C library's rename refuses an existing target on Windows; the file system library's
    // replaces it there as rename(2) does here.
    std::error_code error;
    fs::rename(From, To, error);
    if (error) Reason = error.message();
    return !error;
}

TCreatedFolder::TCreatedFolder(std::string Path) : path_(std::move(Path)) {
    std::error_code error;
    // A folder already there leaves created_ false, so the destructor leaves it alone.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path_, error))) return;
    std::filesystem::create_directories(path_, error);
    if (error) throw Exception(path_ + ": cannot create the folder: " + error.message());
    created_ = true;
}

TCreatedFolder::~TCreatedFolder() {
    std::error_code error;
    // Only the deepest level is removed; parent levels created along with it stay.
    if (created_ && !kept_) std::filesystem::remove(path_, error);  // only when empty
}
