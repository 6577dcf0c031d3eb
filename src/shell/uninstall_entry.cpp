// The product's entry in the machine's list of removable programs.
#include <cstdint>
#include <string>

#include "common/config.h"
#include "common/globals.h"
#include "common/install_journal.h"
#include "product_identity.h"
#include "rtl/path_text.h"
#include "rtl/reg_ini_file.h"
#include "shell/shell.h"

namespace {

// What the list of installed programs and deployment tools read beside the two values the entry
// always had. Each is journalled before it is written, so a failure puts the earlier entry back.
constexpr const char* DetailValues[] = {"DisplayVersion",  "Publisher",     "DisplayIcon",
                                        "InstallLocation", "EstimatedSize", "QuietUninstallString",
                                        "NoModify",        "NoRepair"};

// Kilobytes, rounded up, of everything the decoded stream holds: the main executable and every
// catalogue entry, which is what the installation puts on the disk.
uint32_t EstimatedKilobytes(int32_t decodedBytes) {
    const int64_t total = decodedBytes > 0 ? int64_t(decodedBytes) : 0;
    return static_cast<uint32_t>((total + 1023) / 1024);
}

}  // namespace

void WriteUninstallEntry(int32_t decodedBytes) {
    // Made on the current user's side first (which creates the key there too), then moved over.
    TRegIniFile registry(UninstallKey);
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    // Without the uninstall key the entry would land directly below the machine's root, where no
    // one looks for it; the user is told instead, as when the entry's own key cannot be made.
    if (!registry.OpenKey(UninstallKey, true)) throw ERegistryException("Failed to create key " + Config.ProductName);
    // The earlier values are kept, so a failure of any write leaves no half-written entry.
    const std::string entryKey = std::string(UninstallKey) + "\\" + Config.ProductName;
    JournalRegistryValue(HKEY_LOCAL_MACHINE, entryKey, "DisplayName");
    JournalRegistryValue(HKEY_LOCAL_MACHINE, entryKey, "UnInstallString");
    for (const char* name : DetailValues) JournalRegistryValue(HKEY_LOCAL_MACHINE, entryKey, name);

    const std::string uninstaller = JoinPath(DestDir, Config.UninstallExeName);
    registry.WriteString(Config.ProductName, "DisplayName", Config.ProductName);
    registry.WriteString(Config.ProductName, "UnInstallString", uninstaller);

    registry.WriteString(Config.ProductName, "DisplayVersion", GLYPHWORK_VERSION_TEXT);
    registry.WriteString(Config.ProductName, "Publisher", GLYPHWORK_PUBLISHER);
    registry.WriteString(Config.ProductName, "DisplayIcon", JoinPath(DestDir, Config.MainExeName) + ",0");
    registry.WriteString(Config.ProductName, "InstallLocation", DestDir);
    registry.WriteInteger(Config.ProductName, "EstimatedSize", EstimatedKilobytes(decodedBytes));
    // Quoted: the folder may hold blanks, and the switch must not be taken for part of the path.
    registry.WriteString(Config.ProductName, "QuietUninstallString", "\"" + uninstaller + "\" /SILENT");
    registry.WriteInteger(Config.ProductName, "NoModify", 1);
    registry.WriteInteger(Config.ProductName, "NoRepair", 1);
}
