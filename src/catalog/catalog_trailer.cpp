/*
 * Reads the catalogue trailer backwards from its end. The count byte five bytes before the end
 * fixes how many 28-byte records precede it, and CatalogCountProblem checks that the file holds
 * them before any is read. Each record is then decoded in order, and its entry number is added to
 * any error.
 */
#include "catalog/catalog_trailer.h"

#include <string>

#include "rtl/exception.h"
#include "rtl/little_endian.h"

std::string CatalogCountProblem(int64_t FileLength, int Count) {
    // The size is computed in 64 bits so the product cannot overflow. For example a count of 3
    // needs 5 + 84 = 89 bytes, so a file of 88 bytes is refused.
    const int64_t needed = int64_t(CatalogTrailerFixedSize) + int64_t(CatalogRecordSize) * int64_t(Count);
    if (Count < 0 || FileLength < needed) {
        return "the catalogue count " + std::to_string(Count) + " needs " + std::to_string(needed) +
               " bytes of trailer, but the file is only " + std::to_string(FileLength) +
               " bytes long: its records would start before the beginning of the file";
    }
    return std::string();
}

TCatalogTrailer DecodeCatalogTrailer(const uint8_t* File, size_t Length) {
    if (Length < size_t(CatalogTrailerFixedSize)) {
        throw Exception("the file is " + std::to_string(Length) + " bytes long, too short to end in a catalogue");
    }
    const int count = File[Length - 5];
    const std::string countProblem = CatalogCountProblem(int64_t(Length), count);
    if (!countProblem.empty()) throw Exception(countProblem);

    TCatalogTrailer trailer;
    trailer.Total = LoadInt32Le(File + Length - 4);
    const uint8_t* records = File + Length - CatalogTrailerSize(size_t(count));
    trailer.Records.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        try {
            trailer.Records.push_back(DecodeCatalogRecord(records + size_t(i) * CatalogRecordSize));
        } catch (const Exception& error) {
            throw Exception("catalogue entry " + std::to_string(i + 1) + ": " + error.Message());
        }
    }
    return trailer;
}
