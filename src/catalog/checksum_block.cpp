#include "catalog/checksum_block.h"

#include <cstring>

#include "catalog/crc32.h"
#include "catalog/little_endian.h"
#include "rtl/exception.h"
#include "rtl/number_text.h"

namespace {
constexpr size_t MagicLength = sizeof ChecksumBlockMagic;
constexpr size_t CountAt = MagicLength;
constexpr size_t VolumesAt = CountAt + 1;

// 2 for "GWSUMS02", 1 for "GWSUMS01", 0 for anything else.
int VersionOf(const uint8_t* Block) {
    if (std::memcmp(Block, ChecksumBlockMagic, MagicLength) == 0) return 2;
    if (std::memcmp(Block, ChecksumBlockMagicV1, MagicLength) == 0) return 1;
    return 0;
}

std::string Hex(uint32_t Value) { return "0x" + HexText(Value, 8); }
}  // namespace

std::vector<uint8_t> EncodeChecksumBlock(const TDistributionChecksums& Checksums) {
    const size_t count = Checksums.Volumes.size();
    if (count == 0 || count > ChecksumBlockMaxVolumes) {
        throw Exception("a checksum block holds 1 to 255 volumes, not " + std::to_string(count));
    }
    std::vector<uint8_t> block(ChecksumBlockSize(count, Checksums.CoversCatalog));
    std::memcpy(block.data(), Checksums.CoversCatalog ? ChecksumBlockMagic : ChecksumBlockMagicV1, MagicLength);
    block[CountAt] = uint8_t(count);
    uint8_t* at = block.data() + VolumesAt;
    for (const TVolumeChecksum& volume : Checksums.Volumes) {
        StoreUint32Le(at, volume.Size);
        StoreUint32Le(at + 4, volume.Crc);
        at += 8;
    }
    if (Checksums.CoversCatalog) {
        StoreUint32Le(at, Checksums.CatalogCrc);
        at += 4;
    }
    StoreUint32Le(at, Checksums.DecodedLength);
    StoreUint32Le(at + 4, Checksums.DecodedCrc);
    StoreUint32Le(at + 8, Crc32(block.data(), size_t(at + 8 - block.data())));
    StoreUint32Le(at + 12, uint32_t(block.size()));
    return block;
}

TDistributionChecksums DecodeChecksumBlock(const uint8_t* Block, size_t Length) {
    const int version = Length < ChecksumBlockSize(1, false) ? 0 : VersionOf(Block);
    if (version == 0) throw Exception("no checksum block: the magic \"GWSUMS02\" is missing");
    const bool coversCatalog = version == 2;
    const size_t count = Block[CountAt];
    if (count == 0 || ChecksumBlockSize(count, coversCatalog) != Length || LoadUint32Le(Block + Length - 4) != Length) {
        throw Exception("checksum block of " + std::to_string(Length) + " bytes does not fit its volume count " +
                        std::to_string(count));
    }
    const size_t checkedLength = Length - 8;
    if (Crc32(Block, checkedLength) != LoadUint32Le(Block + checkedLength)) {
        throw Exception("checksum block is damaged: its own CRC-32 does not match");
    }
    TDistributionChecksums checksums;
    checksums.CoversCatalog = coversCatalog;
    const uint8_t* at = Block + VolumesAt;
    for (size_t i = 0; i < count; ++i, at += 8) {
        checksums.Volumes.push_back({LoadUint32Le(at), LoadUint32Le(at + 4)});
    }
    if (coversCatalog) {
        checksums.CatalogCrc = LoadUint32Le(at);
        at += 4;
    }
    checksums.DecodedLength = LoadUint32Le(at);
    checksums.DecodedCrc = LoadUint32Le(at + 4);
    return checksums;
}

TChecksumBlockSearch FindChecksumBlock(const uint8_t* File, size_t RecordsStart) {
    TChecksumBlockSearch search;
    const size_t smallest = ChecksumBlockSize(1, false);
    if (RecordsStart < smallest) return search;
    const uint32_t length = LoadUint32Le(File + RecordsStart - 4);
    if (length < smallest || length > RecordsStart) return search;
    const uint8_t* block = File + RecordsStart - length;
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

std::string CatalogChecksumProblem(const TDistributionChecksums& Checksums, uint32_t TrailerCrc) {
    if (!Checksums.CoversCatalog || Checksums.CatalogCrc == TrailerCrc) return std::string();
    return "the catalogue's CRC-32 is " + Hex(TrailerCrc) + ", but the checksum block records " +
           Hex(Checksums.CatalogCrc) + "; the catalogue was changed after packing";
}
