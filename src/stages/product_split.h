// The split that follows the decode: every catalogue entry's byte range of the main executable
// goes into a file of its own, and the main executable is cut back to its own length.
#pragma once

#include <string>
#include <vector>

#include "stages/integrity_checks.h"

// Runs without a message pump and cannot be cancelled. A main executable that is shorter than
// an entry's range raises EInOutError ("Read beyond end of file"), and so does a file that can
// be written neither at its place nor in the destination folder (the error names the file).
// Every file written is journalled, so the driver can take the installation back.
void SplitProduct();

// A file the split wrote (the main executable included, as it was cut back): size and CRC-32 of
// the bytes as they went to the disk. Null for a path the split did not write.
const TFileCheck* WrittenProductFile(const std::string& path);

// The files of the destination folder that the split kept (libraries and documents that were
// there before), in the order of the catalogue.
const std::vector<std::string>& KeptProductFiles();
