/*
 * Reads and writes registry values the way an INI file would, with a section being a subkey of the
 * current key. Each read or write opens its section below Base() again and closes it when the
 * UniqueRegKey goes out of scope. Only current_ is kept between calls, and it changes through
 * OpenKey and SetRootKey.
 */
#include "rtl/reg_ini_file.h"

#include <utility>
#include <vector>

// The constructor is kept out of line so that the return address passed to Exception is in the
// code that raised it.
__attribute__((noinline)) ERegistryException::ERegistryException(std::string message)
    : Exception(std::move(message), __builtin_return_address(0)) {}

namespace {

UniqueRegKey CreateKey(HKEY base, const std::string& path) {
    HKEY key = nullptr;
    if (::RegCreateKeyExA(base, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                          nullptr) != ERROR_SUCCESS)
        return {};
    return UniqueRegKey(key);
}

UniqueRegKey OpenExistingKey(HKEY base, const std::string& path) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(base, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return {};
    return UniqueRegKey(key);
}

}  // namespace

// root_ already holds HKEY_CURRENT_USER from its member initializer when this body runs.
TRegIniFile::TRegIniFile(const std::string& keyPath) { current_ = CreateKey(root_, keyPath); }

void TRegIniFile::SetRootKey(HKEY root) {
    // With no current key, Base falls back to the new root.
    current_.Reset();
    root_ = root;
}

bool TRegIniFile::OpenKey(const std::string& keyPath, bool canCreate) {
    UniqueRegKey key = canCreate ? CreateKey(root_, keyPath) : OpenExistingKey(root_, keyPath);
    if (!key) return false;
    // The old key is only replaced after a successful open, so a failed OpenKey leaves it in
    // place.
    current_ = std::move(key);
    return true;
}

std::string TRegIniFile::ReadString(const std::string& section, const std::string& name,
                                    const std::string& defaultValue) const {
    UniqueRegKey key = OpenExistingKey(Base(), section);
    if (!key) return defaultValue;
    DWORD type = 0, size = 0;
    if (::RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return defaultValue;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return defaultValue;
    // The extra zeroed byte ends the text even when the stored string has no null of its own.
    std::vector<char> data(size + 1, '\0');
    if (::RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS)
        return defaultValue;
    return std::string(data.data());  // up to the first null
}

void TRegIniFile::WriteString(const std::string& section, const std::string& name, const std::string& value) {
    // The key CreateKey returns is a temporary that is closed at the end of this condition, so the
    // section is opened again to write the value.
    if (!CreateKey(Base(), section)) throw ERegistryException("Failed to create key " + section);
    UniqueRegKey key = OpenExistingKey(Base(), section);
    if (!key) return;  // created but not openable: the value is silently not written
    // The size counts the terminating null, which is stored with the text.
    if (::RegSetValueExA(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>(value.size() + 1)) != ERROR_SUCCESS)
        throw ERegistryException("Failed to set data for '" + name + "'");
}

void TRegIniFile::WriteInteger(const std::string& section, const std::string& name, uint32_t value) {
    if (!CreateKey(Base(), section)) throw ERegistryException("Failed to create key " + section);
    UniqueRegKey key = OpenExistingKey(Base(), section);
    if (!key) return;
    const DWORD data = value;
    if (::RegSetValueExA(key.Get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data) !=
        ERROR_SUCCESS)
        throw ERegistryException("Failed to set data for '" + name + "'");
}
