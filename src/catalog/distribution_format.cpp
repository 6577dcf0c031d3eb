#include "catalog/distribution_format.h"

#include <cstdio>

std::string VolumeExtension(int Number) {
    char extension[16];
    std::snprintf(extension, sizeof extension, ".%03d", Number);
    return extension;
}

std::string VolumeFileName(int Number) { return std::string(VolumeBaseName) + VolumeExtension(Number); }

std::string UpperCaseAscii(std::string Text) {
    for (char& c : Text) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return Text;
}

bool SameNameIgnoringCase(const std::string& A, const std::string& B) {
    return UpperCaseAscii(A) == UpperCaseAscii(B);
}

TEntryPlacement PlacementOf(const std::string& Name) {
    const size_t dot = Name.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : UpperCaseAscii(Name.substr(dot));
    if (extension == ".HLP") return TEntryPlacement::HelpFolder;
    if (extension == ".LIB" || extension == ".DTP") return TEntryPlacement::KeptIfPresent;
    return TEntryPlacement::Destination;
}
