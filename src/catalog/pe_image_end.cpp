/*
 * Finds where a PE executable's image ends in its file and computes the header's file checksum.
 * THeaderReader checks each header read against the file's length and raises Exception naming the
 * field. PeImageEnd follows the DOS header's pointer to the PE signature and the COFF header. It
 * then takes the furthest of three ends: the headers', each section's raw data and the symbol and
 * string tables. PeFileChecksum finds the checksum field through PeChecksumOffset and adds up the
 * file's little-endian 16-bit words, reading that field's bytes as zero.
 */
#include "catalog/pe_image_end.h"

#include <algorithm>
#include <string>

#include "rtl/exception.h"
#include "rtl/little_endian.h"

namespace {

// Offsets within the headers, from the PE/COFF layout.
constexpr size_t DosNewHeaderField = 0x3C;  // e_lfanew
constexpr size_t CoffHeaderSize = 20;
constexpr size_t SectionHeaderSize = 40;
constexpr size_t SymbolRecordSize = 18;

uint16_t LoadUint16Le(const uint8_t* Bytes) { return uint16_t(Bytes[0] | Bytes[1] << 8); }

// Bounds-checked reads: every field the headers name must lie inside the file.
class THeaderReader {
public:
    THeaderReader(const uint8_t* File, size_t Length) : file_(File), length_(Length) {}

    uint16_t U16(uint64_t At, const char* What) const {
        Require(At, 2, What);
        return LoadUint16Le(file_ + At);
    }
    uint32_t U32(uint64_t At, const char* What) const {
        Require(At, 4, What);
        return LoadUint32Le(file_ + At);
    }
    void Require(uint64_t At, uint64_t Size, const char* What) const {
        if (At + Size > length_) {
            throw Exception(std::string("not a complete PE executable: its ") + What +
                            " lies past the end of the file");
        }
    }

private:
    const uint8_t* file_;
    size_t length_;
};

}  // namespace

size_t PeImageEnd(const uint8_t* File, size_t Length) {
    const THeaderReader reader(File, Length);
    // The length test comes before File[0] and File[1] are read, so those bytes and the 4-byte
    // pointer at 0x3C lie inside the file.
    if (Length < 0x40 || File[0] != 'M' || File[1] != 'Z') {
        throw Exception("not a Windows executable: it does not start with \"MZ\"");
    }
    const uint64_t pe = reader.U32(DosNewHeaderField, "PE header offset");
    reader.Require(pe, 4 + CoffHeaderSize, "PE header");
    if (File[pe] != 'P' || File[pe + 1] != 'E' || File[pe + 2] != 0 || File[pe + 3] != 0) {
        throw Exception("not a PE executable: no \"PE\" signature where the DOS header points");
    }
    const uint64_t coff = pe + 4;
    const uint16_t sectionCount = reader.U16(coff + 2, "section count");
    const uint32_t symbolTable = reader.U32(coff + 8, "symbol table pointer");
    const uint32_t symbolCount = reader.U32(coff + 12, "symbol count");
    const uint16_t optionalSize = reader.U16(coff + 16, "optional header size");
    const uint64_t optional = coff + CoffHeaderSize;

    uint64_t end = optional + optionalSize;
    // SizeOfHeaders lies at offset 60 of the optional header in both PE32 and PE32+, so it is read
    // only when the optional header is at least 64 bytes long.
    if (optionalSize >= 64) end = std::max<uint64_t>(end, reader.U32(optional + 60, "SizeOfHeaders"));

    const uint64_t sections = optional + optionalSize;
    reader.Require(sections, uint64_t(sectionCount) * SectionHeaderSize, "section table");
    for (uint16_t i = 0; i < sectionCount; ++i) {
        const uint64_t header = sections + uint64_t(i) * SectionHeaderSize;
        const uint32_t rawSize = reader.U32(header + 16, "section header");
        const uint32_t rawAt = reader.U32(header + 20, "section header");
        // A section with no raw size (uninitialised data) has no bytes in the file, so its
        // PointerToRawData is ignored. Example: raw data at 0x400 of 0x1200 bytes makes the end at
        // least 0x1600.
        if (rawSize != 0) end = std::max<uint64_t>(end, uint64_t(rawAt) + rawSize);
    }

    // Unstripped images keep COFF symbols and their string table after the sections.
    if (symbolTable != 0 && symbolCount != 0) {
        const uint64_t strings = symbolTable + uint64_t(symbolCount) * SymbolRecordSize;
        end = std::max(end, strings);
        // When the string table's 4-byte size does not fit in the file, only the symbol records
        // count. A size below 4 is ignored because the size counts its own four bytes.
        if (strings + 4 <= Length) {
            const uint32_t stringsSize = LoadUint32Le(File + strings);
            if (stringsSize >= 4) end = std::max(end, strings + stringsSize);
        }
    }

    if (end > Length) {
        throw Exception("truncated PE executable: its image needs " + std::to_string(end) + " bytes but the file has " +
                        std::to_string(Length));
    }
    return size_t(end);
}

size_t PeChecksumOffset(const uint8_t* File, size_t Length) {
    const THeaderReader reader(File, Length);
    if (Length < 0x40 || File[0] != 'M' || File[1] != 'Z') {
        throw Exception("not a Windows executable: it does not start with \"MZ\"");
    }
    // 4 bytes of PE signature, 20 of COFF header and 64 into the optional header reach the
    // CheckSum field.
    const uint64_t at = uint64_t(reader.U32(DosNewHeaderField, "PE header offset")) + 4 + CoffHeaderSize + 64;
    reader.Require(at, 4, "checksum field");
    return size_t(at);
}

uint32_t PeFileChecksum(const uint8_t* File, size_t Length) {
    const size_t field = PeChecksumOffset(File, Length);
    // The field counts as zero bytes, wherever it lies against the words.
    const auto byte = [&](size_t At) -> uint32_t { return At >= field && At < field + 4 ? 0 : File[At]; };
    uint32_t sum = 0;
    // The carry is folded back after every word, which keeps the running sum near 16 bits. An odd
    // last byte is added alone as a low byte, and the length is added unfolded at the end.
    for (size_t i = 0; i < Length; i += 2) {
        sum += byte(i) | (i + 1 < Length ? byte(i + 1) << 8 : 0);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return sum + uint32_t(Length);
}
