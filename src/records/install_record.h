// The install record: what the setup program wrote, kept in the destination folder so that the
// uninstaller removes exactly that and never a byte of the user's. Portable; shared by the
// setup program (writer) and the uninstaller (reader).
//
// A text file of CRLF-ended lines in this order:
//   "Glyphwork install record 1"
//   "folder=" destination folder, as the setup program was given it
//   "file=" size (decimal) " " CRC-32 (8 hex digits) " " full path     -- one line per file written
//   "shortcut=" full path of the Programs-menu shortcut                -- only when one was made
//   "check=" CRC-32 (8 hex digits) of every byte before this line
// Paths come last on their lines, so they may hold spaces; they never hold CR or LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/distribution_format.h"  // InstallRecordName

struct TRecordedFile {
    std::string Path;
    int64_t Size = 0;
    uint32_t Crc = 0;
};

// A file's size and CRC-32 as the record lists them, measured from its bytes as they go by: while
// the setup program writes them, or as the uninstaller reads them back.
class TRecordMeasure {
public:
    void Add(const void* data, size_t length) noexcept;
    int64_t Size() const noexcept { return size_; }
    uint32_t Crc() const noexcept { return crc_; }

private:
    int64_t size_ = 0;
    uint32_t crc_ = 0;
};

struct TInstallRecord {
    std::string Folder;
    std::vector<TRecordedFile> Files;
    std::string Shortcut;  // empty when the setup program made none
};

// The record's bytes. Raises Exception when a path holds a line break or a field is empty.
std::string EncodeInstallRecord(const TInstallRecord& record);

// Reads a record; an empty result means success, otherwise it says what is wrong (unknown
// version, a malformed line, a check that does not match: a changed or cut record is refused).
std::string DecodeInstallRecord(const std::string& bytes, TInstallRecord& record);
