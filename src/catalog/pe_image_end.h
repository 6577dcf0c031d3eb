// Where a Windows executable's image ends in its file: mkdist pack cuts off what was appended after
// it (an earlier catalogue) before it appends a new one, and the setup program and mkdist verify
// refuse a catalogue that does not start there; and the header's file checksum.
#pragma once

#include <cstddef>
#include <cstdint>

// The length of the PE image at the start of File[0..Length): the end of the headers, of the
// furthest section data (PointerToRawData + SizeOfRawData) and of the COFF symbol and string
// tables, whichever lies furthest. A signature's certificate table is not part of the image: it
// comes after the catalogue (see catalog/trailer_end.h).
// Raises Exception when the bytes are not a PE executable or its headers point past the end.
size_t PeImageEnd(const uint8_t* File, size_t Length);

// Where the PE header keeps the file's checksum (the same place in PE32 and PE32+). Raises
// Exception when File[0..Length) has no DOS header pointing at a PE header inside it.
size_t PeChecksumOffset(const uint8_t* File, size_t Length);

// The checksum of the whole file as the PE header keeps it, the checksum field itself left out:
// its 16-bit words added with every carry folded back into the low 16 bits, then the file's
// length. The linker writes it for the bare image; the packed file gets its own, which is also
// what a signing tool's removal of the signature computes, so that the unsigned file comes back
// byte for byte.
uint32_t PeFileChecksum(const uint8_t* File, size_t Length);
