// Path helpers that work on the text alone: no file system access and no Windows headers, so
// they behave the same everywhere and are tested natively.
#pragma once

#include <string>

// Folder + Name: an empty folder gives Name; a folder ending in "\" gets no second one.
// Name is used unchanged, a leading backslash included.
std::string JoinPath(const std::string& folder, const std::string& name);

// The folder without its trailing backslashes; a drive's root ("C:\") keeps its own.
std::string WithoutTrailingBackslash(const std::string& folder);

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

// Tells why Name cannot be one file or folder name of a path on Windows, or gives an empty
// string when it can. The text completes a sentence about the name ("\"AUX\" names a Windows
// device, not a file"): it holds a folder separator, a drive colon or another character Windows
// refuses (a wildcard, a control character), ends in a dot or blank (Windows drops them, so the
// name would be another), or names a device (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1..9 and
// LPT1..9, also with an extension, blanks before it, or a superscript digit of code page 1252
// after COM or LPT). Emptiness, "." and ".." are for the caller to judge.
std::string FileNameProblem(const std::string& name);

// For a name the user typed or passed on the command line: why it holds a control character,
// or empty when it holds none. The conversion to the system's code page leaves one in place of
// each character the code page lacks, so that is the likelier cause to name.
std::string TypedCharacterProblem(const std::string& name);
