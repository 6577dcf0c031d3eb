#include "recorded_files.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "paths.h"
#include "rtl/win_handles.h"

namespace {

// Records are a few kilobytes; anything much larger is not one.
constexpr DWORD MaxRecordBytes = 4u << 20;

std::string Reason(DWORD error) {
    switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return "in use by another program";
    case ERROR_ACCESS_DENIED:
        return "in use by another program or write-protected";
    default:
        return "error " + std::to_string(error);
    }
}

// Size and CRC-32 of the file as it is now; false (Error set) when it cannot be read.
bool Measure(const std::string& path, int64_t& size, uint32_t& crc, DWORD& error) {
    UniqueFileHandle file(::CreateFileA(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        error = ::GetLastError();
        return false;
    }
    TRecordMeasure measure;
    uint8_t buffer[16384];
    DWORD got = 0;
    for (;;) {
        if (!::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) {
            error = ::GetLastError();
            return false;
        }
        if (got == 0) break;
        measure.Add(buffer, got);
    }
    size = measure.Size();
    crc = measure.Crc();
    return true;
}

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
    if (!SamePath(record.Folder, folder)) {
        problem = "its install record " + path + " belongs to " + record.Folder;
        return false;
    }
    return true;
}

namespace {

// Nothing when the file's bytes are still the recorded ones; otherwise what becomes of it (Absent,
// Changed or Failed), and the report says why it stays.
std::optional<TFileOutcome> CheckRecordedBytes(const TRecordedFile& file, TRemovalReport& report) {
    if (!FileExists(file.Path)) return TFileOutcome::Absent;
    int64_t size = 0;
    uint32_t crc = 0;
    DWORD error = 0;
    if (!Measure(file.Path, size, crc, error)) {
        report.Blocking.push_back(file.Path + " (" + Reason(error) + ")");
        return TFileOutcome::Failed;
    }
    if (size != file.Size || crc != file.Crc) {
        report.NotRemoved.push_back(file.Path + " (changed since the installation; kept)");
        return TFileOutcome::Changed;
    }
    return std::nullopt;
}

}  // namespace

TFileOutcome RemoveRecordedFile(const TRecordedFile& file, TRemovalReport& report) {
    if (const std::optional<TFileOutcome> kept = CheckRecordedBytes(file, report)) return *kept;
    DWORD error = 0;
    // Our own earlier copy, or a virus scanner, may hold the file for a moment after use.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (::DeleteFileA(file.Path.c_str()) || !FileExists(file.Path)) return TFileOutcome::Removed;
        error = ::GetLastError();
        ::Sleep(100);
    }
    report.Blocking.push_back(file.Path + " (" + Reason(error) + ")");
    return TFileOutcome::Failed;
}

TFileOutcome RemoveRunningRecordedFile(const TRecordedFile& file, const std::vector<std::string>& asides,
                                       TRemovalReport& report) {
    if (const std::optional<TFileOutcome> kept = CheckRecordedBytes(file, report)) return *kept;
    // Gone already when its process has ended after all.
    if (::DeleteFileA(file.Path.c_str())) return TFileOutcome::Removed;
    DWORD error = ::GetLastError();
    for (const std::string& aside : asides) {
        // No MOVEFILE_COPY_ALLOWED: a copy would leave the running file where it is.
        if (::MoveFileExA(file.Path.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            if (!::MoveFileExA(aside.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
                report.NotRemoved.push_back(aside + " (the uninstaller, moved out of the folder; remove it yourself)");
            return TFileOutcome::Removed;
        }
        error = ::GetLastError();
    }
    report.NotRemoved.push_back(file.Path + " (" + Reason(error) + ")");
    return TFileOutcome::Failed;
}
