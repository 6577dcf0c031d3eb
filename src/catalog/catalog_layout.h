// The one judgement of a catalogue, made by the setup program before it writes anything and by
// every mkdist command: the main executable first, then every entry right after the one before
// it, the total at the end of the last entry, and names that are safe and distinct on Windows.
#pragma once

#include <string>
#include <vector>

#include "catalog/catalog_trailer.h"

// Every way Trailer breaks the layout or holds a name that is unsafe to install, one message
// each, in catalogue order: no entries; a first offset that is not above 0 (the main executable's
// length); an entry that does not start where the one before it ends (a gap, an overlap, entries
// out of order); a negative size; a total other than the last entry's end; a name that
// CatalogNameProblem refuses, that another entry has in any case, or that is the main
// executable's. Empty when the catalogue is sound.
std::vector<std::string> CatalogLayoutProblems(const TCatalogTrailer& Trailer);
