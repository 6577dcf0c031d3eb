/*
 * Checks copied volumes and the decoded stream against the checksum block that ReadCatalog leaves
 * in CatalogChecks. TVolumeCheck feeds each volume's bytes into SHA-256 when the block carries
 * digests, else into CRC-32, and Matches compares the size first, then that checksum, with the
 * block's entry for its disk. TStreamCheck does the same for the decoded stream, cut at its
 * recorded length, and Verify throws when it differs. With no block, every check passes.
 */
#include "stages/integrity_checks.h"

#include <windows.h>

#include <algorithm>

#include "checksums/crc32.h"
#include "common/config.h"
#include "rtl/exception.h"
#include "rtl/number_text.h"
#include "stages/read_catalog.h"

namespace {

// A block with SHA-256 digests is checked by them alone: a digest that matches leaves nothing for
// the CRC-32 to find, and on most processors it costs less than the CRC-32 would.
bool ChecksDigests() noexcept { return CatalogChecks && CatalogChecks->HasSha256(); }

}  // namespace

// Disks count from 1, so disk 1 reads Volumes[0]; a disk outside 1 to the block's volume count has
// no record, and Matches then passes it.
const TVolumeChecksum* TVolumeCheck::Recorded() const noexcept {
    if (!CatalogChecks || disk_ < 1 || size_t(disk_) > CatalogChecks->Volumes.size()) return nullptr;
    return &CatalogChecks->Volumes[size_t(disk_) - 1];
}

std::string TVolumeCheck::Describe() const {
    std::string text =
        std::to_string(size_) + " bytes, " +
        (ChecksDigests() ? "SHA-256 " + Sha256Hex(TSha256(sha256_).Finish()) : "CRC-32 " + HexText(crc_, 8));
    if (!Recorded()) return text + ", no checksum recorded for it";
    return text + (Matches() ? ", matches the checksum block" : ", does not match the checksum block");
}

void TVolumeCheck::Add(const void* data, size_t length) noexcept {
    if (ChecksDigests()) {
        sha256_.Update(data, length);
    } else {
        crc_ = Crc32(static_cast<const uint8_t*>(data), length, crc_);
    }
    size_ += length;
}

bool TVolumeCheck::Matches() const noexcept {
    const TVolumeChecksum* packed = Recorded();
    if (!packed) return true;
    if (packed->Size != size_) return false;
    // Finish runs on a copy, so the running hash in sha256_ stays untouched and Describe and
    // Matches can both ask for the digest.
    return ChecksDigests() ? packed->Sha256 == TSha256(sha256_).Finish() : packed->Crc == crc_;
}

void RaiseDamagedVolume(const std::string& volumeName) {
    throw EInOutError(ERROR_FILE_CORRUPT, "The file " + volumeName + " is damaged or belongs to another distribution");
}

void TStreamCheck::Add(const void* data, size_t length) noexcept {
    // The decoder may run a few bytes past the stream's end; those belong to no file.
    const int64_t limit = CatalogChecks ? int64_t(CatalogChecks->DecodedLength) : int64_t(CatalogTotal);
    // Caps the bytes taken at the limit: with a limit of 1000, 990 already taken and 16 offered,
    // take is 10, and any later call takes 0.
    const int64_t take = std::max<int64_t>(0, std::min<int64_t>(int64_t(length), limit - length_));
    if (ChecksDigests()) {
        sha256_.Update(data, size_t(take));
    } else {
        crc_ = Crc32(static_cast<const uint8_t*>(data), size_t(take), crc_);
    }
    length_ += take;
}

void TStreamCheck::Verify() const {
    if (!CatalogChecks) return;
    // A recorded length that differs from CatalogTotal, or fewer bytes fed than CatalogTotal,
    // fails as surely as a wrong checksum.
    if (int64_t(CatalogChecks->DecodedLength) != CatalogTotal || length_ != CatalogTotal ||
        (ChecksDigests() ? TSha256(sha256_).Finish() != CatalogChecks->DecodedSha256
                         : crc_ != CatalogChecks->DecodedCrc)) {
        throw EInOutError(ERROR_FILE_CORRUPT, "The decoded product files are damaged: the archive " +
                                                  Config.ArchiveName + " does not hold the packed data");
    }
}
