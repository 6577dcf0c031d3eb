#include "uninstall_entry.h"

#include <windows.h>

#include "catalog/distribution_format.h"  // UninstallKey
#include "paths.h"
#include "product_identity.h"
#include "rtl/win_handles.h"

namespace {

// The entry's subkey, as the setup program names it.
constexpr const char* ProductKey = GLYPHWORK_PRODUCT_NAME;
constexpr const char* MakerKey = "Software\\Tallowbeck";
// Every value the setup program writes into the entry.
constexpr const char* EntryValues[] = {"DisplayName", "UnInstallString", "DisplayVersion", "Publisher",
                                       "DisplayIcon", "InstallLocation", "EstimatedSize",  "QuietUninstallString",
                                       "NoModify",    "NoRepair"};

std::string ReadString(HKEY key, const char* name) {
    char value[MAX_PATH * 2];
    DWORD size = sizeof value - 1;
    DWORD type = 0;
    if (::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return "";
    value[size] = '\0';
    return value;
}

}  // namespace

std::string RegisteredUninstaller() {
    HKEY raw = nullptr;
    const std::string key = std::string(UninstallKey) + "\\" + ProductKey;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) return "";
    UniqueRegKey entry(raw);
    return ReadString(entry.Get(), "UnInstallString");
}

void RemoveUninstallEntry(const std::string& uninstaller, TRemovalReport& report) {
    const std::string where = std::string("HKEY_LOCAL_MACHINE\\") + UninstallKey + "\\" + ProductKey;
    HKEY raw = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, UninstallKey, 0, KEY_ALL_ACCESS, &raw) != ERROR_SUCCESS) return;
    UniqueRegKey parent(raw);
    if (::RegOpenKeyExA(parent.Get(), ProductKey, 0, KEY_ALL_ACCESS, &raw) != ERROR_SUCCESS) return;
    UniqueRegKey entry(raw);

    const std::string command = ReadString(entry.Get(), "UnInstallString");
    if (!command.empty() && !SamePath(command, uninstaller)) return;

    for (const char* name : EntryValues) {
        const LONG result = ::RegDeleteValueA(entry.Get(), name);
        if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
            report.NotRemoved.push_back(where + ", value " + name);
    }
    DWORD subkeys = 0;
    DWORD values = 0;
    if (::RegQueryInfoKeyA(entry.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                           nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return;
    entry.Reset();
    // Values another program added to our key are not ours to delete; then the key stays too.
    if (subkeys == 0 && values == 0 && ::RegDeleteKeyA(parent.Get(), ProductKey) != ERROR_SUCCESS)
        report.NotRemoved.push_back(where);
}

void RemoveMakerKeyWhenEmpty() {
    HKEY raw = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, MakerKey, 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) return;
    UniqueRegKey maker(raw);
    DWORD subkeys = 0;
    DWORD values = 0;
    const bool read = ::RegQueryInfoKeyA(maker.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                         nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    maker.Reset();
    if (read && subkeys == 0 && values == 0) ::RegDeleteKeyA(HKEY_CURRENT_USER, MakerKey);
}
