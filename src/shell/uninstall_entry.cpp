// The product's entry in the machine's list of removable programs.
#include <cstdint>
#include <string>
#include <utility>

#include "common/config.h"
#include "common/globals.h"
#include "journal/install_journal.h"
#include "rtl/path_text.h"
#include "rtl/reg_ini_file.h"
#include "shell/shell.h"

namespace {

// Kilobytes, rounded up, of everything the decoded stream holds: the main executable and every
// catalogue entry, which is what the installation puts on the disk.
uint32_t EstimatedKilobytes(int32_t decodedBytes) {
    const int64_t total = decodedBytes > 0 ? int64_t(decodedBytes) : 0;
    return static_cast<uint32_t>((total + 1023) / 1024);
}

TJournalValue Text(const std::string& text) { return {true, REG_SZ, std::string(text.c_str(), text.size() + 1)}; }

TJournalValue Number(uint32_t number) {
    const DWORD data = number;
    return {true, REG_DWORD, std::string(reinterpret_cast<const char*>(&data), sizeof data)};
}

}  // namespace

void JournalUninstallEntry(int32_t decodedBytes) {
    // Made on the current user's side first (which creates the key there too), then moved over.
    TRegIniFile registry(UninstallKey);
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    // Without the uninstall key the entry would land directly below the machine's root, where no
    // one looks for it; the user is told instead, as when the entry's own key cannot be made.
    if (!registry.OpenKey(UninstallKey, true)) throw ERegistryException("Failed to create key " + Config.ProductName);
    // Each value with its earlier contents: written once the installation is complete, put back
    // as it was should the run stop before.
    const std::string entryKey = std::string(UninstallKey) + "\\" + Config.ProductName;
    const std::string uninstaller = JoinPath(DestDir, Config.UninstallExeName);
    const std::pair<const char*, TJournalValue> values[] = {
        {"DisplayName", Text(Config.ProductName)},
        {"UnInstallString", Text(uninstaller)},
        {"DisplayVersion", Text(Config.DisplayVersion)},
        {"Publisher", Text(Config.Publisher)},
        {"DisplayIcon", Text(JoinPath(DestDir, Config.MainExeName) + ",0")},
        {"InstallLocation", Text(DestDir)},
        {"EstimatedSize", Number(EstimatedKilobytes(decodedBytes))},
        // Quoted: the folder may hold blanks, and the switch must not be taken for part of the path.
        {"QuietUninstallString", Text("\"" + uninstaller + "\" /SILENT")},
        {"NoModify", Number(1)},
        {"NoRepair", Number(1)},
    };
    for (const auto& value : values) JournalRegistryValue(HKEY_LOCAL_MACHINE, entryKey, value.first, value.second);
    // Made now, before the commit point, so that an entry that cannot be made stops the run while
    // it can still be taken back (the journal deletes the key again when the run made it).
    TRegIniFile entry(UninstallKey);
    entry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!entry.OpenKey(entryKey, true)) throw ERegistryException("Failed to create key " + Config.ProductName);
}
