// Path helpers that work on the text alone: no file system access and no Windows headers, so
// they behave the same everywhere and are tested natively.
#pragma once

#include <string>

// Folder + Name: an empty folder gives Name; a folder ending in "\" gets no second one.
// Name is used unchanged, a leading backslash included.
std::string JoinPath(const std::string& folder, const std::string& name);

// True when Text holds "*" or "?" anywhere.
bool HasWildcard(const std::string& text);

// Everything up to and including the last "\" or ":"; empty when there is none.
std::string ExtractFilePath(const std::string& path);
// The name after the folder part.
std::string ExtractFileName(const std::string& path);
// The part from the last "." that follows the last "\" or ":"; empty when there is none.
std::string ExtractFileExt(const std::string& path);
// Replaces the extension (as ExtractFileExt finds it) by Ext, or appends Ext when there is none.
std::string ChangeFileExt(const std::string& path, const std::string& ext);
