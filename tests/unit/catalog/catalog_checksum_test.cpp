// CRC-32 and the checksum block in front of the catalogue.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "catalog/checksum_block.h"
#include "checksums/crc32.h"
#include "rtl/exception.h"

namespace {

// Adapts a string to Crc32's pointer and length; the empty string makes a zero-length call.
uint32_t CrcOf(const std::string& Text) { return Crc32(reinterpret_cast<const uint8_t*>(Text.data()), Text.size()); }

// These are the standard CRC-32 check values; an empty input must give 0, because the initial and
// final inversions cancel.
TEST(Crc32, MatchesTheKnownCheckValues) {
    EXPECT_EQ(CrcOf(""), 0x00000000u);
    EXPECT_EQ(CrcOf("a"), 0xE8B7BE43u);
    EXPECT_EQ(CrcOf("123456789"), 0xCBF43926u);
    EXPECT_EQ(CrcOf("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

TEST(Crc32, PiecesGiveTheSameResultAsTheWhole) {
    std::mt19937 random(99);
    std::vector<uint8_t> data(5000);
    for (uint8_t& b : data) b = uint8_t(random());
    const uint32_t whole = Crc32(data.data(), data.size());
    for (size_t cut : {size_t(0), size_t(1), size_t(2048), size_t(4999), size_t(5000)}) {
        // The third argument carries a running CRC, so continuing from the CRC of the first cut
        // bytes must equal the CRC of the whole. Cuts at 0 and 5000 test an empty first piece and
        // an empty second piece.
        EXPECT_EQ(Crc32(data.data() + cut, data.size() - cut, Crc32(data.data(), cut)), whole) << "cut at " << cut;
    }
}

// The register shifted one bit at a time, as the polynomial defines it.
uint32_t BitwiseCrc(const uint8_t* data, size_t size) {
    // The register starts at all ones and the result is inverted. 0xEDB88320 is the reflected
    // polynomial, so each step shifts right and tests the low bit.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

TEST(Crc32, EqualsTheBitwiseRegisterAtEveryLengthAndAlignment) {
    std::mt19937 random(7);
    std::vector<uint8_t> data(64);
    for (uint8_t& b : data) b = uint8_t(random());
    // Starts 0 to 7 cover every offset within an eight-byte word. Every length that stays inside
    // the 64 bytes is compared, zero included.
    for (size_t start = 0; start < 8; ++start) {
        for (size_t length = 0; start + length <= data.size(); ++length) {
            EXPECT_EQ(Crc32(data.data() + start, length), BitwiseCrc(data.data() + start, length))
                << "start " << start << ", length " << length;
        }
    }
}

// A digest whose bytes are First, First + 1, ...
TSha256Digest Digest(uint8_t First) {
    TSha256Digest digest;
    // The callers use First values 0x10, 0x40, 0x70 and 0xA0. Each gives 32 bytes that overlap no
    // other digest, so a digest read from the wrong offset fails the comparison.
    for (size_t i = 0; i < digest.size(); ++i) digest[i] = uint8_t(First + i);
    return digest;
}

TDistributionChecksums TwoVolumes() {
    // Version keeps its default, which the version 3 layout test shows is written as GWSUMS03.
    // Every field has a distinct value, so a swapped field is detected.
    TDistributionChecksums sums;
    sums.Volumes = {{1457664, 0x11223344u, Digest(0x10)}, {5, 0xCAFEBABEu, Digest(0x40)}};
    sums.CatalogCrc = 0x0F1E2D3Cu;
    sums.CatalogSha256 = Digest(0x70);
    sums.DecodedLength = 4168029;
    sums.DecodedCrc = 0x89ABCDEFu;
    sums.DecodedSha256 = Digest(0xA0);
    return sums;
}

// Version 1, which older packers wrote and every reader still takes.
TEST(ChecksumBlock, EncodesTheDocumentedLayoutOfVersion1) {
    TDistributionChecksums sums;
    sums.Version = 1;
    sums.Volumes = {{0x01020304u, 0xA1A2A3A4u, {}}};
    sums.DecodedLength = 0x0B0C0D0Eu;
    sums.DecodedCrc = 0xB1B2B3B4u;
    const std::vector<uint8_t> block = EncodeChecksumBlock(sums);
    // 8 magic + 1 count + 8 for the volume + 8 for the decoded length and CRC + 4 own CRC + 4
    // length = 33.
    ASSERT_EQ(block.size(), 33u);
    const uint8_t expectedStart[] = {
        'G',  'W',  'S',  'U',  'M', 'S', '0', '1',  // magic
        1,                                           // volume count
        0x04, 0x03, 0x02, 0x01,                      // volume 1 size
        0xA4, 0xA3, 0xA2, 0xA1,                      // volume 1 CRC-32
        0x0E, 0x0D, 0x0C, 0x0B,                      // decoded length
        0xB4, 0xB3, 0xB2, 0xB1,                      // decoded CRC-32
    };
    EXPECT_EQ(std::memcmp(block.data(), expectedStart, sizeof expectedStart), 0);
    // The block's own CRC covers the 25 bytes in front of it, from the magic through the decoded
    // CRC.
    const uint32_t own = Crc32(block.data(), 25);
    EXPECT_EQ(block[25] | block[26] << 8 | block[27] << 16 | uint32_t(block[28]) << 24, own);
    // The length is little-endian; 33 fits in the low byte, so the other three bytes must be zero.
    EXPECT_EQ(block[29], 33);  // block length, last four bytes
    EXPECT_EQ(block[30] | block[31] | block[32], 0);
    const TDistributionChecksums read = DecodeChecksumBlock(block.data(), block.size());
    EXPECT_EQ(read, sums);
    // Version 1 has no field for the catalogue, and this block reports that it covers neither the
    // catalogue nor a SHA-256.
    EXPECT_FALSE(read.CoversCatalog());
    EXPECT_FALSE(read.HasSha256());
}

TEST(ChecksumBlock, EncodesTheDocumentedLayoutOfVersion2) {
    TDistributionChecksums sums;
    sums.Version = 2;
    sums.Volumes = {{0x01020304u, 0xA1A2A3A4u, {}}};
    sums.CatalogCrc = 0xC1C2C3C4u;
    sums.DecodedLength = 0x0B0C0D0Eu;
    sums.DecodedCrc = 0xB1B2B3B4u;
    const std::vector<uint8_t> block = EncodeChecksumBlock(sums);
    // Version 2 adds a four-byte catalogue CRC after the volumes, so the block grows to 37 bytes
    // and the own CRC covers 29 bytes.
    ASSERT_EQ(block.size(), 37u);
    const uint8_t expectedStart[] = {
        'G',  'W',  'S',  'U',  'M', 'S', '0', '2',  // magic
        1,                                           // volume count
        0x04, 0x03, 0x02, 0x01,                      // volume 1 size
        0xA4, 0xA3, 0xA2, 0xA1,                      // volume 1 CRC-32
        0xC4, 0xC3, 0xC2, 0xC1,                      // catalogue CRC-32
        0x0E, 0x0D, 0x0C, 0x0B,                      // decoded length
        0xB4, 0xB3, 0xB2, 0xB1,                      // decoded CRC-32
    };
    EXPECT_EQ(std::memcmp(block.data(), expectedStart, sizeof expectedStart), 0);
    const uint32_t own = Crc32(block.data(), 29);
    EXPECT_EQ(block[29] | block[30] << 8 | block[31] << 16 | uint32_t(block[32]) << 24, own);
    EXPECT_EQ(block[33], 37);
    EXPECT_EQ(block[34] | block[35] | block[36], 0);
    const TDistributionChecksums read = DecodeChecksumBlock(block.data(), block.size());
    EXPECT_EQ(read, sums);
    EXPECT_TRUE(read.CoversCatalog());
    EXPECT_FALSE(read.HasSha256());
}

TEST(ChecksumBlock, EncodesTheDocumentedLayoutOfVersion3) {
    const TDistributionChecksums sums = TwoVolumes();
    const std::vector<uint8_t> block = EncodeChecksumBlock(sums);
    // Each version 3 volume takes 4 + 4 + 32 = 40 bytes. The fixed part is 9 for magic and count,
    // 36 for the catalogue CRC and digest, 40 for the decoded length, CRC and digest, and 8 for
    // the own CRC and length, which makes 93.
    ASSERT_EQ(block.size(), 173u);  // 93 + 40 · 2
    const auto u32 = [&block](size_t At) {
        return block[At] | block[At + 1] << 8 | block[At + 2] << 16 | uint32_t(block[At + 3]) << 24;
    };
    const auto digestAt = [&block](size_t At) {
        TSha256Digest digest;
        std::memcpy(digest.data(), block.data() + At, digest.size());
        return digest;
    };
    EXPECT_EQ(std::string(block.begin(), block.begin() + 8), "GWSUMS03");
    EXPECT_EQ(block[8], 2);
    EXPECT_EQ(u32(9), 1457664u);
    EXPECT_EQ(u32(13), 0x11223344u);
    EXPECT_EQ(digestAt(17), Digest(0x10));
    EXPECT_EQ(u32(49), 5u);
    EXPECT_EQ(u32(53), 0xCAFEBABEu);
    EXPECT_EQ(digestAt(57), Digest(0x40));
    EXPECT_EQ(u32(89), 0x0F1E2D3Cu);  // 9 + 40V
    EXPECT_EQ(digestAt(93), Digest(0x70));
    EXPECT_EQ(u32(125), 4168029u);  // 45 + 40V
    EXPECT_EQ(u32(129), 0x89ABCDEFu);
    EXPECT_EQ(digestAt(133), Digest(0xA0));
    // The own CRC covers every byte in front of it: 165 = 173 − 8.
    EXPECT_EQ(u32(165), Crc32(block.data(), 165));  // 85 + 40V
    EXPECT_EQ(u32(169), 173u);
    const TDistributionChecksums read = DecodeChecksumBlock(block.data(), block.size());
    EXPECT_EQ(read, sums);
    EXPECT_TRUE(read.HasSha256());
}

// The catalogue's checksums are compared only by a block that has them: CRC-32 from version 2,
// SHA-256 from version 3.
TEST(ChecksumBlock, CatalogueChecksumsAreComparedByTheVersionsThatHaveThem) {
    // The two strings differ only in the case of the last letter, so both their CRC-32 and their
    // SHA-256 differ.
    const std::string catalogue = "records, count and total";
    const std::string changed = "records, count and totaL";
    const auto bytes = [](const std::string& Text) { return reinterpret_cast<const uint8_t*>(Text.data()); };
    TDistributionChecksums sums = TwoVolumes();
    sums.CatalogCrc = Crc32(bytes(catalogue), catalogue.size());
    sums.CatalogSha256 = Sha256(catalogue.data(), catalogue.size());
    EXPECT_EQ(CatalogChecksumProblem(sums, bytes(catalogue), catalogue.size()), "");
    // The message states both values in hex, the computed one first and then the recorded one.
    EXPECT_EQ(CatalogChecksumProblem(sums, bytes(changed), changed.size()),
              "the catalogue's CRC-32 is " + HexCrc32(Crc32(bytes(changed), changed.size())) +
                  ", but the checksum block records " + HexCrc32(sums.CatalogCrc) +
                  "; the catalogue was changed after packing");
    // The CRC-32 kept, the digest not: as when the bytes were chosen to keep the CRC.
    sums.CatalogCrc = Crc32(bytes(changed), changed.size());
    // The CRC now matches the changed bytes, but version 3 still catches the change through the
    // SHA-256, and the message quotes the two digests.
    EXPECT_EQ(CatalogChecksumProblem(sums, bytes(changed), changed.size()),
              "the catalogue's SHA-256 is " + Sha256Hex(Sha256(changed.data(), changed.size())) +
                  ", but the checksum block records " + Sha256Hex(sums.CatalogSha256) +
                  "; the catalogue was changed after packing");
    // Version 2 compares only the CRC, which now matches, so the same changed bytes pass; flipping
    // one bit of the recorded CRC makes them fail.
    sums.Version = 2;
    EXPECT_EQ(CatalogChecksumProblem(sums, bytes(changed), changed.size()), "");
    sums.CatalogCrc ^= 1;
    EXPECT_NE(CatalogChecksumProblem(sums, bytes(changed), changed.size()), "");
    // Version 1 has no catalogue checksum, so even a recorded CRC that does not match is accepted.
    sums.Version = 1;
    EXPECT_EQ(CatalogChecksumProblem(sums, bytes(changed), changed.size()), "");
}

TEST(ChecksumBlock, RoundTrips) {
    const std::vector<uint8_t> block = EncodeChecksumBlock(TwoVolumes());
    // ChecksumBlockSize must give the same length that the encoder writes for two volumes.
    EXPECT_EQ(block.size(), ChecksumBlockSize(2));
    EXPECT_EQ(DecodeChecksumBlock(block.data(), block.size()), TwoVolumes());
}

// Encoding must refuse 0 volumes and 256 volumes. The block for 255 volumes is the largest, and
// ChecksumBlockMaxSize must equal it.
TEST(ChecksumBlock, VolumeCountMustBeOneTo255) {
    TDistributionChecksums sums = TwoVolumes();
    sums.Volumes.clear();
    EXPECT_THROW(EncodeChecksumBlock(sums), Exception);
    sums.Volumes.assign(255, {1, 2, {}});
    EXPECT_EQ(EncodeChecksumBlock(sums).size(), ChecksumBlockSize(255));
    EXPECT_EQ(ChecksumBlockMaxSize, ChecksumBlockSize(255));
    sums.Volumes.push_back({1, 2, {}});
    EXPECT_THROW(EncodeChecksumBlock(sums), Exception);
}

TEST(ChecksumBlock, OnlyTheKnownVersionsAreWritten) {
    TDistributionChecksums sums = TwoVolumes();
    // 0 and 4 lie just outside the versions 1 to 3 that the layout tests write.
    for (const int version : {0, 4}) {
        sums.Version = version;
        EXPECT_THROW(EncodeChecksumBlock(sums), Exception) << version;
    }
}

TEST(ChecksumBlock, AnyChangedByteIsDetected) {
    const std::vector<uint8_t> good = EncodeChecksumBlock(TwoVolumes());
    for (size_t i = 0; i < good.size(); ++i) {
        std::vector<uint8_t> bad = good;
        // Flipping one bit in any byte must make decoding throw, whether the byte is in the magic,
        // the count, a field, the own CRC or the length.
        bad[i] ^= 0x10;
        EXPECT_THROW(DecodeChecksumBlock(bad.data(), bad.size()), Exception) << "byte " << i;
    }
}

// A setup file: image bytes, then optionally the block, then stand-in catalogue records.
std::vector<uint8_t> FileWith(const std::vector<uint8_t>& Block, size_t& RecordsStart) {
    // The records part is sized like two 28-byte records plus the five-byte count and total.
    constexpr size_t ImageBytes = 300, RecordBytes = 2 * 28 + 5;
    // Sized once: GCC 12 warns (-Warray-bounds, falsely) about the growth of an insert here.
    std::vector<uint8_t> file;
    file.reserve(ImageBytes + Block.size() + RecordBytes);
    file.assign(ImageBytes, 0x90);
    file.insert(file.end(), Block.begin(), Block.end());
    // RecordsStart is the offset just after the block, where FindChecksumBlock is told the records
    // begin.
    RecordsStart = file.size();
    file.resize(file.size() + RecordBytes, 0x33);
    return file;
}

TEST(ChecksumBlockSearch, FindsTheBlockOfEveryVersionInFrontOfTheRecords) {
    for (const int version : {1, 2, 3}) {
        TDistributionChecksums sums = TwoVolumes();
        sums.Version = version;
        // What the earlier layouts have no place for.
        if (version < 3) {
            for (TVolumeChecksum& volume : sums.Volumes) volume.Sha256 = {};
            sums.CatalogSha256 = sums.DecodedSha256 = {};
        }
        // Version 1 has no catalogue CRC, so it is cleared before the comparison with the decoded
        // sums.
        if (version < 2) sums.CatalogCrc = 0;
        size_t recordsStart = 0;
        const std::vector<uint8_t> file = FileWith(EncodeChecksumBlock(sums), recordsStart);
        // Only the bytes in front of the records are passed. The block is found right before them,
        // and Start is 300 because the image bytes come first.
        const TChecksumBlockSearch search = FindChecksumBlock(file.data(), recordsStart);
        ASSERT_EQ(search.Kind, TChecksumBlockSearch::TKind::Found) << version << ": " << search.Problem;
        EXPECT_EQ(search.Start, 300u);
        EXPECT_EQ(search.Checksums, sums);
    }
}

TEST(ChecksumBlockSearch, FileWithoutBlockReportsAbsent) {
    size_t recordsStart = 0;
    const std::vector<uint8_t> file = FileWith({}, recordsStart);
    EXPECT_EQ(FindChecksumBlock(file.data(), recordsStart).Kind, TChecksumBlockSearch::TKind::Absent);
    // Records right at the start of a tiny file: nothing in front to look at.
    EXPECT_EQ(FindChecksumBlock(file.data(), 3).Kind, TChecksumBlockSearch::TKind::Absent);
    // A length field pointing before the file.
    std::vector<uint8_t> tiny = {'G', 'W', 0xFF, 0xFF, 0xFF, 0x7F};
    // Read little-endian, the last four bytes give 0x7FFFFFFF, far more than the six bytes
    // present. This must give Absent rather than a read before the buffer.
    EXPECT_EQ(FindChecksumBlock(tiny.data(), tiny.size()).Kind, TChecksumBlockSearch::TKind::Absent);
}

TEST(ChecksumBlockSearch, DamagedBlockIsReportedAsSuch) {
    size_t recordsStart = 0;
    std::vector<uint8_t> file = FileWith(EncodeChecksumBlock(TwoVolumes()), recordsStart);
    file[300 + 12] ^= 1;  // inside the first volume's size
    const TChecksumBlockSearch search = FindChecksumBlock(file.data(), recordsStart);
    // A block that is located but whose own CRC fails is Damaged, not Absent, and Problem gives
    // the reason.
    EXPECT_EQ(search.Kind, TChecksumBlockSearch::TKind::Damaged);
    EXPECT_NE(search.Problem.find("its own CRC-32 does not match"), std::string::npos) << search.Problem;
}

}  // namespace
