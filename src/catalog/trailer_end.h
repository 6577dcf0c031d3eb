// Where the catalogue trailer ends in a setup program's file. The trailer is read backwards
// from its end; that end is the file's end, unless the file is signed: an Authenticode
// signature is a certificate table that the signing tool appends after everything else, at an
// 8-byte boundary, and names in the PE header's security directory (data directory 4), the one
// directory that holds a file offset rather than an address. Then the trailer ends where the
// table begins.
//
// A signing tool pads an unsigned file whose length is not a multiple of 8 with up to 7 zero
// bytes before the table. Those bytes could not be told from the trailer's own (its last byte,
// the high byte of the decoded stream's length, is nearly always 0), so mkdist pack puts the
// alignment padding in front of what it appends (between the image and the checksum block) and
// makes the whole file a multiple of 8 bytes: a signing tool then adds no padding, and the
// trailer ends exactly at the table.
//
// One rule for the setup program (which reads it from its own file) and every mkdist command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The headers the rule reads lie in the file's first bytes; the setup program reads this many.
constexpr size_t TrailerEndHeaderSpan = 4096;
// What the catalogue appended by pack is aligned to, and signing tools align the table to.
constexpr uint64_t CertificateTableAlignment = 8;

struct TTrailerEnd {
    uint64_t End = 0;        // one past the trailer's last byte
    bool Signed = false;     // a certificate table follows the trailer
    uint64_t TableAt = 0;    // where the table begins (= End), when Signed
    uint64_t TableSize = 0;  // its length, to the end of the file, when Signed
    size_t DirectoryAt = 0;  // file offset of the security directory entry (8 bytes), when Signed
    std::string Problem;     // not empty: the file is refused and End means nothing
};

// The rule. Head holds the file's first HeadLength bytes: the whole file, or at least its first
// min(FileLength, TrailerEndHeaderSpan) bytes. A file that is no PE executable, or whose security
// directory is empty, has no table: its trailer ends at FileLength. A table that does not begin on
// an 8-byte boundary, lies inside the headers, reaches past the end of the file, is shorter than a
// certificate's own 8-byte header, or is followed by other bytes (something was appended after
// signing) is refused with a Problem, as are headers that lie beyond Head.
TTrailerEnd FindTrailerEnd(const uint8_t* Head, size_t HeadLength, uint64_t FileLength);

// Zero bytes pack puts in front of what it appends after an image of ImageEnd bytes, so that the
// file of ImageEnd + padding + AppendedSize bytes is a multiple of 8 bytes long.
constexpr size_t TrailerAlignmentPadding(uint64_t ImageEnd, uint64_t AppendedSize) {
    return size_t((CertificateTableAlignment - (ImageEnd + AppendedSize) % CertificateTableAlignment) %
                  CertificateTableAlignment);
}
