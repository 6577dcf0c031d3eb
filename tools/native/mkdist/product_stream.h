// The decoded stream of a distribution: the main executable's bytes followed by those of every
// catalogue entry, and the catalogue that describes them. Planned from the files' sizes; the
// bytes are read later, in blocks, while they are packed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/catalog_trailer.h"
#include "console.h"

struct TProductStream {
    std::vector<std::string> Paths;           // the files in stream order, the main executable first
    std::vector<uint64_t> Sizes;              // their sizes in the stream: the file's, and its tail's
    std::vector<std::vector<uint8_t>> Tails;  // bytes packed after a file's own (the product description)
    uint64_t TotalBytes = 0;
    TCatalogTrailer Catalog;
};

// Checks the FILE names of a pack (bare names; at most 255 entries; the catalogue they make as
// CatalogLayoutProblems judges it) and the total size, and plans the stream of ProductDir/Files[i].
// Raises Exception naming the file at fault. Warns when no entry is the uninstall program.
// UninstallerTail is packed after the uninstall program's bytes (the product description, which
// it reads from its own file).
TProductStream PlanProductStream(const std::string& ProductDir, const std::vector<std::string>& Files,
                                 const TConsole& Console, const std::vector<uint8_t>& UninstallerTail = {});
