// The unattended run's log: where /LOG may lie, and its first lines.
#include "catalog/distribution_format.h"
#include "common/config.h"
#include "common/install_log.h"
#include "common/run_mode.h"
#include "pages/destination_entry.h"
#include "rtl/bin_file.h"
#include "setup/unattended_parts.h"

std::string SetupCaption() { return Config.ProductName + " Setup"; }

std::string LogProblem(const std::string& log, bool withDestination) {
    // A file that already exists is matched as the same file, and one that does not exist yet by
    // its path text, so either way /LOG cannot land on it.
    auto samePlace = [&](const std::string& file) { return SameExistingFile(log, file) || SamePath(log, file); };
    const std::string own = ModuleFileName();
    if (samePlace(own)) return "it is the setup program itself";
    // Every volume name from 1 to MaxVolumes beside the setup program is refused, whether that
    // volume is present or not.
    for (int disk = 1; disk <= MaxVolumes; ++disk) {
        const std::string volume =
            JoinPath(ExtractFilePath(own), ChangeFileExt(Config.VolumeName, VolumeExtension(disk)));
        if (samePlace(volume)) return "it is the distribution's volume " + volume;
    }
    // An entry that cannot be normalized gives an empty folder and so no refusal here;
    // ChooseUnattendedDestination refuses it later.
    if (withDestination && RunsUnattended()) {
        const std::string folder = NormalizeDestination(UnattendedDestinationEntry()).Folder;
        if (!folder.empty() && LogLiesIn(log, folder))
            return "it lies in the destination folder " + folder +
                   ", which a failed installation or the uninstaller could then not remove";
    }
    return {};
}

namespace {

// The log's first lines: the program, the date and the command line.
void LogRunStart() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    // The ten characters of the year-month-day form and the terminating null fit easily.
    char date[16];
    ::wsprintfA(date, "%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
    LogLine(SetupCaption() + " " + ModuleFileName() + ", " + date);
    LogLine(std::string("Command line: ") + ::GetCommandLineA());
}

}  // namespace

bool OpenRunLog() {
    // Without /LOG nothing is opened here, and the start lines go to LogLine all the same.
    if (Options.Log) {
        const std::string problem = LogProblem(*Options.Log);
        if (!problem.empty()) {
            Tell("The log file " + *Options.Log + " cannot be used: " + problem + ".", MB_ICONSTOP);
            return false;
        }
        if (!OpenInstallLog(*Options.Log)) {
            Tell("The log file " + *Options.Log + " cannot be created.", MB_ICONSTOP);
            return false;
        }
    }
    LogRunStart();
    return true;
}
