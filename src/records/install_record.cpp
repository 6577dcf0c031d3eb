/*
 * Turns an install record into CRLF-ended text and back. EncodeInstallRecord checks each path with
 * RequireLineSafe, writes the lines in the order the header describes and ends with a check line
 * over everything before it. DecodeInstallRecord splits the bytes into lines, remembering where
 * each starts, and verifies the header, the folder line and the check before it reads the file and
 * shortcut lines in between. TRecordMeasure accumulates a size and CRC-32 over pieces fed to Add
 * in order.
 */
#include "records/install_record.h"

#include "checksums/crc32.h"
#include "rtl/exception.h"
#include "rtl/number_text.h"

namespace {

constexpr const char* Header = "Glyphwork install record 1";
constexpr size_t MaxPathLength = 32767;

std::string Hex8(uint32_t value) { return HexText(value, 8); }

void RequireLineSafe(const std::string& text, const char* what) {
    // Empty, overlong or line-breaking text would break the one-field-per-line layout, so the
    // encoder throws rather than write it.
    if (text.empty() || text.size() > MaxPathLength || text.find_first_of("\r\n") != std::string::npos)
        throw Exception(std::string("install record: unusable ") + what + " \"" + text + "\"");
}

uint32_t CrcOf(const std::string& text) { return Crc32(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }

// Accepts exactly 8 digits, with uppercase A to F only: "0000001F" gives 31, while "0000001f" is
// refused.
bool ParseHex8(const std::string& text, uint32_t& value) {
    if (text.size() != 8) return false;
    value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return false;
        value = (value << 4) | uint32_t(digit);
    }
    return true;
}

bool ParseSize(const std::string& text, int64_t& value) {
    // At most 15 digits keeps the value below 10^15, so it cannot overflow int64_t. Leading zeros
    // are refused so that each size has one spelling; "0" itself is allowed.
    if (text.empty() || text.size() > 15 || (text.size() > 1 && text[0] == '0')) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool StartsWith(const std::string& text, const char* prefix, std::string& rest) {
    const std::string p = prefix;
    if (text.compare(0, p.size(), p) != 0) return false;
    rest = text.substr(p.size());
    return true;
}

// "size crc path" of a file line.
bool ParseFile(const std::string& text, TRecordedFile& file) {
    // Only the first two spaces split the line, and the path is everything after the second. So
    // "12 0000ABCD C:\My App\a.txt" gives size 12, CRC 0000ABCD and path "C:\My App\a.txt".
    const size_t first = text.find(' ');
    if (first == std::string::npos) return false;
    const size_t second = text.find(' ', first + 1);
    if (second == std::string::npos) return false;
    file.Path = text.substr(second + 1);
    return ParseSize(text.substr(0, first), file.Size) &&
           ParseHex8(text.substr(first + 1, second - first - 1), file.Crc) && !file.Path.empty();
}

}  // namespace

std::string EncodeInstallRecord(const TInstallRecord& record) {
    RequireLineSafe(record.Folder, "folder");
    std::string text = std::string(Header) + "\r\n";
    text += "folder=" + record.Folder + "\r\n";
    for (const TRecordedFile& file : record.Files) {
        RequireLineSafe(file.Path, "file path");
        if (file.Size < 0) throw Exception("install record: negative size for \"" + file.Path + "\"");
        text += "file=" + std::to_string(file.Size) + " " + Hex8(file.Crc) + " " + file.Path + "\r\n";
    }
    if (!record.Shortcut.empty()) {
        RequireLineSafe(record.Shortcut, "shortcut path");
        text += "shortcut=" + record.Shortcut + "\r\n";
    }
    // The check covers every byte written so far, from the header through the last file or
    // shortcut line, CRLFs included.
    text += "check=" + Hex8(CrcOf(text)) + "\r\n";
    return text;
}

std::string DecodeInstallRecord(const std::string& bytes, TInstallRecord& record) {
    record = TInstallRecord();
    std::vector<std::string> lines;
    std::vector<size_t> starts;
    size_t at = 0;
    // Every line, the last one too, must end in CRLF. A lone CR or LF inside a line is refused, so
    // decoding never guesses where a line ends.
    while (at < bytes.size()) {
        const size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) return "the last line is cut short";
        const std::string line = bytes.substr(at, end - at);
        if (line.find_first_of("\r\n") != std::string::npos) return "a line holds a stray line break";
        // Start offsets are kept so that the check can be recomputed over exactly the bytes before
        // the final line.
        starts.push_back(at);
        lines.push_back(line);
        at = end + 2;
    }
    if (lines.empty() || lines[0] != Header) return "it is not an install record of a version this program knows";
    std::string rest;
    // Header, folder and check make at least three lines; a record that lists no files is still
    // accepted.
    if (lines.size() < 3 || !StartsWith(lines[1], "folder=", record.Folder) || record.Folder.empty())
        return "the folder line is missing";
    uint32_t check = 0;
    if (!StartsWith(lines.back(), "check=", rest) || !ParseHex8(rest, check)) return "the check line is missing";
    // Recomputed over the bytes before the final line, the same span the encoder hashed, so any
    // changed byte there is caught.
    if (check != CrcOf(bytes.substr(0, starts.back()))) return "its contents have been changed";
    bool shortcutSeen = false;
    // Between the folder and check lines come the file lines, then at most one non-empty shortcut
    // line. A file line after the shortcut, a second shortcut or anything else stops decoding, and
    // the message counts lines from 1.
    for (size_t i = 2; i + 1 < lines.size(); ++i) {
        if (StartsWith(lines[i], "file=", rest)) {
            TRecordedFile file;
            if (shortcutSeen || !ParseFile(rest, file)) return "line " + std::to_string(i + 1) + " is not a file line";
            record.Files.push_back(file);
        } else if (StartsWith(lines[i], "shortcut=", rest) && !shortcutSeen && !rest.empty()) {
            record.Shortcut = rest;
            shortcutSeen = true;
        } else {
            return "line " + std::to_string(i + 1) + " is not understood";
        }
    }
    return {};
}

// Passes the running crc_ into Crc32, so successive calls continue one CRC over all the bytes
// given so far; size_ counts the same bytes.
void TRecordMeasure::Add(const void* data, size_t length) noexcept {
    crc_ = Crc32(static_cast<const uint8_t*>(data), length, crc_);
    size_ += int64_t(length);
}
