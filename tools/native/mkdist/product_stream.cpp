/*
 * Plans a distribution's decoded stream before any file is read. CheckNames first rejects a bad
 * list of names. Then PlanProductStream records each file's path, tail and size, totals them, and
 * lays out the catalogue records one after another following the main executable. Finally it
 * rejects a layout the setup program would refuse, and it only warns when no entry is the
 * uninstall program.
 */
#include "product_stream.h"

#include <limits>

#include "catalog/catalog_checks.h"
#include "catalog/catalog_layout.h"
#include "distribution_names.h"
#include "file_access.h"
#include "rtl/exception.h"

namespace {

// Offsets and the total are signed 32-bit in the catalogue.
constexpr uint64_t MaxStreamBytes = uint64_t(std::numeric_limits<int32_t>::max());

// What can be told from the names alone, before any file is looked at.
void CheckNames(const std::vector<std::string>& Files) {
    // At least two names are needed: the main executable and at least one catalogue entry.
    if (Files.size() < 2) {
        throw Exception(
            "give the main executable and at least one more file: the setup program "
            "cuts the main executable at the first catalogue entry");
    }
    // The main executable is not a catalogue entry, so only the remaining names count against the
    // limit.
    if (Files.size() - 1 > size_t(CatalogMaxEntries)) {
        throw Exception(std::to_string(Files.size() - 1) + " catalogue entries given; the catalogue holds at most " +
                        std::to_string(CatalogMaxEntries) + " (its count is one byte)");
    }
    // Only the main executable is checked for path separators here; every entry's name goes
    // through CatalogNameProblem instead.
    if (Files[0].find_first_of("/\\") != std::string::npos) {
        throw Exception(Files[0] + ": give the bare name of a file in the product folder, without a path");
    }
    for (size_t i = 1; i < Files.size(); ++i) {
        const std::string problem = CatalogNameProblem(Files[i]);
        if (!problem.empty()) throw Exception("catalogue entry " + std::to_string(i) + ": " + problem);
    }
}

}  // namespace

TProductStream PlanProductStream(const std::string& ProductDir, const std::vector<std::string>& Files,
                                 const TConsole& Console, const std::vector<uint8_t>& UninstallerTail) {
    CheckNames(Files);

    TProductStream stream;
    for (size_t i = 0; i < Files.size(); ++i) {
        stream.Paths.push_back(PathIn(ProductDir, Files[i]));
        // Only a catalogue entry whose name matches the uninstall program, ignoring case, gets the
        // tail; the main executable never does.
        const bool uninstaller = i > 0 && SameNameIgnoringCase(Files[i], UninstallExeFileName);
        stream.Tails.push_back(uninstaller ? UninstallerTail : std::vector<uint8_t>());
        // A file's stream size is its size on disk plus its tail, so the uninstall program grows
        // by UninstallerTail.size().
        stream.Sizes.push_back(RegularFileSize(stream.Paths.back()) + stream.Tails.back().size());
        stream.TotalBytes += stream.Sizes.back();
    }
    // MaxStreamBytes is the largest int32_t, so a total of 2147483647 passes and every int32_t
    // cast below stays in range.
    if (stream.TotalBytes > MaxStreamBytes) {
        throw Exception("the files add up to " + std::to_string(stream.TotalBytes) +
                        " bytes; the decoded stream must stay below 2 GiB (2147483648 bytes) "
                        "because the catalogue's offsets are signed 32-bit");
    }
    // The first entry's offset is the main executable's size, so an empty main executable would
    // place the first entry at offset 0.
    if (stream.Sizes[0] == 0) throw Exception(stream.Paths[0] + ": the main executable is empty");

    // Offsets accumulate from the main executable's size. For sizes 1000, 200 and 300, the entries
    // start at 1000 and 1200, and the total is 1500.
    uint64_t offset = stream.Sizes[0];
    for (size_t i = 1; i < Files.size(); ++i) {
        stream.Catalog.Records.push_back({Files[i], int32_t(offset), int32_t(stream.Sizes[i])});
        offset += stream.Sizes[i];
    }
    stream.Catalog.Total = int32_t(stream.TotalBytes);
    // The same judgement the setup program makes of the catalogue it will read.
    const std::vector<std::string> problems = CatalogLayoutProblems(stream.Catalog);
    if (!problems.empty()) throw Exception("the catalogue cannot be installed: " + problems.front());

    // A missing uninstall entry is only a warning; the plan is still returned.
    bool hasUninstaller = false;
    for (const TCatalogRecord& record : stream.Catalog.Records) {
        hasUninstaller = hasUninstaller || SameNameIgnoringCase(record.Name, UninstallExeFileName);
    }
    if (!hasUninstaller) {
        Console.Warn(std::string("no entry is named ") + UninstallExeFileName +
                     "; the uninstall entry the setup program records will name a missing file");
    }
    return stream;
}
