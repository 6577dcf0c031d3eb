// Unattended installation: what the switches of the command line change in a run, and the exit
// codes that deployment tools judge it by. Run without arguments, nothing here changes anything:
// every predicate below then gives the interactive answer and the exit codes stay 0 and 1.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "setup/command_line.h"

// The switches of this run.
extern TSetupOptions Options;

// Exit codes of a run that was given any argument.
enum TSetupExitCode : int {
    ExitInstalled = 0,
    ExitCouldNotStart = 1,      // bad switches, a log that cannot be created, a missing template
    ExitCancelledBefore = 2,    // cancelled before the first stage began; nothing was written
    ExitErrorBefore = 3,        // an error before the first stage began (a refused /DIR, the product in use)
    ExitErrorDuring = 4,        // an error from the first stage to the end (a damaged or missing volume)
    ExitCancelledDuring = 5,    // cancelled during the stages; everything was taken back
};

// /SILENT or /VERYSILENT: no question is asked, the licence counts as accepted, the product is
// never started.
bool RunsUnattended() noexcept;
// False under /VERYSILENT: no window at all, not even the backdrop.
bool ShowsWindows() noexcept;
// False under /VERYSILENT and /SUPPRESSMSGBOXES: errors and notices go only to the log and the
// exit code.
bool ShowsMessages() noexcept;

// Reads the command line, opens the log and makes errors end with the unattended exit codes.
// Gives the exit code when the run ends here (/?, a rejected switch, a log that cannot be
// created, a template the run needs that is missing); nothing has been shown or written then
// apart from the help or the error message.
std::optional<int> TakeCommandLine();

// The folder the destination page proposes: /DIR when given, otherwise the registry's.
std::string DestinationProposal();

// Unattended runs: DestDir := /DIR or the proposal, as the destination page's box would hold it
// (upper case), accepted by the page's own checks and created like there. An unacceptable
// folder raises an error, which ends the run before the stages (exit code 3).
void ChooseUnattendedDestination();

// The stages begin: from now on an error ends the run with exit code 4, a cancel with 5.
void BeginStages();
// The user confirmed Cancel on a stage or on a disk question.
void NoteStageCancel() noexcept;

// Logs what the completed installation left: the shortcut, the install record and the
// uninstall entry's values as the registry now holds them.
void LogCompletion();

// The exit code of a run the driver completes (Completed: installed; otherwise aborted), and
// its last lines in the log. Without arguments 0 either way, as always.
int EndRun(bool completed);
