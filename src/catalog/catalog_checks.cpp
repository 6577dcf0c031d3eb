/*
 * Judges one catalogue name for installing and returns only the first problem found: emptiness,
 * then length, then the "." and ".." folder names, then whatever FileNameProblem reports. Every
 * message except the empty one carries the name as Quoted renders it.
 */
#include "catalog/catalog_checks.h"

#include <cstring>

#include "catalog/catalog_record.h"
#include "rtl/ascii_case.h"
#include "rtl/number_text.h"
#include "rtl/path_text.h"

namespace {

constexpr size_t NameCapacity = CatalogNameCapacity;

// The name in quotes, with unprintable bytes as \xNN so a message never carries them raw.
std::string Quoted(const char* Name, size_t Length) {
    std::string text = "\"";
    for (size_t i = 0; i < Length; ++i) {
        const unsigned char c = static_cast<unsigned char>(Name[i]);
        // Control bytes and DEL become escapes, for example a tab becomes \x09. Bytes of 0x80 and
        // above pass through unchanged, so a code page 1252 letter keeps its form.
        if (c < 0x20 || c == 0x7F) {
            text += "\\x" + HexText(c, 2);
        } else {
            text += char(c);
        }
    }
    return text + "\"";
}

}  // namespace

std::string CatalogNameProblem(const char* Name, size_t Length) {
    if (Length == 0) return "the name is empty";
    const std::string quoted = Quoted(Name, Length);
    if (Length > NameCapacity) {
        return quoted + " is " + std::to_string(Length) + " characters long; at most " + std::to_string(NameCapacity) +
               " are allowed";
    }
    if ((Length == 1 && Name[0] == '.') || (Length == 2 && Name[0] == '.' && Name[1] == '.')) {
        return quoted + " names a folder, not a file";
    }
    const std::string problem = FileNameProblem(std::string(Name, Length));
    return problem.empty() ? problem : quoted + " " + problem;
}
