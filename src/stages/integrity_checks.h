// The checks against the checksums that the packager records for a distribution, when the setup
// program's trailer carries them (CatalogChecks, read by ReadCatalog): size and SHA-256 of every
// volume, length and SHA-256 of the decoded stream (an earlier packager's block has no SHA-256;
// then the CRC-32 is checked in its place). Without them every check here passes, and the setup
// program works as it always did.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/checksum_block.h"
#include "checksums/sha256.h"
#include "records/install_record.h"

// Follows the bytes of one volume as they are copied.
class TVolumeCheck {
public:
    explicit TVolumeCheck(int disk) noexcept : disk_(disk) {}
    void Add(const void* data, size_t length) noexcept;
    // True when the bytes are the packed volume's, or when nothing was recorded for it.
    bool Matches() const noexcept;
    // For the log: the bytes followed, their checksums and what the checksum block says of them.
    std::string Describe() const;

private:
    const TVolumeChecksum* Recorded() const noexcept;

    int disk_;
    uint64_t size_ = 0;
    uint32_t crc_ = 0;
    TSha256 sha256_;
};

// Ends the setup: the named volume is not the one the distribution was packed with.
[[noreturn]] void RaiseDamagedVolume(const std::string& volumeName);

// Follows the decoded stream up to its recorded length.
class TStreamCheck {
public:
    void Reset() noexcept { *this = TStreamCheck(); }
    void Add(const void* data, size_t length) noexcept;
    // Raises EInOutError when the decoded stream is not the packed one.
    void Verify() const;

private:
    int64_t length_ = 0;
    uint32_t crc_ = 0;
    TSha256 sha256_;
};

// Follows the bytes of one file as the installation writes it, for the install record: what
// went to the disk is measured while it goes by, not read back afterwards.
using TFileCheck = TRecordMeasure;
