#include "rtl/path_text.h"

namespace {

std::string::size_type FolderEnd(const std::string& path) {
    auto end = path.find_last_of("\\:");
    return end == std::string::npos ? 0 : end + 1;
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '\\') return folder + name;
    return folder + "\\" + name;
}

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

std::string ExtractFilePath(const std::string& path) { return path.substr(0, FolderEnd(path)); }

std::string ExtractFileName(const std::string& path) { return path.substr(FolderEnd(path)); }

std::string ExtractFileExt(const std::string& path) {
    auto dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < FolderEnd(path)) return {};
    return path.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    return path.substr(0, path.size() - ExtractFileExt(path).size()) + ext;
}
