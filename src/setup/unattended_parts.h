// What the files of the unattended run (unattended.h) share with each other: the switch intake
// (unattended.cpp), the log (unattended_log.cpp), the destination's choice
// (unattended_destination.cpp), the logging of what was installed (unattended_entry_log.cpp) and
// the exit codes (unattended_exit.cpp).
#pragma once

#include <windows.h>

#include <string>

// "Glyphwork Setup": the caption of the run's messages and the log's first word.
std::string SetupCaption();

// A message of the run's start (help, refused switches): shown unless messages are suppressed.
void Tell(const std::string& text, UINT icon);

// Why the log cannot be written where /LOG says, or empty when it can: it must not overwrite the
// setup program or a volume of the distribution (every later run would find it damaged), nor lie
// in the destination folder of an unattended run (see LogLiesIn). WithDestination false leaves out
// the last check, which reads the proposal and so may create the maker's registry key.
std::string LogProblem(const std::string& log, bool withDestination = true);

// Opens the log that /LOG names, if any, and writes its first lines. False, after
// saying why (Tell), when the log cannot be used or created: the run cannot start then.
bool OpenRunLog();

// The destination of an unattended run as the page's box would hold it, asked for once.
const std::string& UnattendedDestinationEntry();

// From here on an error ends the run with Code (the stages raise it to 4 when they begin), logged
// once the log is open and, unless the mode or /SUPPRESSMSGBOXES leaves boxes out, shown.
void ArmErrorEnding(int code);
