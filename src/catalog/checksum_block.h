// The checksum block: CRC-32 and SHA-256 checksums of every volume, of the catalogue and of the
// decoded stream, placed by the packager immediately before the catalogue records, so that the
// catalogue trailer keeps its format and its place at the end of the setup program. A reader
// that does not know the block never looks at it. The block lies in the signed part of a signed
// setup program, so its SHA-256 digests carry the signature over to every byte it installs.
//
// Layout of version 3 ("GWSUMS03", written by the packager), all integers unsigned
// little-endian, V = volume count:
//
//   offset    length  field
//   0         8       magic "GWSUMS03" (the two digits are the layout version)
//   8         1       V, 1..255
//   9         40·V    per volume in disk order: size (4), CRC-32 (4), SHA-256 (32) of its bytes
//   9 + 40V   4       CRC-32 of the whole catalogue trailer: records, count byte and total
//   13 + 40V  32      SHA-256 of the same bytes
//   45 + 40V  4       length of the decoded stream
//   49 + 40V  4       CRC-32 of the decoded stream
//   53 + 40V  32      SHA-256 of the decoded stream
//   85 + 40V  4       CRC-32 of bytes 0 .. 84 + 40V of this block
//   89 + 40V  4       length of the whole block, 93 + 40V
//
// The earlier versions are still read. Version 2 ("GWSUMS02", 29 + 8V bytes) is the same
// without any SHA-256: 8 bytes a volume (size, CRC-32), the catalogue's CRC-32, the decoded
// stream's length and CRC-32, the block's CRC-32 and length. Version 1 ("GWSUMS01", 25 + 8V
// bytes) also lacks the catalogue's CRC, and then the catalogue is checked by its layout alone.
// A CRC-32 finds damage, but anyone can choose bytes that keep it: only a version 3 block stands
// against a deliberate change.
//
// With L the file length and N the catalogue's entry count, the block ends where the records
// begin, at L − 5 − 28·N; its last four bytes give its length and so its start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "checksums/sha256.h"

constexpr char ChecksumBlockMagicV1[8] = {'G', 'W', 'S', 'U', 'M', 'S', '0', '1'};
constexpr char ChecksumBlockMagicV2[8] = {'G', 'W', 'S', 'U', 'M', 'S', '0', '2'};
constexpr char ChecksumBlockMagic[8] = {'G', 'W', 'S', 'U', 'M', 'S', '0', '3'};
constexpr int ChecksumBlockVersion = 3;
// The magic of a layout version (1 to 3).
constexpr const char* ChecksumBlockMagicOf(int Version) {
    return Version == 3 ? ChecksumBlockMagic : Version == 2 ? ChecksumBlockMagicV2 : ChecksumBlockMagicV1;
}
// Where the volume count and the first volume's figures stand, after the magic.
constexpr size_t ChecksumBlockCountAt = sizeof ChecksumBlockMagic;
constexpr size_t ChecksumBlockVolumesAt = ChecksumBlockCountAt + 1;
constexpr size_t ChecksumBlockMaxVolumes = 255;

// Bytes of a block of VolumeCount volumes in the given layout version (1 to 3).
constexpr size_t ChecksumBlockSize(size_t VolumeCount, int Version = ChecksumBlockVersion) {
    return Version >= 3 ? 93 + 40 * VolumeCount : (Version == 2 ? 29 : 25) + 8 * VolumeCount;
}
// The most bytes a block can take, for readers that look for it in front of the records.
constexpr size_t ChecksumBlockMaxSize = ChecksumBlockSize(ChecksumBlockMaxVolumes);

struct TVolumeChecksum {
    uint32_t Size = 0;
    uint32_t Crc = 0;
    TSha256Digest Sha256{};  // in a version 3 block
    bool operator==(const TVolumeChecksum& Other) const {
        return Size == Other.Size && Crc == Other.Crc && Sha256 == Other.Sha256;
    }
};

struct TDistributionChecksums {
    std::vector<TVolumeChecksum> Volumes;  // disk 1 first
    int Version = ChecksumBlockVersion;    // of the layout read, or to be written
    uint32_t CatalogCrc = 0;               // of the trailer bytes: records, count, total
    TSha256Digest CatalogSha256{};
    uint32_t DecodedLength = 0;
    uint32_t DecodedCrc = 0;
    TSha256Digest DecodedSha256{};

    // A version 1 block has no checksum of the catalogue; only version 3 has SHA-256 digests.
    bool CoversCatalog() const { return Version >= 2; }
    bool HasSha256() const { return Version >= 3; }
    bool operator==(const TDistributionChecksums& Other) const {
        return Volumes == Other.Volumes && Version == Other.Version && CatalogCrc == Other.CatalogCrc &&
               CatalogSha256 == Other.CatalogSha256 && DecodedLength == Other.DecodedLength &&
               DecodedCrc == Other.DecodedCrc && DecodedSha256 == Other.DecodedSha256;
    }
};

// The block's bytes in the layout of Checksums.Version; the digests are left out of the earlier
// layouts. Raises Exception for 0 or more than 255 volumes, or a version other than 1 to 3.
std::vector<uint8_t> EncodeChecksumBlock(const TDistributionChecksums& Checksums);

// Reads a block of exactly Length bytes, of any version. Raises Exception when the magic, the
// length, the volume count or the block's own checksum does not fit.
TDistributionChecksums DecodeChecksumBlock(const uint8_t* Block, size_t Length);

// The outcome of looking for a block in front of the catalogue.
struct TChecksumBlockSearch {
    enum class TKind { Absent, Found, Damaged };
    TKind Kind = TKind::Absent;
    TDistributionChecksums Checksums;  // when Found
    size_t Start = 0;                  // where the block begins, when Found
    std::string Problem;               // when Damaged
};

// Looks for the block that ends at RecordsStart in File. Absent when the bytes there do not
// carry a known magic (a setup program packed without checksums); Damaged when they do but the
// block does not decode.
TChecksumBlockSearch FindChecksumBlock(const uint8_t* File, size_t RecordsStart);

// Why the catalogue trailer's Length bytes at Trailer (records, count, total) do not belong to
// Checksums; empty when they do or when the block (version 1) does not cover the catalogue.
std::string CatalogChecksumProblem(const TDistributionChecksums& Checksums, const uint8_t* Trailer, size_t Length);

// "0x" and 8 upper-case hexadecimal digits.
std::string HexCrc32(uint32_t Crc);
