/*
 * Reads and locates the checksum block that lies just in front of the catalogue records.
 * FindChecksumBlock takes the candidate's length from the four bytes before the records and
 * requires a known magic there. It hands the candidate to DecodeChecksumBlock, which checks size,
 * count and the block's own CRC-32 before parsing the fields in the layout of the version its
 * magic names. CatalogChecksumProblem then compares the recorded catalogue checksums with the
 * trailer's bytes.
 */
#include "catalog/checksum_block.h"

#include <cstring>

#include "checksums/crc32.h"
#include "rtl/exception.h"
#include "rtl/little_endian.h"
#include "rtl/number_text.h"

namespace {
constexpr size_t MagicLength = sizeof ChecksumBlockMagic;
constexpr size_t DigestLength = sizeof(TSha256Digest);

// The layout version the magic names, or 0 for anything else.
int VersionOf(const uint8_t* Block) {
    if (std::memcmp(Block, ChecksumBlockMagic, MagicLength) == 0) return 3;
    if (std::memcmp(Block, ChecksumBlockMagicV2, MagicLength) == 0) return 2;
    if (std::memcmp(Block, ChecksumBlockMagicV1, MagicLength) == 0) return 1;
    return 0;
}

TSha256Digest LoadDigest(const uint8_t*& At) {
    TSha256Digest digest;
    std::memcpy(digest.data(), At, DigestLength);
    At += DigestLength;
    return digest;
}
}  // namespace

std::string HexCrc32(uint32_t Crc) { return "0x" + HexText(Crc, 8); }

TDistributionChecksums DecodeChecksumBlock(const uint8_t* Block, size_t Length) {
    // A length below the smallest possible block, 33 bytes for one version 1 volume, is treated
    // like an unknown magic, so nothing past Length is read.
    const int version = Length < ChecksumBlockSize(1, 1) ? 0 : VersionOf(Block);
    if (version == 0) throw Exception("no checksum block: the magic \"GWSUMS03\" is missing");
    const size_t count = Block[ChecksumBlockCountAt];
    // Three checks must agree: the count is nonzero, the size it implies for this version equals
    // Length, and the final length field repeats Length. For example a version 2 block with 3
    // volumes must be exactly 53 bytes.
    if (count == 0 || ChecksumBlockSize(count, version) != Length || LoadUint32Le(Block + Length - 4) != Length) {
        throw Exception("checksum block of " + std::to_string(Length) + " bytes does not fit its volume count " +
                        std::to_string(count));
    }
    // The last 8 bytes are the block's CRC and its length, so the CRC covers everything before
    // them.
    const size_t checkedLength = Length - 8;
    if (Crc32(Block, checkedLength) != LoadUint32Le(Block + checkedLength)) {
        throw Exception("checksum block is damaged: its own CRC-32 does not match");
    }
    TDistributionChecksums checksums;
    checksums.Version = version;
    const bool digests = checksums.HasSha256();
    const uint8_t* at = Block + ChecksumBlockVolumesAt;
    for (size_t i = 0; i < count; ++i) {
        TVolumeChecksum volume{LoadUint32Le(at), LoadUint32Le(at + 4), {}};
        at += 8;
        if (digests) volume.Sha256 = LoadDigest(at);
        checksums.Volumes.push_back(volume);
    }
    if (checksums.CoversCatalog()) {
        checksums.CatalogCrc = LoadUint32Le(at);
        at += 4;
        if (digests) checksums.CatalogSha256 = LoadDigest(at);
    }
    checksums.DecodedLength = LoadUint32Le(at);
    checksums.DecodedCrc = LoadUint32Le(at + 4);
    at += 8;
    if (digests) checksums.DecodedSha256 = LoadDigest(at);
    return checksums;
}

TChecksumBlockSearch FindChecksumBlock(const uint8_t* File, size_t RecordsStart) {
    TChecksumBlockSearch search;
    const size_t smallest = ChecksumBlockSize(1, 1);
    if (RecordsStart < smallest) return search;
    const uint32_t length = LoadUint32Le(File + RecordsStart - 4);
    // A stored length that is too small, or that would reach before the file's start, leaves the
    // result Absent.
    if (length < smallest || length > RecordsStart) return search;
    const uint8_t* block = File + RecordsStart - length;
    // Only a known magic turns a decode failure into Damaged. Without one, the bytes are taken as
    // part of the image, as in a setup program packed without checksums.
    if (VersionOf(block) == 0) return search;
    try {
        search.Checksums = DecodeChecksumBlock(block, length);
        search.Kind = TChecksumBlockSearch::TKind::Found;
        search.Start = RecordsStart - length;
    } catch (const Exception& error) {
        search.Kind = TChecksumBlockSearch::TKind::Damaged;
        search.Problem = error.Message();
    }
    return search;
}

std::string CatalogChecksumProblem(const TDistributionChecksums& Checksums, const uint8_t* Trailer, size_t Length) {
    if (!Checksums.CoversCatalog()) return std::string();
    const uint32_t crc = Crc32(Trailer, Length);
    if (Checksums.CatalogCrc != crc) {
        return "the catalogue's CRC-32 is " + HexCrc32(crc) + ", but the checksum block records " +
               HexCrc32(Checksums.CatalogCrc) + "; the catalogue was changed after packing";
    }
    // A version 2 block is judged by its CRC alone; SHA-256 is compared only after the CRC
    // matches.
    if (!Checksums.HasSha256()) return std::string();
    const TSha256Digest digest = Sha256(Trailer, Length);
    if (Checksums.CatalogSha256 != digest) {
        return "the catalogue's SHA-256 is " + Sha256Hex(digest) + ", but the checksum block records " +
               Sha256Hex(Checksums.CatalogSha256) + "; the catalogue was changed after packing";
    }
    return std::string();
}
