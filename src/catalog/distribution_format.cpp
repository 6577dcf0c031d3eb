/*
 * Holds the naming rules that the setup program and the tools share. Product names are kept in one
 * function-local static that UseProductNames replaces and the name getters read. Volume names are
 * built from a base and a three-digit number, and a code page 1252 upper-casing serves case-blind
 * name comparison. An entry's placement is chosen by its extension.
 */
#include "catalog/distribution_format.h"

#include <algorithm>

#include "rtl/ascii_case.h"
#include "rtl/number_text.h"

// For example a DiskCount of 0 copies one volume, 3 copies three, and 9 copies 4.
int VolumesCopiedFor(int64_t DiskCount) { return int(std::clamp<int64_t>(DiskCount, 1, MaxVolumes)); }

std::string VolumeExtension(int Number) { return "." + DecimalText(Number, 3); }

namespace {

TProductNames& Names() {
    static TProductNames names;
    return names;
}

}  // namespace

const TProductNames& ProductNames() { return Names(); }

void UseProductNames(const TProductNames& Given) { Names() = Given; }

const std::string& VolumeBaseName() { return Names().VolumeBase; }

std::string ArchiveFileName() { return Names().VolumeBase + "._TB"; }

const std::string& MainExeFileName() { return Names().MainExe; }

std::string MakerKey() { return "Software\\" + Names().MakerKeyWord; }

std::string UninstallerCopyPrefix() { return Names().Product + "Uninstall-"; }

std::string VolumeFileName(int Number) { return VolumeBaseName() + VolumeExtension(Number); }

std::string UpperCaseName(std::string Text) {
    for (char& c : Text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // 0xF7 is ÷, which has no case; 0xDF is below the range and stays as it is.
        if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) {
            c = char(u - 0x20);  // ASCII, and à..þ to À..Þ except ÷
        } else if (u == 0x9A || u == 0x9C || u == 0x9E) {
            c = char(u - 0x10);  // š œ ž to Š Œ Ž
        } else if (u == 0xFF) {
            c = char(0x9F);  // ÿ to Ÿ
        }
    }
    return Text;
}

bool SameNameIgnoringCase(const std::string& A, const std::string& B) { return UpperCaseName(A) == UpperCaseName(B); }

TEntryPlacement PlacementOf(const std::string& Name) {
    // Only the last dot counts, so "A.HLP.TXT" goes to the destination. A name without a dot has
    // an empty extension.
    const size_t dot = Name.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : UpperCaseAscii(Name.substr(dot));
    if (extension == ".HLP") return TEntryPlacement::HelpFolder;
    if (extension == ".LIB" || extension == ".DTP") return TEntryPlacement::KeptIfPresent;
    return TEntryPlacement::Destination;
}
