#include "uninstall_entry.h"

#include <windows.h>

#include "catalog/distribution_format.h"  // UninstallKey
#include "paths.h"
#include "product_identity.h"
#include "rtl/win_handles.h"

void ReportLeftEntry(TRemovalReport& report) {
    const std::string key = std::string(UninstallKey) + "\\" + ProductNames().Product;
    HKEY raw = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) return;
    UniqueRegKey entry(raw);
    DWORD subkeys = 0;
    DWORD values = 0;
    // Values another program added to our key are not ours to delete; then the key stays, rightly.
    if (::RegQueryInfoKeyA(entry.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                           nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
        subkeys == 0 && values == 0)
        report.NotRemoved.push_back("HKEY_LOCAL_MACHINE\\" + key);
}
