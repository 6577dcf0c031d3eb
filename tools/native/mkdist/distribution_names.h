// What the packager adds to the shared rules of the distribution format.
#pragma once

#include <cstdint>

#include "catalog/distribution_format.h"

// A 3.5" high-density disk as formatted by DOS and Windows.
constexpr int64_t DefaultDiskSize = 1457664;

// The placement as mkdist list shows it.
const char* DescribePlacement(TEntryPlacement Placement);
