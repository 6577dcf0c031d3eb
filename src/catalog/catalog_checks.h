// Checks of single catalogue fields; the whole catalogue is judged by CatalogLayoutProblems
// (catalog_layout.h), which the setup program and the tools both call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Tells why Name (Length bytes, ANSI) cannot be installed as a file of the destination folder:
// empty, "." or "..", longer than 19 characters, holding a folder separator, a drive colon or
// another character Windows refuses, ending in a dot or blank, or naming a device (also with an
// extension, blanks before it, or a superscript digit of code page 1252 after COM or LPT).
// Returns an empty string when the name is safe.
std::string CatalogNameProblem(const char* Name, size_t Length);

inline std::string CatalogNameProblem(const std::string& Name) { return CatalogNameProblem(Name.data(), Name.size()); }
