// Reading a built distribution back: the setup program with its catalogue, and the volumes
// joined into the archive the way the setup program's assembly stage joins them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/appended_catalog.h"

// The file's bytes and the catalogue read from them (TAppendedCatalog).
struct TSetupFile : TAppendedCatalog {
    std::string Path;
    std::vector<uint8_t> Bytes;
};

// Reads Path and the catalogue at its end (in front of the certificate table of a signed file,
// see catalog/trailer_end.h). Raises Exception naming the file when it cannot be read, its
// signature's table is refused, or the bytes there are no catalogue.
TSetupFile ReadSetupFile(const std::string& Path);

// Makes the names the distribution's product description gives (or the built-in ones when it has
// none) the ones the volumes and the main executable are read by.
void UseNamesOf(const TSetupFile& Setup);

// Everything wrong with a setup file for installing: not a PE executable, catalogue overlapping
// the image, a damaged checksum block, what CatalogLayoutProblems finds, a catalogue that does not
// match the checksum block. Empty when it is sound.
std::vector<std::string> SetupFileProblems(const TSetupFile& Setup);

// The setup program in Folder: Folder/Name when a name is given; otherwise the one file there
// with a sound catalogue, or else the one ".exe" file. Raises Exception when none or several fit.
std::string FindSetupProgram(const std::string& Folder, const std::optional<std::string>& Name);

struct TVolumeSet {
    std::vector<std::string> Paths;   // Glyphwor.001, .002, ... in order
    std::vector<uint64_t> Sizes;      // their lengths
    uint64_t TotalBytes = 0;          // the archive they make joined
    std::vector<std::string> Beyond;  // files named like volumes that the distribution does not use
};

// The volumes in Folder, from Glyphwor.001 up to the last one without a gap; their bytes are not
// read. Files named like later volumes (after a gap) go to Beyond. Raises Exception when
// Glyphwor.001 is missing.
TVolumeSet ReadVolumes(const std::string& Folder);

// Keeps the first Count volumes and moves the others to Beyond: the setup program copies
// Count volumes and never opens the rest.
void KeepFirstVolumes(TVolumeSet& Volumes, size_t Count);

// Numbers of the files named like volumes ("Glyphwor.NNN", any case) in Folder, ascending.
std::vector<int> VolumeNumbersIn(const std::string& Folder);
