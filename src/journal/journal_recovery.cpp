// The start of either program puts right a run that was stopped: it reads the journal, checks
// that it is whole and that every entry is one a run of this product writes, that every kept copy
// it names is there, and only then takes the run back or finishes it.
#include <shlobj.h>

#include <string>
#include <vector>

#include "catalog/distribution_format.h"
#include "journal/journal_files.h"
#include "journal/machine_places.h"
#include "journal/run_journal.h"
#include "records/journal_checks.h"
#include "rtl/bin_file.h"
#include "rtl/win_handles.h"

namespace {

TJournalPlaces PlacesOfThisMachine() {
    return {WindowsHelpFolder(), ProgramsFolder(), TemporaryFolder(),
            std::string(UninstallKey) + "\\" + JournalProduct(), MakerKey()};
}

bool ReadJournalFile(const std::string& path, std::string& bytes, DWORD& error) noexcept {
    UniqueFileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        error = ::GetLastError();
        return false;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart > (int64_t(64) << 20)) {
        error = ERROR_FILE_TOO_LARGE;
        return false;
    }
    bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    if (!bytes.empty() &&
        (!::ReadFile(file.Get(), &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr) || got != bytes.size())) {
        error = ::GetLastError();
        return false;
    }
    return true;
}

// Why the kept copies the entries name are not all there as they were made, or empty.
std::string MissingCopy(const std::vector<TJournalEntry>& entries) {
    for (const TJournalEntry& entry : entries) {
        if (entry.Kind != TJournalEntryKind::FileWritten || entry.Copy.empty()) continue;
        const std::string copy = JoinPath(JournalFolder(), entry.Copy);
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!::GetFileAttributesExA(copy.c_str(), GetFileExInfoStandard, &data))
            return "names the kept copy " + copy + " of " + entry.Path + ", which is missing";
        const int64_t size = (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) || size != entry.Size)
            return "names the kept copy " + copy + " of " + entry.Path + ", which is not as it was made (" +
                   std::to_string(size) + " bytes, not " + std::to_string(entry.Size) + ")";
    }
    return {};
}

TRecovery Refused(const std::string& why) {
    TRecovery recovery;
    recovery.Found = true;
    recovery.Complete = false;
    recovery.Damaged = true;
    recovery.Problem = why;
    return recovery;
}

}  // namespace

TRecovery RecoverStoppedRun() noexcept {
    TRecovery recovery;
    try {
        std::string problem;
        if (!SecureJournalFolder(problem)) return Refused(problem);
        const std::string path = JournalPath();
        if (::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            // A journal that was being made, or one retired with its copies half deleted: the run
            // it belonged to never began, or was put right.
            const bool retired = ::GetFileAttributesA(RetiredJournalPath().c_str()) != INVALID_FILE_ATTRIBUTES;
            if (!retired && AnyKeptCopyLeft())
                return Refused("The journal " + path + " is missing, but the kept copies of files beside it in " +
                               JournalFolder() + " are there.");
            ClearJournalFiles();
            return recovery;
        }
        std::string bytes;
        DWORD error = 0;
        if (!ReadJournalFile(path, bytes, error))
            return Refused("The journal " + path + " cannot be read (" + ErrorReason(error) + ").");
        const TJournalContents contents = DecodeJournal(bytes);
        if (contents.Damaged) return Refused("The journal " + path + " is damaged: it " + contents.Damage + ".");
        std::string wrong = JournalEntriesProblem(contents.Entries, PlacesOfThisMachine());
        if (wrong.empty()) wrong = MissingCopy(contents.Entries);
        if (!wrong.empty())
            return Refused("The journal " + path + " is not one this program can obey: it " + wrong + ".");

        // What only the pages prepared (the maker's key, an empty folder) goes without a word.
        recovery.Found = !JournalOnlyPrepared(contents.Entries);
        recovery.Run = JournalRunOf(contents.Entries);
        if (JournalCommitted(contents.Entries)) {
            recovery.Forward = true;
            bool stopped = false;
            const std::vector<TStepResult> steps = FinishJournal(contents.Entries, stopped);
            // Stopped with every step failed: it was found before anything went.
            recovery.Held = stopped;
            for (const TStepResult& step : steps) {
                if (step.Outcome != TStepOutcome::Failed) {
                    recovery.Held = false;
                    continue;
                }
                recovery.Complete = false;
                recovery.Problem +=
                    (recovery.Problem.empty() ? "" : ", ") + StepText(contents.Entries[step.Entry], step);
            }
        } else {
            recovery.Problem = TakeBackJournal(contents.Entries);
            recovery.Complete = recovery.Problem.empty();
            recovery.Found = recovery.Found || !recovery.Complete;
        }
        // What could not be put right keeps the journal and its copies, for a later start.
        if (recovery.Complete) ClearJournalFiles();
        return recovery;
    } catch (...) {
        return Refused("The journal in " + JournalFolder() + " could not be examined (out of memory).");
    }
}

std::string RecoveryText(const TRecovery& recovery, const std::string& product) {
    if (!recovery.Found) return {};
    if (recovery.Damaged)
        return recovery.Problem + " Nothing of it has been acted on, and it is kept as it is in " + JournalFolder() +
               ". Neither Setup nor the uninstaller of " + product +
               " can run until an administrator has dealt with it (see the deployment guide).";
    const bool removal = recovery.Run == TJournalRun::Removal;
    const std::string what = removal ? "A removal of " + product : "An installation of " + product;
    if (!recovery.Complete && !recovery.Forward)
        return what + " was interrupted, and not everything it had changed can be put back now: " + recovery.Problem +
               ". Close the program that uses it and start Setup again; the journal is kept until then.";
    if (recovery.Held)
        return what + " was interrupted and cannot be finished now, so nothing more of it has been removed: " +
               recovery.Problem +
               ". Close the program that uses it and start Setup again; the journal is kept until then.";
    if (!recovery.Complete)
        return what + " was interrupted and has been finished, except for " + recovery.Problem +
               ". Close the program that uses it and start Setup again; the journal is kept until then.";
    if (recovery.Forward && removal) return what + " was interrupted; it has been finished.";
    if (recovery.Forward) return what + " was interrupted after it was complete; it has been finished.";
    return what + " was interrupted; everything it had changed has been put back as it was before.";
}
