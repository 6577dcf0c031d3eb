// What mkdist pack appends to the setup program's image, read back from the file's end:
//
//     [image][alignment: 0 to 7 zero bytes][product description][checksum block][catalogue trailer]
//
// the product description only when pack was given one (catalog/product_description.h),
// the trailer ending where catalog/trailer_end.h says. The setup program reads its own file with
// these functions and every mkdist command the file it is given, so both accept the same files.
// Portable: no Windows header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/catalog_trailer.h"
#include "catalog/checksum_block.h"
#include "catalog/product_description.h"
#include "catalog/trailer_end.h"

struct TAppendedCatalog {
    TTrailerEnd Trailer;             // where the trailer ends: the file's end or a signature's table
    TCatalogTrailer Catalog;         // the records and the decoded stream's length
    size_t TrailerStart = 0;         // where the catalogue records begin
    TChecksumBlockSearch Checksums;  // the block in front of the records, if any
    TProductBlockSearch Product;     // the description in front of the checksum block, if any
    // Where the checksum block begins, or else the records.
    size_t ChecksumsStart() const {
        return Checksums.Kind == TChecksumBlockSearch::TKind::Found ? Checksums.Start : TrailerStart;
    }
    // Where the data appended to the image begins: the description (a damaged one too, so that
    // its damage is what is told), the checksum block, or else the records.
    size_t AppendedStart() const {
        return Product.Kind != TProductBlockSearch::TKind::Absent ? Product.Start : ChecksumsStart();
    }
};

// Reads the catalogue that ends at End (found by FindTrailerEnd, without a Problem) in
// File[0..End.End), and the checksum block in front of it. Raises Exception when the count byte
// asks for more records than the file holds or a record is malformed (DecodeCatalogTrailer).
TAppendedCatalog ReadAppendedCatalog(const uint8_t* File, const TTrailerEnd& End);

// Why the appended data does not begin where the executable image of File[0..Length) ends
// (a damaged count byte moves the catalogue's start), or why File is no PE executable; empty when
// it begins right there or after alignment padding only.
std::string ImageEndProblem(const uint8_t* File, size_t Length, size_t AppendedStart);

// Everything wrong with the catalogue for installing, in this order: ImageEndProblem, a damaged
// product description, a damaged checksum block, what CatalogLayoutProblems finds, a catalogue that does not match the
// checksum block. Empty when it is sound.
std::vector<std::string> AppendedCatalogProblems(const uint8_t* File, size_t Length, const TAppendedCatalog& Appended);
