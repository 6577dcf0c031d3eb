// The exit codes of a run with arguments: an error before the stages ends it with 3, during them
// with 4; a cancel with 2 or 5; a completed run with 0.
#include "common/globals.h"
#include "common/install_log.h"
#include "common/run_mode.h"
#include "journal/install_journal.h"
#include "rtl/error_report.h"
#include "setup/unattended.h"
#include "setup/unattended_parts.h"

namespace {

bool StagesBegan = false;
TErrorEnding Ending;
// What the take-back of this run could not put back yet (the next start does it).
std::string NotPutBack;

std::string TakenBack() {
    return NotPutBack.empty() ? "what this run had written was taken back"
                              : "what this run had written was taken back, except for " + NotPutBack +
                                    ", which the next start of Setup puts back once it is free";
}

void HearError(const std::string& text, int exitCode) noexcept {
    LogLine("Error: " + text);
    LogLine(exitCode != ExitErrorDuring ? "Result: not installed; nothing was written"
                                        : "Result: not installed; " + TakenBack());
    LogLine("Exit code: " + std::to_string(exitCode));
}

void SetEndingCode(int code) {
    Ending.ExitCode = code;
    SetErrorEnding(Ending);
}

}  // namespace

void ArmErrorEnding(int code) {
    Ending.ShowBox = ShowsMessages();
    Ending.Hear = HearError;
    // Without arguments the run ends as it always did: the report's box and exit code 1.
    SetEndingCode(Options.AnyArgument ? code : 1);
}

void BeginStages() {
    StagesBegan = true;
    // The files this run writes lie in its destination, and its journal says so before the first.
    JournalDestination(DestDir);
    LogLine("Destination folder: " + DestDir);
    if (Options.AnyArgument) SetEndingCode(ExitErrorDuring);
}

void NoteTakeBack(const std::string& notPutBack) noexcept {
    try {
        NotPutBack = notPutBack;
    } catch (...) {}
}

int EndRun(bool completed) {
    if (!Options.AnyArgument) return 0;
    int code = ExitInstalled;
    if (completed) {
        LogLine("Result: installed");
    } else if (!StagesBegan) {
        code = ExitCancelledBefore;
        LogLine("Result: cancelled before the installation began; nothing was written");
    } else if (StageWasCancelled()) {
        code = ExitCancelledDuring;
        LogLine("Result: cancelled during the installation; " + TakenBack());
    } else {
        code = ExitErrorDuring;
        LogLine("Result: a stage stopped (its window was closed, or the main executable could not be created); " +
                TakenBack());
    }
    LogLine("Exit code: " + std::to_string(code));
    return code;
}
