// The catalogue of the product's files, read from the trailer at the end of the setup
// program's own file (in front of its signature, when it is signed: catalog/trailer_end.h):
// where each file lies in the decoded stream and how long that stream is.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "catalog/checksum_block.h"

// One product file: its bare name and its byte range in the decoded stream.
struct TCatalogEntry {
    std::string Name;  // the counted characters only; the record's filler is never kept
    int32_t Offset = 0;
    int32_t Size = 0;
    std::unique_ptr<TCatalogEntry> Next;  // the following entry; empty after the last
};

// The first entry of the list, in trailer order; empty when no catalogue is held.
extern std::unique_ptr<TCatalogEntry> CatalogHead;
// Length in bytes of the whole decoded stream.
extern int32_t CatalogTotal;
// The checksum block in front of the records, when the trailer has one (integrity_checks.h checks
// the volumes and the decoded stream against it; without it every check there passes).
extern std::optional<TDistributionChecksums> CatalogChecks;

// Reads the trailer of the running program's file into CatalogHead, CatalogTotal and
// CatalogChecks, as mkdist reads a setup program's (catalog/appended_catalog.h). A signature's
// certificate table that FindTrailerEnd refuses, a trailer that is cut short, a damaged checksum
// block, a catalogue that does not start where the executable image ends, one that
// CatalogLayoutProblems refuses or one that does not match the checksum block raises EInOutError
// before anything has been written.
void ReadCatalog();

// Releases the entries first to last and leaves the list empty.
void ReleaseCatalog() noexcept;
