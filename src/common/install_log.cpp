#include "common/install_log.h"

#include <windows.h>

#include "rtl/bin_file.h"
#include "rtl/win_handles.h"

namespace {

UniqueFileHandle LogFile;
// Full: a relative name is relative to the current folder at the start, which the page changes.
std::string LogPath;

// "hh:mm:ss " of the local time, so a reader sees where the time went.
std::string TimeStamp() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    char text[16];
    ::wsprintfA(text, "%02u:%02u:%02u ", now.wHour, now.wMinute, now.wSecond);
    return text;
}

}  // namespace

bool OpenInstallLog(const std::string& path) {
    // Others may read it while the installation runs; no buffering of our own, every line goes
    // to the system at once.
    LogFile.Reset(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (LogFile.Valid()) LogPath = FullLongPath(path);
    return LogFile.Valid();
}

bool InstallLogOpen() noexcept { return LogFile.Valid(); }

bool LogLiesIn(const std::string& log, const std::string& folder) {
    if (folder.size() > 3) return PathLiesIn(log, folder);
    // Every path of the drive lies below its root; only the root itself is the destination.
    return SamePath(ExtractFilePath(FullLongPath(log)), folder);
}

bool InstallLogLiesIn(const std::string& folder) { return LogFile.Valid() && LogLiesIn(LogPath, folder); }

void LogLine(const std::string& text) noexcept {
    if (!LogFile) return;
    try {
        // Each line of Text on a line of its own, the later ones under the first one's text;
        // empty lines are left out.
        std::string line = TimeStamp();
        bool lineStart = true;
        for (char c : text) {
            if (c == '\r' || (c == '\n' && lineStart)) continue;
            if (c == '\n') {
                line += "\r\n         ";
                lineStart = true;
                continue;
            }
            line += c;
            lineStart = false;
        }
        line += "\r\n";
        DWORD written = 0;
        ::WriteFile(LogFile.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    } catch (...) {
        // Out of memory for one line: the line is lost, the installation goes on.
    }
}
