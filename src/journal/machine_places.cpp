/*
 * Reads three places of this machine through Windows calls; each gives an empty string when the
 * call fails or its answer does not fit the buffer, so callers can treat empty as unknown.
 */
#include "journal/machine_places.h"

#include <windows.h>

#include "catalog/distribution_format.h"
#include "rtl/bin_file.h"
#include "rtl/win_handles.h"

std::string WindowsHelpFolder() {
    char windows[MAX_PATH + 1] = {};
    const UINT n = ::GetWindowsDirectoryA(windows, sizeof windows);
    // A result of zero is failure, and one not below the buffer's size is the length still needed,
    // so both give empty.
    return n > 0 && n < sizeof windows ? JoinPath(std::string(windows, n), HelpFolderName) : std::string();
}

std::string ProgramsFolder() {
    HKEY raw = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\microsoft\\windows\\currentversion\\explorer\\Shell Folders", 0,
                        KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS)
        return {};
    const UniqueRegKey key(raw);
    char value[MAX_PATH * 2] = {};
    // One byte short of the buffer, so the string stays null-terminated even when the stored value
    // is not.
    DWORD size = sizeof value - 1, type = 0;
    if (::RegQueryValueExA(key.Get(), "programs", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    return value;
}

std::string TemporaryFolder() {
    char folder[MAX_PATH + 1] = {};
    const DWORD n = ::GetTempPathA(sizeof folder, folder);
    return n > 0 && n < sizeof folder ? std::string(folder, n) : std::string();
}
