// The checksum block: CRC-32 checksums of every volume, of the catalogue and of the decoded
// stream, placed by the packager immediately before the catalogue records, so that the
// catalogue trailer keeps its format and its place at the end of the setup program. A reader
// that does not know the block never looks at it.
//
// Layout of version 2 ("GWSUMS02", written by the packager), all integers unsigned
// little-endian, V = volume count:
//
//   offset    length  field
//   0         8       magic "GWSUMS02" (the two digits are the layout version)
//   8         1       V, 1..255
//   9         8·V     per volume in disk order: size (4), CRC-32 of its bytes (4)
//   9 + 8V    4       CRC-32 of the whole catalogue trailer: records, count byte and total
//   13 + 8V   4       length of the decoded stream
//   17 + 8V   4       CRC-32 of the decoded stream
//   21 + 8V   4       CRC-32 of bytes 0 .. 20 + 8V of this block
//   25 + 8V   4       length of the whole block, 29 + 8V
//
// Version 1 ("GWSUMS01", 25 + 8V bytes) is the same without the catalogue's CRC; it is still
// read, and then the catalogue is checked by its layout alone.
//
// With L the file length and N the catalogue's entry count, the block ends where the records
// begin, at L − 5 − 28·N; its last four bytes give its length and so its start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr char ChecksumBlockMagicV1[8] = {'G', 'W', 'S', 'U', 'M', 'S', '0', '1'};
constexpr char ChecksumBlockMagic[8] = {'G', 'W', 'S', 'U', 'M', 'S', '0', '2'};
constexpr size_t ChecksumBlockMaxVolumes = 255;

// Bytes of a block of VolumeCount volumes; version 2 unless CoversCatalog is false.
constexpr size_t ChecksumBlockSize(size_t VolumeCount, bool CoversCatalog = true) {
    return (CoversCatalog ? 29 : 25) + 8 * VolumeCount;
}
// The most bytes a block can take, for readers that look for it in front of the records.
constexpr size_t ChecksumBlockMaxSize = ChecksumBlockSize(ChecksumBlockMaxVolumes);

struct TVolumeChecksum {
    uint32_t Size = 0;
    uint32_t Crc = 0;
    bool operator==(const TVolumeChecksum& Other) const { return Size == Other.Size && Crc == Other.Crc; }
};

struct TDistributionChecksums {
    std::vector<TVolumeChecksum> Volumes;  // disk 1 first
    bool CoversCatalog = true;             // false for a version 1 block, which has no CatalogCrc
    uint32_t CatalogCrc = 0;               // of the trailer bytes: records, count, total
    uint32_t DecodedLength = 0;
    uint32_t DecodedCrc = 0;
    bool operator==(const TDistributionChecksums& Other) const {
        return Volumes == Other.Volumes && CoversCatalog == Other.CoversCatalog && CatalogCrc == Other.CatalogCrc &&
               DecodedLength == Other.DecodedLength && DecodedCrc == Other.DecodedCrc;
    }
};

// The block's bytes: version 2, or version 1 when CoversCatalog is false.
// Raises Exception for 0 or more than 255 volumes.
std::vector<uint8_t> EncodeChecksumBlock(const TDistributionChecksums& Checksums);

// Reads a block of exactly Length bytes, of either version. Raises Exception when the magic, the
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
// carry either magic (a setup program packed without checksums); Damaged when they do but the
// block does not decode.
TChecksumBlockSearch FindChecksumBlock(const uint8_t* File, size_t RecordsStart);

// Why a catalogue trailer whose bytes have the CRC-32 TrailerCrc does not belong to Checksums;
// empty when it does or when the block (version 1) does not cover the catalogue.
std::string CatalogChecksumProblem(const TDistributionChecksums& Checksums, uint32_t TrailerCrc);
