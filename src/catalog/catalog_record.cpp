/*
 * Decodes one fixed 28-byte catalogue record. A length byte above the name capacity is refused
 * before any name byte is copied; only then are the two little-endian 32-bit fields read at their
 * fixed offsets.
 */
#include "catalog/catalog_record.h"

#include "rtl/exception.h"
#include "rtl/little_endian.h"

TCatalogRecord DecodeCatalogRecord(const uint8_t* In) {
    const int length = In[0];
    if (length > CatalogNameCapacity) {
        throw Exception("catalogue record has a name length of " + std::to_string(length) + "; at most " +
                        std::to_string(CatalogNameCapacity) + " is allowed");
    }
    TCatalogRecord record;
    record.Name.assign(reinterpret_cast<const char*>(In + CatalogRecordNameAt), size_t(length));
    record.Offset = LoadInt32Le(In + CatalogRecordOffsetAt);
    record.Size = LoadInt32Le(In + CatalogRecordSizeAt);
    return record;
}
