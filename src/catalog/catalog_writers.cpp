// The packager's side of the catalogue's formats: the encoders. In a file of their own, so that the
// setup program, which only reads the formats, links none of them (the linker keeps every
// function of an object it takes, through the object's unwind table).
#include <cstring>
#include <string>
#include <vector>

#include "catalog/catalog_record.h"
#include "catalog/catalog_trailer.h"
#include "catalog/checksum_block.h"
#include "checksums/crc32.h"
#include "rtl/exception.h"
#include "rtl/little_endian.h"

namespace {

// Copies the digest's bytes and moves the caller's cursor past them, so that successive fields are
// laid end to end.
void StoreDigest(uint8_t*& At, const TSha256Digest& Digest) {
    std::memcpy(At, Digest.data(), Digest.size());
    At += Digest.size();
}

}  // namespace

void EncodeCatalogRecord(const TCatalogRecord& Record, uint8_t* Out) {
    if (Record.Name.size() > size_t(CatalogNameCapacity)) {
        throw Exception("catalogue name \"" + Record.Name + "\" is " + std::to_string(Record.Name.size()) +
                        " characters long; at most " + std::to_string(CatalogNameCapacity) + " fit in a record");
    }
    // Zeroing first makes the filler after a short name zero, so equal records always encode to
    // equal bytes.
    std::memset(Out, 0, CatalogRecordSize);
    Out[0] = uint8_t(Record.Name.size());
    std::memcpy(Out + CatalogRecordNameAt, Record.Name.data(), Record.Name.size());
    StoreInt32Le(Out + CatalogRecordOffsetAt, Record.Offset);
    StoreInt32Le(Out + CatalogRecordSizeAt, Record.Size);
}

std::vector<uint8_t> EncodeCatalogTrailer(const TCatalogTrailer& Trailer) {
    const size_t count = Trailer.Records.size();
    // The count is stored in one byte, so more than 255 records cannot be written.
    if (count > size_t(CatalogMaxEntries)) {
        throw Exception("a catalogue holds at most " + std::to_string(CatalogMaxEntries) + " entries, not " +
                        std::to_string(count));
    }
    std::vector<uint8_t> bytes(CatalogTrailerSize(count));
    for (size_t i = 0; i < count; ++i) {
        EncodeCatalogRecord(Trailer.Records[i], bytes.data() + i * CatalogRecordSize);
    }
    // The fixed tail follows the last record. For example 2 records put the count byte at offset
    // 56 and the total at 57 to 60, 61 bytes in all.
    uint8_t* tail = bytes.data() + count * CatalogRecordSize;
    tail[0] = uint8_t(count);
    StoreInt32Le(tail + 1, Trailer.Total);
    return bytes;
}

std::vector<uint8_t> EncodeChecksumBlock(const TDistributionChecksums& Checksums) {
    const size_t count = Checksums.Volumes.size();
    if (count == 0 || count > ChecksumBlockMaxVolumes) {
        throw Exception("a checksum block holds 1 to 255 volumes, not " + std::to_string(count));
    }
    const int version = Checksums.Version;
    if (version < 1 || version > ChecksumBlockVersion) {
        throw Exception("there is no checksum block of version " + std::to_string(version));
    }
    // Versions 1 and 2 have no digest fields, so every digest store below is skipped for them,
    // which keeps the written length equal to ChecksumBlockSize. A version 1 block also skips the
    // catalogue's CRC.
    const bool digests = Checksums.HasSha256();
    std::vector<uint8_t> block(ChecksumBlockSize(count, version));
    std::memcpy(block.data(), ChecksumBlockMagicOf(version), sizeof ChecksumBlockMagic);
    block[ChecksumBlockCountAt] = uint8_t(count);
    uint8_t* at = block.data() + ChecksumBlockVolumesAt;
    for (const TVolumeChecksum& volume : Checksums.Volumes) {
        StoreUint32Le(at, volume.Size);
        StoreUint32Le(at + 4, volume.Crc);
        at += 8;
        if (digests) StoreDigest(at, volume.Sha256);
    }
    if (Checksums.CoversCatalog()) {
        StoreUint32Le(at, Checksums.CatalogCrc);
        at += 4;
        if (digests) StoreDigest(at, Checksums.CatalogSha256);
    }
    StoreUint32Le(at, Checksums.DecodedLength);
    StoreUint32Le(at + 4, Checksums.DecodedCrc);
    at += 8;
    if (digests) StoreDigest(at, Checksums.DecodedSha256);
    // The block's own CRC covers every byte written so far, magic included. For version 3 with one
    // volume that is bytes 0 to 124 of 133.
    StoreUint32Le(at, Crc32(block.data(), size_t(at - block.data())));
    // The length comes last so that a reader at the records' start can find the block's beginning
    // from its final four bytes.
    StoreUint32Le(at + 4, uint32_t(block.size()));
    return block;
}
