#include "stages/read_catalog.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "catalog/catalog_checks.h"
#include "catalog/catalog_layout.h"
#include "catalog/catalog_record.h"
#include "catalog/little_endian.h"
#include "catalog/trailer_end.h"
#include "rtl/bin_file.h"
#include "rtl/exception.h"
#include "stages/integrity_checks.h"

std::unique_ptr<TCatalogEntry> CatalogHead;
int32_t CatalogTotal = 0;

namespace {

[[noreturn]] void RaiseDamagedCatalog(const std::string& problem) {
    throw EInOutError(ERROR_FILE_CORRUPT, "The file catalogue of the setup program is damaged: " + problem);
}

// The same judgement mkdist makes of a catalogue, on the list as read.
void CheckCatalog(const std::vector<uint8_t>& trailerBytes) {
    TCatalogTrailer trailer;
    trailer.Total = CatalogTotal;
    for (const TCatalogEntry* entry = CatalogHead.get(); entry; entry = entry->Next.get()) {
        trailer.Records.push_back({entry->Name, entry->Offset, entry->Size});
    }
    const std::vector<std::string> problems = CatalogLayoutProblems(trailer);
    if (!problems.empty()) RaiseDamagedCatalog(problems.front());
    if (CatalogChecks) {
        const std::string problem = CatalogChecksumProblem(*CatalogChecks, trailerBytes.data(), trailerBytes.size());
        if (!problem.empty()) RaiseDamagedCatalog(problem);
    }
}

// Where the trailer ends: the file's end, or the start of a signature's certificate table.
int64_t TrailerEnd(TBinaryFile& self) {
    const int64_t fileLength = self.FileSize();
    std::vector<uint8_t> head(static_cast<size_t>(std::min<int64_t>(fileLength, int64_t(TrailerEndHeaderSpan))));
    self.Seek(0);
    self.BlockReadExact(head.data(), head.size());
    const TTrailerEnd end = FindTrailerEnd(head.data(), head.size(), uint64_t(fileLength));
    if (!end.Problem.empty()) RaiseDamagedCatalog(end.Problem);
    return int64_t(end.End);
}

}  // namespace

void ReadCatalog() {
    TBinaryFile self;
    self.Reset(ModuleFileName(), FileModeRead | FileShareDenyWrite);
    // "length" from here on is where the trailer ends, read backwards from there as always.
    const int64_t length = TrailerEnd(self);

    uint8_t total[4];
    self.Seek(length - 4);
    self.BlockReadExact(total, 4);
    CatalogTotal = LoadInt32Le(total);

    uint8_t count = 0;
    self.Seek(length - 5);
    self.BlockReadExact(&count, 1);

    ReleaseCatalog();
    std::string problem = CatalogCountProblem(length, count);
    if (!problem.empty()) RaiseDamagedCatalog(problem);

    const int64_t recordsStart = length - 5 - int64_t(CatalogRecordSize) * count;
    ReadChecksumBlock(self, recordsStart);
    self.Seek(recordsStart);
    // The trailer's bytes in file order (records, count, total), for the checksum block.
    std::vector<uint8_t> trailerBytes;
    std::unique_ptr<TCatalogEntry>* tail = &CatalogHead;
    for (int i = 0; i < count; ++i) {
        uint8_t record[CatalogRecordSize];
        self.BlockReadExact(record, sizeof record);
        trailerBytes.insert(trailerBytes.end(), record, record + sizeof record);
        if (record[0] > CatalogNameCapacity) {
            RaiseDamagedCatalog("a name length of " + std::to_string(record[0]) + " does not fit its record");
        }
        TCatalogRecord decoded = DecodeCatalogRecord(record);
        auto entry = std::make_unique<TCatalogEntry>();
        entry->Name = std::move(decoded.Name);
        entry->Offset = decoded.Offset;
        entry->Size = decoded.Size;
        *tail = std::move(entry);
        tail = &(*tail)->Next;
    }
    self.Close();
    trailerBytes.push_back(count);
    trailerBytes.insert(trailerBytes.end(), total, total + sizeof total);
    CheckCatalog(trailerBytes);
}

void ReleaseCatalog() noexcept {
    // One entry at a time, first to last, so a long list never recurses through its destructors.
    while (CatalogHead) CatalogHead = std::move(CatalogHead->Next);
}
