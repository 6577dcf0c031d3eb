// Feeds arbitrary file contents to the catalogue and checksum block readers and their checks, and to the reader
// of the setup program's configuration block. Whatever decodes must encode back to the same bytes and decode again
// to the same values.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "catalog/appended_catalog.h"
#include "catalog/catalog_checks.h"
#include "catalog/catalog_layout.h"
#include "catalog/catalog_trailer.h"
#include "catalog/checksum_block.h"
#include "catalog/setup_config_block.h"
#include "catalog/trailer_end.h"
#include "checksums/crc32.h"
#include "rtl/exception.h"

namespace {

void Require(bool Condition) {
    if (!Condition) std::abort();
}

// A configuration block that is found must read back the values it is patched with.
void CheckConfigBlock(const uint8_t* Data, size_t Size) {
    const std::optional<size_t> at = FindSetupConfigBlock(Data, Size);
    if (!at) return;
    Require(*at + SetupConfigTextLength <= Size);
    const std::optional<TSetupConfigValues> values = ParseSetupConfigText(reinterpret_cast<const char*>(Data + *at));
    Require(values.has_value());
    std::vector<uint8_t> copy(Data, Data + Size);
    PatchSetupConfigBlock(copy.data(), *at, *values);
    Require(std::memcmp(copy.data() + *at, MakeSetupConfigText(values->DiskCount, values->AssemblyTotalBytes).Text,
                        SetupConfigTextLength) == 0);
    Require(FindSetupConfigBlock(copy.data(), copy.size()) == at);
}

// Where the trailer ends: inside the file, and a table that is accepted is the file's last,
// aligned part; the answer from the first TrailerEndHeaderSpan bytes never contradicts the whole file's.
void CheckTrailerEnd(const uint8_t* Data, size_t Size) {
    const TTrailerEnd end = FindTrailerEnd(Data, Size, Size);
    if (!end.Problem.empty()) return;
    Require(end.End <= Size);
    if (end.Signed) {
        Require(end.TableAt == end.End && end.End % CertificateTableAlignment == 0);
        Require(end.TableAt + end.TableSize == Size && end.TableSize >= 8);
        Require(end.DirectoryAt + 8 <= Size);
    } else {
        Require(end.End == Size);
    }
    const TTrailerEnd head = FindTrailerEnd(Data, Size < TrailerEndHeaderSpan ? Size : TrailerEndHeaderSpan, Size);
    Require(!head.Problem.empty() || (head.End == end.End && head.Signed == end.Signed));
}

// What the setup program and mkdist read from a setup file's end, and their judgement of it.
void CheckAppendedCatalog(const uint8_t* Data, size_t Size) {
    const TTrailerEnd end = FindTrailerEnd(Data, Size, Size);
    if (!end.Problem.empty()) return;
    TAppendedCatalog appended;
    try {
        appended = ReadAppendedCatalog(Data, end);
    } catch (const Exception&) {
        return;
    }
    Require(appended.AppendedStart() <= appended.TrailerStart && appended.TrailerStart <= end.End);
    (void)AppendedCatalogProblems(Data, Size, appended);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    CheckConfigBlock(Data, Size);
    CheckTrailerEnd(Data, Size);
    CheckAppendedCatalog(Data, Size);
    TCatalogTrailer trailer;
    try {
        trailer = DecodeCatalogTrailer(Data, Size);
    } catch (const Exception&) {
        return 0;
    }
    const size_t start = CatalogTrailerStart(trailer, Size);
    Require(start <= Size);
    Require(CatalogCountProblem(int64_t(Size), int(trailer.Records.size())).empty());

    for (const TCatalogRecord& record : trailer.Records) {
        Require(record.Name.size() <= size_t(CatalogNameCapacity));
        (void)CatalogNameProblem(record.Name);
    }
    (void)CatalogLayoutProblems(trailer);

    // The checksum block in front of the records: a block that decodes must encode to the same bytes.
    const TChecksumBlockSearch sums = FindChecksumBlock(Data, start);
    if (sums.Kind == TChecksumBlockSearch::TKind::Found) {
        const std::vector<uint8_t> block = EncodeChecksumBlock(sums.Checksums);
        Require(sums.Start + block.size() == start);
        Require(std::memcmp(Data + sums.Start, block.data(), block.size()) == 0);
        // The catalogue's checksums are compared only by a block that has them.
        const uint32_t crc = Crc32(Data + start, Size - start);
        const TSha256Digest digest = Sha256(Data + start, Size - start);
        const TDistributionChecksums& recorded = sums.Checksums;
        Require(CatalogChecksumProblem(recorded, Data + start, Size - start).empty() ==
                (!recorded.CoversCatalog() ||
                 (recorded.CatalogCrc == crc && (!recorded.HasSha256() || recorded.CatalogSha256 == digest))));
    }

    // Filler bytes are dropped, so compare the re-encoded trailer field by field.
    const std::vector<uint8_t> encoded = EncodeCatalogTrailer(trailer);
    Require(encoded.size() == Size - start);
    for (size_t i = 0; i < trailer.Records.size(); ++i) {
        const uint8_t* original = Data + start + i * CatalogRecordSize;
        const uint8_t* again = encoded.data() + i * CatalogRecordSize;
        Require(original[0] == again[0]);
        Require(std::memcmp(original + 1, again + 1, original[0]) == 0);
        Require(std::memcmp(original + 20, again + 20, 8) == 0);
    }
    Require(std::memcmp(Data + Size - 5, encoded.data() + encoded.size() - 5, 5) == 0);
    Require(DecodeCatalogTrailer(encoded.data(), encoded.size()) == trailer);
    return 0;
}
