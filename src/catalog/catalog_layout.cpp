#include "catalog/catalog_layout.h"

#include <algorithm>
#include <vector>

#include "catalog/catalog_checks.h"
#include "catalog/distribution_format.h"

namespace {

std::string EntryLabel(size_t Index, const TCatalogRecord& Record) {
    return "entry " + std::to_string(Index + 1) + " (\"" + Record.Name + "\")";
}

}  // namespace

std::vector<std::string> CatalogLayoutProblems(const TCatalogTrailer& Trailer) {
    std::vector<std::string> problems;
    const auto& records = Trailer.Records;
    if (records.empty()) {
        problems.push_back("the catalogue has no entries, so the main executable's length is unknown");
        return problems;
    }
    if (records.front().Offset <= 0) {
        problems.push_back("the first entry's offset is " + std::to_string(records.front().Offset) +
                           "; it must be the main executable's length, above 0");
    }
    // Windows file names ignore case (accented letters too), so two names that differ only in
    // case are one file.
    // Upper-case names of the entries so far, in order (at most 255: searched from the front).
    std::vector<std::string> seen;
    int64_t expectedOffset = records.front().Offset;
    for (size_t i = 0; i < records.size(); ++i) {
        const TCatalogRecord& record = records[i];
        const std::string nameProblem = CatalogNameProblem(record.Name);
        // The problem quotes the name itself.
        if (!nameProblem.empty()) problems.push_back("entry " + std::to_string(i + 1) + ": " + nameProblem);
        // The split reads the main executable while it writes the entries; an entry of that name
        // would overwrite it.
        if (SameNameIgnoringCase(record.Name, MainExeFileName)) {
            problems.push_back(EntryLabel(i, record) + " has the main executable's name " + MainExeFileName);
        }
        // The setup program writes its install record last; an entry of that name would be lost
        // to it, and the uninstaller would read the product's bytes as the record.
        if (SameNameIgnoringCase(record.Name, InstallRecordName)) {
            problems.push_back(EntryLabel(i, record) + " has the install record's name " + InstallRecordName);
        }
        seen.push_back(UpperCaseName(record.Name));
        const auto first = std::find(seen.begin(), seen.end() - 1, seen.back());
        if (first != seen.end() - 1) {
            problems.push_back(EntryLabel(i, record) + " has the same name as entry " +
                               std::to_string(first - seen.begin() + 1));
        }
        if (record.Size < 0) {
            problems.push_back(EntryLabel(i, record) + " has a negative size " + std::to_string(record.Size));
        }
        if (record.Offset != expectedOffset) {
            problems.push_back(EntryLabel(i, record) + " starts at " + std::to_string(record.Offset) +
                               " but the entry before it ends at " + std::to_string(expectedOffset));
        }
        expectedOffset = int64_t(record.Offset) + record.Size;
    }
    if (expectedOffset != Trailer.Total) {
        problems.push_back("the last entry ends at " + std::to_string(expectedOffset) + " but the catalogue total is " +
                           std::to_string(Trailer.Total));
    }
    return problems;
}
