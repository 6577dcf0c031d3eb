/*
 * Reads the running program's own file, finds where its trailer ends, decodes the appended
 * catalogue and checksum block, and checks both before any global changes to a new value. Only
 * then are CatalogChecks, CatalogTotal and the entry list filled. Every problem found raises
 * EInOutError with ERROR_FILE_CORRUPT.
 */
#include "stages/read_catalog.h"

#include <windows.h>

#include <cstdint>
#include <vector>

#include "catalog/appended_catalog.h"
#include "rtl/bin_file.h"
#include "rtl/exception.h"

std::unique_ptr<TCatalogEntry> CatalogHead;
int32_t CatalogTotal = 0;
std::optional<TDistributionChecksums> CatalogChecks;

namespace {

[[noreturn]] void RaiseDamagedCatalog(const std::string& problem) {
    throw EInOutError(ERROR_FILE_CORRUPT, "The file catalogue of the setup program is damaged: " + problem);
}

}  // namespace

void ReadCatalog() {
    // Cleared first, so a read that fails leaves no entries, a zero total and no checksums.
    ReleaseCatalog();
    CatalogChecks.reset();
    CatalogTotal = 0;
    const std::vector<uint8_t> file = ReadModuleFile();
    const TTrailerEnd end = FindTrailerEnd(file.data(), file.size(), file.size());
    if (!end.Problem.empty()) RaiseDamagedCatalog(end.Problem);
    TAppendedCatalog appended;
    // Reader errors are raised again with the damaged-catalogue prefix.
    try {
        appended = ReadAppendedCatalog(file.data(), end);
    } catch (const Exception& error) {
        RaiseDamagedCatalog(error.Message());
    }
    if (appended.Checksums.Kind == TChecksumBlockSearch::TKind::Damaged) {
        throw EInOutError(ERROR_FILE_CORRUPT, "The checksums of the setup program's distribution are damaged: " +
                                                  appended.Checksums.Problem);
    }
    const std::vector<std::string> problems = AppendedCatalogProblems(file.data(), file.size(), appended);
    // Only the first problem found is reported.
    if (!problems.empty()) RaiseDamagedCatalog(problems.front());

    if (appended.Checksums.Kind == TChecksumBlockSearch::TKind::Found) CatalogChecks = appended.Checksums.Checksums;
    CatalogTotal = appended.Catalog.Total;
    // Tail points at the link to fill next, so the entries keep trailer order without the list
    // being walked again.
    std::unique_ptr<TCatalogEntry>* tail = &CatalogHead;
    for (TCatalogRecord& record : appended.Catalog.Records) {
        auto entry = std::make_unique<TCatalogEntry>();
        entry->Name = std::move(record.Name);
        entry->Offset = record.Offset;
        entry->Size = record.Size;
        *tail = std::move(entry);
        tail = &(*tail)->Next;
    }
}

void ReleaseCatalog() noexcept {
    // One entry at a time, first to last, so a long list never recurses through its destructors.
    while (CatalogHead) CatalogHead = std::move(CatalogHead->Next);
}
