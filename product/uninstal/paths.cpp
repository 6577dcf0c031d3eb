/*
 * Path helpers for the uninstaller: trimming a folder's trailing backslashes, comparing paths once
 * both are expanded to their full long form, finding the running file and testing for a folder.
 */
#include "paths.h"

#include <windows.h>

#include "rtl/win_handles.h"

std::string WithoutTrailingBackslash(const std::string& folder) {
    std::string result = folder;
    while (result.size() > 3 && result.back() == '\\') result.pop_back();
    return result;
}

namespace {

std::string Normalized(const std::string& path) {
    char full[MAX_PATH * 2];
    DWORD n = ::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    std::string result = (n > 0 && n < sizeof full) ? std::string(full, n) : path;
    // Short (8.3) names only match their long forms once expanded; this needs the file to exist.
    char longer[MAX_PATH * 2];
    n = ::GetLongPathNameA(result.c_str(), longer, sizeof longer);
    if (n > 0 && n < sizeof longer) result.assign(longer, n);
    return result;
}

}  // namespace

bool SamePath(const std::string& a, const std::string& b) {
    return ::lstrcmpiA(Normalized(a).c_str(), Normalized(b).c_str()) == 0;
}

std::string OwnFileName() {
    char name[MAX_PATH * 2];
    DWORD n = ::GetModuleFileNameA(nullptr, name, sizeof name);
    // A name that fills the whole buffer may be cut off, so it gives an empty string.
    return std::string(name, n < sizeof name ? n : 0);
}

bool FolderExists(const std::string& path) {
    DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
