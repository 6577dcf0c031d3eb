// Unattended installation: what the switches of the command line change in a run, and the exit
// codes that deployment tools judge it by. Run without arguments, nothing here changes anything:
// the exit codes stay 0 and 1 (the predicates of the run's mode are in common/run_mode.h).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

// Exit codes of a run that was given any argument.
enum TSetupExitCode : int {
    ExitInstalled = 0,
    ExitCouldNotStart = 1,    // bad switches, a log that cannot be created, a missing template
    ExitCancelledBefore = 2,  // cancelled before the first stage began; nothing was written
    ExitErrorBefore = 3,      // an error before the first stage began (a refused /DIR, the product in use)
    ExitErrorDuring = 4,      // an error from the first stage to the end (a damaged or missing volume)
    ExitCancelledDuring = 5,  // cancelled during the stages; everything was taken back
    // Two that a deployment tool may meet by trying again later, nothing having been written:
    ExitAnotherRun = 6,      // another Setup or the uninstaller is running
    ExitProductRunning = 7,  // the product's main executable in the destination is running
};

// The start of a run, step by step; each gives the exit code when the run ends there, nothing
// having been shown or written apart from the message that says why.
//
// Reads the command line; from here on an unhandled error ends the run with exit code 1.
void TakeCommandLine();
// Takes the lock that lets one Setup or uninstaller run at a time (refused: 6 with switches, 1
// without), and secures the journal's folder.
std::optional<int> LockRun();
// Puts right a run that was stopped (a crash, a kill, a power cut), whatever the arguments, so this
// one starts from a machine that is whole; a journal that cannot be obeyed stops the run.
std::optional<int> PutRightStoppedRun();
// Opens the log and answers the switches: /?, a rejected switch, a missing template, /GROUP; then
// makes errors end with the unattended exit codes. Nothing without arguments.
std::optional<int> TakeSwitches();
// The run is over: its lock goes, and with it the journal's folder when nothing is left in it.
void ReleaseRunLock() noexcept;

// Unattended runs: DestDir := /DIR or the proposal, as the destination page's box would hold it
// (upper case), accepted by the page's own checks and created like there. An unacceptable
// folder raises an error, which ends the run before the stages (exit code 3).
void ChooseUnattendedDestination();

// The stages begin: from now on an error ends the run with exit code 4, a cancel with 5.
void BeginStages();

// Logs what the completed installation left: the shortcut, the install record and the
// uninstall entry's values as the registry now holds them.
void LogCompletion();

// The exit code of a run the driver completes (Completed: installed; otherwise aborted), and
// its last lines in the log. Without arguments 0 either way, as always.
int EndRun(bool completed);
// What the take-back of this run could not put back yet, for the log's result line.
void NoteTakeBack(const std::string& notPutBack) noexcept;
