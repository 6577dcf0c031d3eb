/*
 * Checks a typed destination and gives its one spelling. HasDestinationForm only checks the drive
 * prefix. NormalizeDestination calls it first, turns "/" into "\", trims trailing backslashes,
 * then checks each folder name and finally the total length, returning the folder or the first
 * refusal reason.
 */
#include "pages/destination_entry.h"

#include "rtl/path_text.h"

bool HasDestinationForm(const std::string& entry) {
    if (entry.size() < 2) return false;
    // Byte comparison: a lower-case letter fails, as does anything that is not a letter.
    if (entry[0] < 'A' || entry[0] > 'Z' || entry[1] != ':') return false;
    // "C:" alone passes, while "C:GLYPH" fails because its third byte is no separator.
    return entry.size() == 2 || entry[2] == '\\' || entry[2] == '/';
}

namespace {

TDestinationForm Refused(const std::string& why) { return {std::string(), why}; }

}  // namespace

TDestinationForm NormalizeDestination(const std::string& entry) {
    if (!HasDestinationForm(entry))
        return Refused("it must begin with a drive letter and a colon, followed by nothing or a backslash");
    std::string folder = entry;
    for (char& c : folder)
        if (c == '/') c = '\\';
    folder = WithoutTrailingBackslash(folder);
    // A bare drive gets its root back, so every remaining form starts with "C:\" and names begin
    // at index 3.
    if (folder.size() == 2) folder += '\\';

    // The names after "C:\", one by one.
    for (size_t start = 3; start < folder.size();) {
        size_t end = folder.find('\\', start);
        if (end == std::string::npos) end = folder.size();
        const std::string name = folder.substr(start, end - start);
        if (name.empty()) return Refused("it holds two backslashes in a row, an empty folder name");
        if (name == "." || name == "..")
            return Refused("it holds \"" + name +
                           "\", so the folder would not be the one given; give the folder itself");
        const std::string typed = TypedCharacterProblem(name);
        if (!typed.empty()) return Refused(typed);
        const std::string problem = FileNameProblem(name);
        if (!problem.empty()) return Refused("the folder name \"" + name + "\" " + problem);
        // Skipping past the backslash; at the last name end equals size, so start passes it and
        // the loop ends.
        start = end + 1;
    }
    if (folder.size() > DestinationMaxChars)
        return Refused("it is " + std::to_string(folder.size()) + " characters long; at most " +
                       std::to_string(DestinationMaxChars) +
                       " leave room for the longest path of a product file (259 characters)");
    // An empty Problem is what marks the entry as accepted.
    return {folder, std::string()};
}
