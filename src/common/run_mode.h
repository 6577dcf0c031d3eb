// How this run meets the user, as the command line's switches set it: the pages, the stages and
// the driver ask here whether to show a window or a message and whether to ask a question. Run
// without arguments, every predicate gives the interactive answer.
#pragma once

#include "common/command_line.h"

// The switches of this run.
extern TSetupOptions Options;

// /SILENT or /VERYSILENT: no question is asked, the licence counts as accepted, the product is
// never started.
bool RunsUnattended() noexcept;
// False under /VERYSILENT: no window at all, not even the backdrop.
bool ShowsWindows() noexcept;
// False under /VERYSILENT and /SUPPRESSMSGBOXES: errors and notices go only to the log and the
// exit code.
bool ShowsMessages() noexcept;

// The user confirmed Cancel on a stage or on a disk question.
void NoteStageCancel() noexcept;
// Whether NoteStageCancel was called in this run.
bool StageWasCancelled() noexcept;
