/*
 * Splits and joins Windows paths as plain text and checks names for problems. ExtractFilePath,
 * ExtractFileName and ExtractFileExt all cut at the position FolderEnd finds, so they agree on
 * where the folder part ends. FileNameProblem checks the characters first, then the trailing dot
 * or blank, then the device names through NamesDevice. TypedCharacterProblem only looks for
 * control characters.
 */
#include "rtl/path_text.h"

#include <cstring>

#include "rtl/ascii_case.h"

namespace {

// Index just past the last backslash or colon, or 0 when there is none; for "C:\a\b.txt" it is 5,
// so the folder is "C:\a\" and the name is "b.txt".
std::string::size_type FolderEnd(const std::string& path) {
    auto end = path.find_last_of("\\:");
    return end == std::string::npos ? 0 : end + 1;
}

bool EqualsIgnoringCase(const std::string& text, const char* word) { return UpperCaseAscii(text) == word; }

// Windows opens a device instead of a file under these names, with any extension and whatever
// blanks or dots follow the stem (it drops them). The superscript digits of code page 1252
// (0xB9, 0xB2, 0xB3 for 1, 2, 3) count as digits there.
bool NamesDevice(const std::string& name) {
    // The stem ends at the first dot, so "aux.tar.gz" is tested as "aux".
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.pop_back();
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (EqualsIgnoringCase(stem, device)) return true;
    }
    // Only a four-character stem such as "COM1" or "lpt9" can be a numbered port.
    if (stem.size() == 4) {
        const unsigned char digit = static_cast<unsigned char>(stem[3]);
        const bool isDigit = (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
        const std::string prefix = stem.substr(0, 3);
        if (isDigit && (EqualsIgnoringCase(prefix, "COM") || EqualsIgnoringCase(prefix, "LPT"))) return true;
    }
    return false;
}

}  // namespace

std::string WithoutTrailingBackslash(const std::string& folder) {
    std::string result = folder;
    while (result.size() > 3 && result.back() == '\\') result.pop_back();
    return result;
}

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
    // A dot before the folder end belongs to a folder name, so "C:\v1.2\readme" has no extension.
    if (dot == std::string::npos || dot < FolderEnd(path)) return {};
    return path.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    // The old extension is cut off by length: "a\b.txt" with ".bak" gives "a\b.bak", and "a\b"
    // with ".bak" gives "a\b.bak".
    return path.substr(0, path.size() - ExtractFileExt(path).size()) + ext;
}

std::string TypedCharacterProblem(const std::string& name) {
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20)
            return "it holds a character that is not in the system's code page, or a control character";
    return std::string();
}

std::string FileNameProblem(const std::string& name) {
    for (const char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == '/') return "holds a folder separator; only a bare file name is allowed";
        if (c == ':') return "holds a drive colon \":\"; only a bare file name is allowed";
        // Any byte from 0x80 up passes this test, so names in the code page's upper half are
        // accepted.
        if (c < 0x20 || std::strchr("<>\"|?*", c) != nullptr)
            return "holds a character that Windows does not allow in file names";
    }
    // This runs after the character loop, so "a:b." reports the colon, not the trailing dot.
    if (!name.empty() && (name.back() == '.' || name.back() == ' '))
        return "ends in a dot or blank, which Windows drops from file names";
    if (NamesDevice(name)) return "names a Windows device, not a file";
    return {};
}
