/*
 * Reads a built distribution back from its folder. ReadSetupFile loads a setup program whole and
 * takes the catalogue from its end, and SetupFileProblems judges it. FindSetupProgram picks a
 * setup program by putting every other file through both. ReadVolumes finds the numbered volumes
 * by name alone and sizes them without reading their bytes, and KeepFirstVolumes trims that set to
 * a given count. When a catalogue reads only once a signing tool's zero padding is set aside,
 * reading and judging both add a hint on how to rebuild.
 */
#include "distribution_reader.h"

#include <algorithm>
#include <filesystem>

#include "distribution_names.h"
#include "file_access.h"
#include "rtl/ascii_case.h"
#include "rtl/exception.h"

namespace fs = std::filesystem;

namespace {

// The number of a "Glyphwor.NNN" name, or 0 for any other name.
int VolumeNumberOf(const std::string& Name) {
    // Only the three-digit form counts, so a suffix of another length or with a non-digit gives 0.
    // So does ".000", which keeps 0 meaning "no volume". For example, a name ending ".012" gives
    // 12.
    const std::string base = UpperCaseAscii(VolumeBaseName()) + ".";
    if (Name.size() != base.size() + 3 || UpperCaseAscii(Name.substr(0, base.size())) != base) return 0;
    int number = 0;
    for (size_t i = base.size(); i < Name.size(); ++i) {
        if (Name[i] < '0' || Name[i] > '9') return 0;
        number = number * 10 + (Name[i] - '0');
    }
    return number;
}

std::vector<std::string> RegularFileNamesIn(const std::string& Folder) {
    std::error_code error;
    // Listing errors raise. An entry whose type cannot be read is skipped, because is_regular_file
    // then answers false. The names are sorted so callers see a fixed order whatever the file
    // system returns.
    fs::directory_iterator entries(Folder, error);
    if (error) throw Exception(Folder + ": cannot list the folder: " + error.message());
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : entries) {
        if (entry.is_regular_file(error)) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Said beside the problems of a signed file that an earlier mkdist packed without aligning it
// and that was signed afterwards: the signing tool put up to 7 zero bytes behind its trailer.
const char* const SignedAfterOldPack =
    "the catalogue is read in front of the signature, but the signing tool padded the file to 8 bytes behind "
    "it, as it does for a setup program packed by an earlier mkdist: pack it again with this mkdist, then sign it";

// Whether the file reads as a sound catalogue once the zero bytes a signing tool puts in front of
// the certificate table (1 to 7) are taken off: the case SignedAfterOldPack describes, and no other.
bool SignerPaddedTheTrailer(const std::vector<uint8_t>& Bytes, const TTrailerEnd& End) {
    if (!End.Signed) return false;
    // Padding is a run of zeros just before End, so the first non-zero byte ends the search. Each
    // length is tried by reading the catalogue as if it ended there and is accepted only when
    // AppendedCatalogProblems finds nothing.
    for (uint64_t padding = 1; padding < CertificateTableAlignment && padding <= End.End; ++padding) {
        if (Bytes[size_t(End.End - padding)] != 0) return false;
        TTrailerEnd unpadded = End;
        unpadded.End = End.End - padding;
        try {
            const TAppendedCatalog appended = ReadAppendedCatalog(Bytes.data(), unpadded);
            if (AppendedCatalogProblems(Bytes.data(), Bytes.size(), appended).empty()) return true;
        } catch (const Exception&) {
            // Not with this much padding.
        }
    }
    return false;
}

bool HasExeExtension(const std::string& Name) {
    return Name.size() > 4 && UpperCaseAscii(Name.substr(Name.size() - 4)) == ".EXE";
}

}  // namespace

TSetupFile ReadSetupFile(const std::string& Path) {
    TSetupFile setup;
    setup.Path = Path;
    setup.Bytes = ReadWholeFile(Path);
    // In a signed file the catalogue ends before the file does. FindTrailerEnd says where, and a
    // refused certificate table stops here with its reason.
    const TTrailerEnd end = FindTrailerEnd(setup.Bytes.data(), setup.Bytes.size(), setup.Bytes.size());
    if (!end.Problem.empty()) throw Exception(Path + ": " + end.Problem);
    try {
        // Fills only the TAppendedCatalog part and leaves Path and Bytes as set above.
        static_cast<TAppendedCatalog&>(setup) = ReadAppendedCatalog(setup.Bytes.data(), end);
    } catch (const Exception& error) {
        // The hint is added only when trimming the padding would have given a sound catalogue, so
        // an ordinary damaged file gets no such advice.
        throw Exception(
            Path + ": no readable catalogue at its end: " + error.Message() +
            (SignerPaddedTheTrailer(setup.Bytes, end) ? std::string("; ") + SignedAfterOldPack : std::string()));
    }
    return setup;
}

void UseNamesOf(const TSetupFile& Setup) {
    // Anything but a found product block falls back to a default-constructed TProductNames.
    UseProductNames(Setup.Product.Kind == TProductBlockSearch::TKind::Found ? NamesOf(Setup.Product.Product)
                                                                            : TProductNames());
}

std::vector<std::string> SetupFileProblems(const TSetupFile& Setup) {
    std::vector<std::string> problems = AppendedCatalogProblems(Setup.Bytes.data(), Setup.Bytes.size(), Setup);
    // A file can read and still be unsound. The same hint then follows the other problems.
    if (!problems.empty() && SignerPaddedTheTrailer(Setup.Bytes, Setup.Trailer)) problems.push_back(SignedAfterOldPack);
    return problems;
}

std::string FindSetupProgram(const std::string& Folder, const std::optional<std::string>& Name) {
    if (Name) return PathIn(Folder, *Name);
    std::vector<std::string> sound;
    std::vector<std::string> executables;
    // Volumes and temporaries are never candidates. Every other regular file is read whole and
    // judged. An .exe is remembered even when it fails, so it can be fallen back on below.
    for (const std::string& name : RegularFileNamesIn(Folder)) {
        if (VolumeNumberOf(name) != 0 || IsTemporaryFileName(name)) continue;
        if (HasExeExtension(name)) executables.push_back(name);
        try {
            if (SetupFileProblems(ReadSetupFile(PathIn(Folder, name))).empty()) sound.push_back(name);
        } catch (const Exception&) {
            // Not a setup program with a catalogue; other files may lie beside it.
        }
    }
    if (sound.size() == 1) return PathIn(Folder, sound.front());
    if (sound.size() > 1) {
        std::string list;
        for (const std::string& name : sound) list += " " + name;
        throw Exception(Folder + ": several files end in a catalogue (" + list.substr(1) +
                        "); choose one with --setup NAME");
    }
    // None is sound: take the only executable so its problems can be reported in detail.
    if (executables.size() == 1) return PathIn(Folder, executables.front());
    throw Exception(Folder + ": no setup program with a catalogue found; name it with --setup NAME");
}

std::vector<int> VolumeNumbersIn(const std::string& Folder) {
    std::vector<int> numbers;
    for (const std::string& name : RegularFileNamesIn(Folder)) {
        if (const int number = VolumeNumberOf(name)) numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

TVolumeSet ReadVolumes(const std::string& Folder) {
    const std::vector<int> numbers = VolumeNumbersIn(Folder);
    // The numbers are ascending, so a missing 1 shows as an empty list or a front larger than 1.
    if (numbers.empty() || numbers.front() != 1) {
        throw Exception(PathIn(Folder, VolumeFileName(1)) + ": the first volume is missing");
    }
    // The setup program opens a volume by its exact name; find the stored spelling.
    const auto pathOf = [&Folder](int Number) {
        // The canonical spelling may be absent while another casing exists. The folder is then
        // scanned, and the last match in sorted order wins.
        std::string path = PathIn(Folder, VolumeFileName(Number));
        if (!FileExists(path)) {
            for (const std::string& name : RegularFileNamesIn(Folder)) {
                if (VolumeNumberOf(name) == Number) path = PathIn(Folder, name);
            }
        }
        return path;
    };
    TVolumeSet volumes;
    for (size_t i = 0; i < numbers.size(); ++i) {
        // The first gap or repeat ends the run, and every later number goes to Beyond. For 1, 2,
        // 4, 5, Paths holds 1 and 2 and Beyond holds 4 and 5.
        if (numbers[i] != int(i) + 1 || !volumes.Beyond.empty()) {
            volumes.Beyond.push_back(pathOf(numbers[i]));
            continue;
        }
        volumes.Paths.push_back(pathOf(numbers[i]));
        volumes.Sizes.push_back(RegularFileSize(volumes.Paths.back()));
        volumes.TotalBytes += volumes.Sizes.back();
    }
    return volumes;
}

void KeepFirstVolumes(TVolumeSet& Volumes, size_t Count) {
    if (Volumes.Paths.size() <= Count) return;
    // The dropped volumes go in front of those already in Beyond, which keeps Beyond in volume
    // order. TotalBytes is then summed again from the kept sizes.
    Volumes.Beyond.insert(Volumes.Beyond.begin(), Volumes.Paths.begin() + long(Count), Volumes.Paths.end());
    Volumes.Paths.resize(Count);
    Volumes.Sizes.resize(Count);
    Volumes.TotalBytes = 0;
    for (const uint64_t size : Volumes.Sizes) Volumes.TotalBytes += size;
}
