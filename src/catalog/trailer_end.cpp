/*
 * Walks a setup program's PE headers from the DOS header to the security directory entry, checking
 * at each step that the bytes lie inside Head. A file that is not a PE image, or whose security
 * directory is empty or absent, is Unsigned: its trailer ends at FileLength. A present table is
 * checked against the file's length, the headers' end and the 8-byte alignment. It is then either
 * refused with a message or reported with its offset, size and directory entry.
 */
#include "catalog/trailer_end.h"

#include "rtl/little_endian.h"

namespace {

// Offsets of the PE/COFF layout.
constexpr size_t DosNewHeaderField = 0x3C;  // e_lfanew
constexpr size_t CoffHeaderSize = 20;
constexpr uint16_t OptionalMagicPe32 = 0x10B;
constexpr uint16_t OptionalMagicPe32Plus = 0x20B;
constexpr uint32_t SecurityDirectory = 4;
constexpr uint64_t CertificateHeaderSize = 8;  // dwLength, wRevision, wCertificateType

uint16_t Load16(const uint8_t* Bytes) { return uint16_t(Bytes[0] | Bytes[1] << 8); }

TTrailerEnd Unsigned(uint64_t FileLength) {
    TTrailerEnd end;
    end.End = FileLength;
    return end;
}

TTrailerEnd Refused(std::string Problem) {
    TTrailerEnd end;
    end.Problem = std::move(Problem);
    return end;
}

}  // namespace

TTrailerEnd FindTrailerEnd(const uint8_t* Head, size_t HeadLength, uint64_t FileLength) {
    // Clamping keeps a Head longer than the file from letting the checks below read past the
    // file's end.
    if (HeadLength > FileLength) HeadLength = size_t(FileLength);
    // Not cut by the file's end but by the caller's span: headers there cannot be read.
    const bool spanCut = HeadLength < FileLength;
    // At and Size are 64-bit and never exceed about 2^32, so the sum cannot wrap.
    auto beyond = [&](uint64_t At, uint64_t Size) { return At + Size > HeadLength; };
    auto headersBeyond = [&]() {
        return Refused("its PE headers lie beyond the first " + std::to_string(HeadLength) + " bytes");
    };

    if (HeadLength < 0x40 || Head[0] != 'M' || Head[1] != 'Z') return Unsigned(FileLength);
    const uint64_t pe = LoadUint32Le(Head + DosNewHeaderField);
    // e_lfanew past Head but inside the file cannot be checked when only a span was read, so it is
    // refused. Past the file's end, or with the whole file in Head, it is no PE file. With a
    // 4096-byte span and e_lfanew 5000, a 100000-byte file is refused; a 3000-byte file is
    // Unsigned.
    if (beyond(pe, 4 + CoffHeaderSize)) return spanCut && pe < FileLength ? headersBeyond() : Unsigned(FileLength);
    if (Head[pe] != 'P' || Head[pe + 1] != 'E' || Head[pe + 2] != 0 || Head[pe + 3] != 0) return Unsigned(FileLength);
    const uint64_t optional = pe + 4 + CoffHeaderSize;
    // SizeOfOptionalHeader sits 16 bytes into the COFF header.
    const uint16_t optionalSize = Load16(Head + pe + 4 + 16);
    if (beyond(optional, optionalSize)) return spanCut ? headersBeyond() : Unsigned(FileLength);
    if (optionalSize < 2) return Unsigned(FileLength);
    const uint16_t magic = Load16(Head + optional);
    if (magic != OptionalMagicPe32 && magic != OptionalMagicPe32Plus) return Unsigned(FileLength);
    // Data directories start 96 bytes into a PE32 optional header and 112 into PE32+.
    // NumberOfRvaAndSizes is the word just before them, read at directories - 4.
    const uint64_t directories = optional + (magic == OptionalMagicPe32Plus ? 112 : 96);
    const uint64_t entry = directories + 8 * SecurityDirectory;
    // Without a fifth data directory there is no security directory.
    if (entry + 8 > optional + optionalSize || LoadUint32Le(Head + directories - 4) <= SecurityDirectory)
        return Unsigned(FileLength);

    const uint64_t tableAt = LoadUint32Le(Head + entry);
    const uint64_t tableSize = LoadUint32Le(Head + entry + 4);
    // An empty directory means unsigned even if its offset field is not zero.
    if (tableSize == 0) return Unsigned(FileLength);
    const std::string where =
        "the certificate table (" + std::to_string(tableSize) + " bytes at " + std::to_string(tableAt) + ") ";
    if (tableAt + tableSize > FileLength)
        return Refused(where + "reaches past the end of the file (" + std::to_string(FileLength) + " bytes)");
    if (tableAt < optional + optionalSize) return Refused(where + "lies inside the PE headers");
    if (tableAt % CertificateTableAlignment != 0) return Refused(where + "does not begin on an 8-byte boundary");
    if (tableSize < CertificateHeaderSize) return Refused(where + "is too short to hold a certificate");
    // The table must end exactly at the file's end. A 10000-byte table at 200000 in a 210008-byte
    // file is refused as followed by 8 more bytes.
    if (tableAt + tableSize < FileLength)
        return Refused(where + "is followed by " + std::to_string(FileLength - tableAt - tableSize) +
                       " more bytes: the file was changed after it was signed");
    TTrailerEnd end;
    end.End = tableAt;
    end.Signed = true;
    end.TableAt = tableAt;
    end.TableSize = tableSize;
    // The entry lies inside Head, so its offset fits size_t.
    end.DirectoryAt = size_t(entry);
    return end;
}
