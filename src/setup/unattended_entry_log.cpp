// What a completed run logs of what it left: the shortcut, the install record and the uninstall
// entry's values as the registry now holds them.
#include <cstring>
#include <vector>

#include "common/config.h"
#include "common/globals.h"
#include "common/install_log.h"
#include "common/run_mode.h"
#include "journal/install_journal.h"
#include "records/install_record.h"
#include "rtl/bin_file.h"
#include "rtl/win_handles.h"
#include "setup/unattended.h"
#include "shell/shell.h"

namespace {

// Strings are shown quoted and cut at their first null, so a REG_SZ of "abc" whose Size 4 counts
// the terminator gives "abc" in quotes. A four-byte REG_DWORD holding 1 gives "1 (REG_DWORD)".
// Anything else, an empty string included, gives only its byte count and type number.
std::string RegistryValueText(DWORD type, const std::vector<BYTE>& data, DWORD size) {
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
        std::string text(reinterpret_cast<const char*>(data.data()), size);
        // This is npos when no null lies within Size, and substr then keeps the whole text.
        const size_t end = text.find('\0');
        return "\"" + text.substr(0, end) + "\"";
    }
    if (type == REG_DWORD && size == 4) {
        DWORD value = 0;
        memcpy(&value, data.data(), 4);
        return std::to_string(value) + " (REG_DWORD)";
    }
    return std::to_string(size) + " bytes of type " + std::to_string(type);
}

void LogUninstallEntry() {
    const std::string key = std::string(UninstallKey) + "\\" + Config.ProductName;
    HKEY raw = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) {
        LogLine("Uninstall entry: HKLM\\" + key + " cannot be read back");
        return;
    }
    UniqueRegKey opened(raw);
    LogLine("Uninstall entry: HKLM\\" + key);
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD nameSize = sizeof name, type = 0, size = 0;
        // The first call passes no data buffer and asks for the value's size alone; any failure,
        // the end of the values included, ends the listing.
        if (::RegEnumValueA(opened.Get(), index, name, &nameSize, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        // One byte is spare beyond the size; nameSize is reset because the first call replaced it
        // with the name's length.
        std::vector<BYTE> data(size + 1);
        nameSize = sizeof name;
        if (::RegEnumValueA(opened.Get(), index, name, &nameSize, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
            break;
        LogLine(std::string("Registry value: ") + name + " = " + RegistryValueText(type, data, size));
    }
}

}  // namespace

void LogCompletion() {
    if (!InstallLogOpen()) return;
    const std::string shortcut = InstalledShortcut();
    // /NOICONS is tested first, so a shortcut left at that path by an earlier run is not reported.
    if (Options.NoIcons)
        LogLine("Shortcut: none (/NOICONS)");
    else if (shortcut.empty() || !FileExists(shortcut))
        LogLine("Shortcut: none");
    else
        LogLine("Shortcut: " + shortcut + " -> " + JoinPath(DestDir, Config.MainExeName));
    LogLine("Install record: " + JoinPath(DestDir, InstallRecordName));
    LogUninstallEntry();
}
