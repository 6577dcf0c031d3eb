/*
 * Gives each entry placement the words mkdist list prints for it, with plain "destination" as the
 * fallback.
 */
#include "distribution_names.h"

const char* DescribePlacement(TEntryPlacement Placement) {
    switch (Placement) {
    case TEntryPlacement::HelpFolder:
        return "Windows help folder";
    case TEntryPlacement::KeptIfPresent:
        return "destination, kept if present";
    case TEntryPlacement::Destination:
        break;
    }
    return "destination";
}
