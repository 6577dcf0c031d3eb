// Upper-casing of the ASCII letters a..z only, whatever the locale or code page: switch names,
// file extensions and reserved device names compare this way.
#pragma once

#include <string>

inline char UpperCaseAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

inline std::string UpperCaseAscii(std::string text) {
    for (char& c : text) c = UpperCaseAscii(c);
    return text;
}
