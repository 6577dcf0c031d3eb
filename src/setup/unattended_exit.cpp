// The exit codes of a run with arguments: an error before the stages ends it with 3, during them
// with 4; a cancel with 2 or 5; a completed run with 0.
#include "common/globals.h"
#include "common/install_log.h"
#include "common/run_mode.h"
#include "rtl/error_report.h"
#include "setup/unattended.h"
#include "setup/unattended_parts.h"

namespace {

bool StagesBegan = false;
TErrorEnding Ending;

void HearError(const std::string& text, int exitCode) noexcept {
    LogLine("Error: " + text);
    LogLine(exitCode == ExitErrorBefore ? "Result: not installed; nothing was written"
                                        : "Result: not installed; what this run had written was taken back");
    LogLine("Exit code: " + std::to_string(exitCode));
}

void SetEndingCode(int code) {
    Ending.ExitCode = code;
    SetErrorEnding(Ending);
}

}  // namespace

void ArmErrorEnding() {
    Ending.ShowBox = ShowsMessages();
    Ending.Hear = HearError;
    SetEndingCode(ExitErrorBefore);
}

void BeginStages() {
    StagesBegan = true;
    LogLine("Destination folder: " + DestDir);
    if (Options.AnyArgument) SetEndingCode(ExitErrorDuring);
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
        LogLine("Result: cancelled during the installation; what this run had written was taken back");
    } else {
        code = ExitErrorDuring;
        LogLine(
            "Result: a stage stopped (its window was closed, or the main executable could not be created); "
            "what this run had written was taken back");
    }
    LogLine("Exit code: " + std::to_string(code));
    return code;
}
