/*
 * Loads the install record from a product folder and checks that it can be used. It must open, be
 * at most 4 MiB, read whole, decode without damage and name the same folder it was read from. Each
 * failure puts a sentence naming the record's path into problem and returns false.
 */
#include "recorded_files.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "paths.h"
#include "rtl/win_handles.h"

namespace {

// Records are a few kilobytes; anything much larger is not one.
constexpr DWORD MaxRecordBytes = 4u << 20;

}  // namespace

bool ReadInstallRecord(const std::string& folder, TInstallRecord& record, std::string& problem) {
    const std::string path = JoinPath(folder, InstallRecordName);
    UniqueFileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        problem = "its install record " + path + " is missing";
        return false;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart > MaxRecordBytes) {
        problem = "its install record " + path + " cannot be read";
        return false;
    }
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    // An empty file skips the read and goes straight to decoding, which decides whether it is
    // damaged.
    if (!bytes.empty() &&
        (!::ReadFile(file.Get(), &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr) || got != bytes.size())) {
        problem = "its install record " + path + " cannot be read";
        return false;
    }
    const std::string damage = DecodeInstallRecord(bytes, record);
    if (!damage.empty()) {
        problem = "its install record " + path + " is damaged (" + damage + ")";
        return false;
    }
    // A record copied in from another installation names that other folder and is refused.
    if (!SamePath(record.Folder, folder)) {
        problem = "its install record " + path + " belongs to " + record.Folder;
        return false;
    }
    return true;
}
