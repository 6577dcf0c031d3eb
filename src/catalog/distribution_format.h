// The rules of the distribution format that the setup program and every mkdist command share,
// so that what one of them accepts the others accept too: file names, limits, where an entry is
// installed, and how names are compared. Portable: no Windows header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "catalog/catalog_record.h"   // CatalogNameCapacity, CatalogRecordSize
#include "catalog/catalog_trailer.h"  // CatalogMaxEntries

// Files are moved in blocks of this many bytes: volume copy, stream adapters, split.
constexpr size_t TransferBlockSize = 2048;
// Volumes are "Glyphwor.001", "Glyphwor.002", ...: the disk number replaces the extension.
constexpr const char* VolumeBaseName = "Glyphwor";
// The volumes joined, in the destination folder, until the decode has read it.
constexpr const char* ArchiveFileName = "Glyphwor._TB";
// The setup program copies disks 1 to 4 at most.
constexpr int MaxVolumes = 4;
// How many volumes the setup program copies for the configuration's DiskCount: below 2 it copies
// the first alone, above MaxVolumes it stops at MaxVolumes.
int VolumesCopiedFor(int64_t DiskCount);
// The decoded stream is written under this name, and the main executable keeps it.
constexpr const char* MainExeFileName = "Glyphwork.Exe";
// The install record's file in the destination folder: no catalogue entry may take its name.
constexpr const char* InstallRecordName = "INSTALL.REC";
// The uninstall entry runs this file from the destination folder.
constexpr const char* UninstallExeFileName = "UnInstal.Exe";
// The key below HKLM whose subkeys are the machine's list of removable programs: the setup
// program writes the product's entry there (a subkey named after the product), the uninstaller
// removes it.
constexpr const char* UninstallKey = "Software\\microsoft\\windows\\currentversion\\uninstall";
// The maker's key below HKEY_CURRENT_USER: the destination page reads the proposed folder there
// (and makes the key when it is missing); the uninstaller removes it again when it is empty.
constexpr const char* MakerKey = "Software\\Tallowbeck";
// The uninstaller's copies of itself in the temporary folder begin so (the running original,
// moved aside, too).
constexpr const char* UninstallerCopyPrefix = "GlyphworkUninstall-";

// ".001" for Number 1.
std::string VolumeExtension(int Number);
// The highest number a volume's three-digit extension can hold.
constexpr int HighestVolumeNumber = 999;
// "Glyphwor.001" for Number 1.
std::string VolumeFileName(int Number);

// The upper case Windows compares file names by, for ANSI names in code page 1252: the ASCII
// letters and the accented ones (é and É, š and Š, ÿ and Ÿ name the same file).
std::string UpperCaseName(std::string Text);
bool SameNameIgnoringCase(const std::string& A, const std::string& B);

// Where the setup program puts an entry, by the extension of its name (case ignored): ".HLP" into
// the Windows help folder; ".LIB" and ".DTP" into the destination but never over a file already
// there (the user's libraries and documents); everything else into the destination.
enum class TEntryPlacement { Destination, HelpFolder, KeptIfPresent };
TEntryPlacement PlacementOf(const std::string& Name);
// The help folder is this subfolder of the Windows folder (mkdist unpack: of its output folder).
constexpr const char* HelpFolderName = "Help";
