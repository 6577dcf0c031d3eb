/*
 * Finds the installed product by following its uninstall entry in HKLM to the uninstaller's
 * folder, then confirming that folder with the install record found there. It also tells whether a
 * path lies where product files are written. ReadInstallRecord opens, size-checks and decodes the
 * record, and checks that the record names the folder it was found in. InstalledProductFolder
 * chains the registry lookup and that check, and gives an empty result when either fails.
 */
#include "journal/installed_product.h"

#include <windows.h>

#include "catalog/distribution_format.h"
#include "journal/machine_places.h"
#include "rtl/bin_file.h"
#include "rtl/path_text.h"
#include "rtl/win_handles.h"

namespace {

// Records are a few kilobytes; anything much larger is not one.
constexpr DWORD MaxRecordBytes = 4u << 20;

}  // namespace

std::string RegisteredUninstaller(const std::string& product) {
    HKEY raw = nullptr;
    const std::string key = std::string(UninstallKey) + "\\" + product;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) return "";
    UniqueRegKey entry(raw);
    char value[MAX_PATH * 2];
    // One byte is held back so that the terminator written at value[size] stays inside the buffer;
    // a longer value fails the query and gives an empty result.
    DWORD size = sizeof value - 1;
    DWORD type = 0;
    if (::RegQueryValueExA(entry.Get(), "UnInstallString", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return "";
    // A registry string need not end in a terminator, so one is added after the bytes returned.
    value[size] = '\0';
    return value;
}

bool ReadInstallRecord(const std::string& folder, TInstallRecord& record, std::string& problem) {
    const std::string path = JoinPath(folder, InstallRecordName);
    UniqueFileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        problem = "its install record " + path + " is missing";
        return false;
    }
    LARGE_INTEGER size{};
    // A file larger than MaxRecordBytes (4 MiB) is reported as unreadable before anything is
    // allocated for it.
    if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart > MaxRecordBytes) {
        problem = "its install record " + path + " cannot be read";
        return false;
    }
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    // An empty file skips the read and is decoded as an empty string; a short read counts as
    // unreadable.
    if (!bytes.empty() &&
        (!::ReadFile(file.Get(), &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr) || got != bytes.size())) {
        problem = "its install record " + path + " cannot be read";
        return false;
    }
    // DecodeInstallRecord returns an empty text on success and a description of the damage
    // otherwise.
    const std::string damage = DecodeInstallRecord(bytes, record);
    if (!damage.empty()) {
        problem = "its install record " + path + " is damaged (" + damage + ")";
        return false;
    }
    // Compared as full long paths: the uninstaller may know the folder by a short name.
    if (!SamePath(WithoutTrailingBackslash(record.Folder), WithoutTrailingBackslash(folder))) {
        problem = "its install record " + path + " belongs to " + record.Folder;
        return false;
    }
    return true;
}

std::string InstalledProductFolder(const std::string& product, const std::string& uninstallerName) {
    const std::string uninstaller = RegisteredUninstaller(product);
    const std::string folder = WithoutTrailingBackslash(ExtractFilePath(uninstaller));
    // Only the full path of the product's own uninstaller, as the setup program writes it.
    if (folder.size() < 3 || folder[1] != ':' || !SamePathText(JoinPath(folder, uninstallerName), uninstaller))
        return {};
    TInstallRecord record;
    std::string problem;
    if (!ReadInstallRecord(folder, record, problem)) return {};
    // The record's own Folder is returned; ReadInstallRecord has found it to be the same path,
    // though it may be spelled differently.
    return record.Folder;
}

bool InPlaceOfTheProduct(const std::string& path, const std::string& folder) {
    const size_t slash = path.find_last_of("\\/");
    // Without a separator there is no parent folder to compare.
    if (slash == std::string::npos) return false;
    // Only the direct parent is compared: C:\Prog\sub\a.dll has parent C:\Prog\sub and fails for
    // the folder C:\Prog.
    const std::string parent = WithoutTrailingBackslash(path.substr(0, slash + 1));
    const std::string help = WindowsHelpFolder();
    // An empty help folder never matches.
    return SamePath(parent, WithoutTrailingBackslash(folder)) || (!help.empty() && SamePath(parent, help));
}
