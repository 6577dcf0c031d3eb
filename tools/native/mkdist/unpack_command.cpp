// mkdist unpack: what the setup program would install, into an ordinary folder. Everything verify
// checks is checked first; the files are decoded into temporary files beside their places and
// renamed into place only when the whole decoded stream has proved sound.
#include <algorithm>
#include <filesystem>
#include <memory>

#include "commands.h"
#include "distribution_check.h"
#include "distribution_names.h"
#include "file_access.h"
#include "progress_bar.h"
#include "rtl/exception.h"

namespace fs = std::filesystem;

namespace {

// One file of the decoded stream and where it goes.
struct TTarget {
    std::string Folder;
    std::string Name;
    int64_t Size = 0;
    bool Kept = false;  // a library or document already there: its bytes are only checked
    std::string Note;   // for the report
    std::unique_ptr<TTemporaryFile> Temporary;

    std::string Path() const { return PathIn(Folder, Name); }
};

[[noreturn]] void Refuse(const std::string& DistDir, const std::vector<std::string>& Problems,
                         const TConsole& Console) {
    for (const std::string& problem : Problems) Console.Err << "mkdist unpack: problem: " << problem << "\n";
    throw Exception(DistDir + ": the distribution is damaged (" + std::to_string(Problems.size()) +
                    " problem(s)); nothing was written");
}

std::vector<TTarget> PlanTargets(const TCatalogTrailer& Catalog, const std::string& OutDir) {
    std::vector<TTarget> targets;
    TTarget main;
    main.Folder = OutDir;
    main.Name = MainExeFileName;
    main.Size = Catalog.Records.front().Offset;
    targets.push_back(std::move(main));
    const std::string helpDir = PathIn(OutDir, HelpFolderName);
    for (const TCatalogRecord& record : Catalog.Records) {
        TTarget target;
        target.Folder = OutDir;
        target.Name = record.Name;
        target.Size = record.Size;
        switch (PlacementOf(record.Name)) {
        case TEntryPlacement::KeptIfPresent:
            target.Kept = FileExists(PathIn(OutDir, record.Name));
            break;
        case TEntryPlacement::HelpFolder:
            target.Folder = helpDir;
            target.Note = ", help folder";
            break;
        case TEntryPlacement::Destination:
            break;
        }
        targets.push_back(std::move(target));
    }
    return targets;
}

// What stands in the way of a file: a folder at its place, or a help folder that is not a plain
// folder (a symbolic link would send the help files elsewhere).
std::vector<std::string> TargetProblems(const std::vector<TTarget>& Targets, const std::string& OutDir) {
    std::vector<std::string> problems;
    std::error_code error;
    const std::string helpDir = PathIn(OutDir, HelpFolderName);
    const fs::file_status help = fs::symlink_status(helpDir, error);
    const bool helpUsed =
        std::any_of(Targets.begin(), Targets.end(), [&](const TTarget& target) { return target.Folder == helpDir; });
    if (helpUsed && fs::exists(help) && !fs::is_directory(help)) {
        problems.push_back(helpDir + ": not a plain folder; the help files are not written through it");
    }
    for (const TTarget& target : Targets) {
        if (!target.Kept && fs::is_directory(fs::symlink_status(target.Path(), error))) {
            problems.push_back(target.Path() + ": a folder stands where the file " + target.Name + " goes");
        }
    }
    return problems;
}

// Hands the decoded stream to the targets' temporary files in order.
class TSplitter {
public:
    explicit TSplitter(std::vector<TTarget>& Targets) : targets_(Targets) {}

    void Take(const uint8_t* Bytes, size_t Count) {
        while (Count > 0) {
            Open();
            if (current_ >= targets_.size()) return;  // never: the stream is as long as the targets
            TTarget& target = targets_[current_];
            const size_t take = size_t(std::min<int64_t>(int64_t(Count), target.Size - written_));
            if (target.Temporary) target.Temporary->Write(Bytes, take);
            written_ += int64_t(take);
            Bytes += take;
            Count -= take;
        }
    }

    // Opens the files that remain (empty ones) and closes the last; every byte must have come.
    void Finish() {
        Open();
        if (current_ < targets_.size()) {
            throw Exception("the decoded stream ends inside " + targets_[current_].Name);
        }
    }

private:
    // Moves on past full targets and gives the current one its temporary file.
    void Open() {
        while (current_ < targets_.size()) {
            TTarget& target = targets_[current_];
            if (!target.Kept && !target.Temporary)
                target.Temporary = std::make_unique<TTemporaryFile>(target.Folder, target.Name);
            if (written_ < target.Size) return;
            if (target.Temporary) target.Temporary->Close();
            ++current_;
            written_ = 0;
            if (current_ == targets_.size()) return;
        }
    }

    std::vector<TTarget>& targets_;
    size_t current_ = 0;
    int64_t written_ = 0;
};

}  // namespace

int RunUnpack(const TCommandLine& Line, const TConsole& Console) {
    if (Line.Arguments.size() != 2) throw Exception("unpack needs DIST_DIR and OUT_DIR");
    const std::string& distDir = Line.Arguments[0];
    const std::string& outDir = Line.Arguments[1];

    TDistributionCheck check = CheckDistribution(distDir, Line.Option("setup"));
    CheckSignatureOf(check, Line.Option("ca-file"));
    if (!check.Problems.empty()) Refuse(distDir, check.Problems, Console);
    for (const std::string& warning : check.Warnings) Console.Warn(warning);
    const TCatalogTrailer& catalog = check.Setup.Catalog;

    std::vector<TTarget> planned = PlanTargets(catalog, outDir);
    const std::vector<std::string> inTheWay = TargetProblems(planned, outDir);
    if (!inTheWay.empty()) Refuse(distDir, inTheWay, Console);

    TCreatedFolder outFolder(outDir);
    std::unique_ptr<TCreatedFolder> helpFolder;
    for (const TTarget& target : planned) {
        if (target.Folder != outDir && !helpFolder) helpFolder = std::make_unique<TCreatedFolder>(target.Folder);
    }
    // What an earlier run that was killed left under its temporary names goes first.
    for (const std::string& folder : {outDir, PathIn(outDir, HelpFolderName)}) {
        std::vector<std::string> names;
        for (const TTarget& target : planned)
            if (target.Folder == folder) names.push_back(target.Name);
        for (const std::string& path : RemoveStaleTemporaries(folder, names))
            Console.Note("removed the stale temporary file " + path);
    }
    // Declared after the folders, so that on a refusal the temporary files go first and the
    // folders this run created are empty when they are removed.
    std::vector<TTarget> targets = std::move(planned);

    TSplitter splitter(targets);
    TProgressBar bar("decoding", uint64_t(catalog.Total));
    const TVolumeDecodeResult decoded = DecodeVolumes(
        check.Volumes.Paths, catalog.Total,
        [&splitter](const uint8_t* bytes, size_t count) { splitter.Take(bytes, count); },
        [&bar](uint64_t done) { bar.Update(done); });
    bar.Finish();
    CheckDecodedStream(check, decoded);
    if (!check.Problems.empty()) Refuse(distDir, check.Problems, Console);
    splitter.Finish();

    for (TTarget& target : targets) {
        if (target.Kept) {
            Console.Out << target.Path() << " kept, as the setup program keeps it\n";
            continue;
        }
        target.Temporary->Commit(target.Path());
        Console.Out << target.Path() << " (" << target.Size << " bytes" << target.Note << ")\n";
    }
    outFolder.Keep();
    if (helpFolder) helpFolder->Keep();
    Console.Out << "unpacked " << catalog.Records.size() + 1 << " files, " << catalog.Total << " bytes\n";
    return 0;
}
