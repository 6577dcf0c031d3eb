// The form a destination entry must have before the folder itself is looked at, and its one
// spelling, which the folder is created, recorded and compared by.
#pragma once

#include <cstddef>
#include <string>

// An upper-case drive letter and a colon, then nothing or a separator and more: "C:", "C:\",
// "C:\GLYPHWORK". Drive-relative entries such as "C:GLYPH" are refused, since they would
// name a different folder once the page has changed the current directory.
bool HasDestinationForm(const std::string& entry);

// The longest destination folder: every file the installation writes into it must have a path
// of at most 259 characters (MAX_PATH with its terminating null), and a product's file names
// have at most 19 characters (the catalogue's limit), so 259 - 1 (the backslash) - 19.
constexpr size_t DestinationMaxChars = 239;

// What an entry becomes, or why it is refused.
struct TDestinationForm {
    std::string Folder;   // the folder in its one spelling; empty when refused
    std::string Problem;  // why it is refused, completing "The destination folder X cannot be used: "
};

// Checks an entry before the folder itself is looked at, and gives its one spelling: "/" read as
// "\", the trailing backslashes dropped ("C:\GW\\" is "C:\GW"), a bare drive as its root
// ("C:" is "C:\"). Refused: an entry without HasDestinationForm, an empty folder name ("C:\A\\B"),
// "." and ".." (the folder would not be the one typed), a name that FileNameProblem refuses
// (a wildcard, a device, a trailing blank or dot, a character outside the code page, which the
// conversion of the command line or the box turns into a control character or "?"), and a
// folder longer than DestinationMaxChars.
TDestinationForm NormalizeDestination(const std::string& entry);
