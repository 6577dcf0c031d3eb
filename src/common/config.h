// The values that make this setup program install this product. Built in: Glyphwork's. A
// distribution packed with a product description replaces the product's names and texts at
// start-up (setup/packed_product.h); four fields change while the program runs (noted below).
#pragma once

#include <cstdint>
#include <string>

// A Windows colour value, 0x00BBGGRR.
using TColor = uint32_t;

struct TInstallerConfig {
    TColor GradientFrom;
    TColor GradientTo;
    TColor TitleColor;
    int32_t DiskCount;         // volumes to join (from the packed block); above 4 act as 4, below 2 as 1
    std::string ShortcutName;  // replaced on the Group page; ".LNK" appended by the shortcut
    std::string MainExeName;   // extension set to ".Exe" before the product is started
    std::string ProductName;
    std::string VolumeName;  // extension replaced before each further disk
    std::string ArchiveName;
    std::string ProposedDir;  // replaced by the destination page before it is shown
    std::string NoticeText;
    std::string TitleText;
    std::string CancelPrompt;
    std::string AbortMessage;
    std::string WrongDiskMessage;
    std::string SuccessPrefix;
    int32_t AssemblyTotalBytes;  // bytes over all volumes at which the copy bar reads 100 % (packed block)
    std::string AgreementText;
    std::string UninstallExeName;
    std::string Publisher;       // the uninstall entry's Publisher
    std::string DisplayVersion;  // the uninstall entry's DisplayVersion
    std::string ProductFolder;   // the folder proposed under Program Files, and the maker key's subkey
    std::string DiskPrompt;      // the question for a further disk, its number appended
    std::string LogoBmp;         // a BMP file's bytes for the backdrop; empty: the program's own logo
};

extern TInstallerConfig Config;

// The texts made of the product's names, for the built-in values and a product description's alike:
// the folder proposed under Program Files and the completion question's beginning.
std::string ProposedDirFor(const std::string& folder);
std::string SuccessPrefixFor(const std::string& product);

// The licence agreement shown on the licence page.
extern const char* const LicenseAgreement;

// The product's name as the dialog templates spell it; a packed product's replaces it there.
extern const char* const BuiltInProductName;
