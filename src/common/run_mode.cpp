/*
 * Keeps this run's switches in Options and derives each display predicate from its Ui value; a
 * file-local flag remembers a confirmed cancel.
 */
#include "common/run_mode.h"

TSetupOptions Options;

namespace {
bool StageCancelled = false;
}  // namespace

bool RunsUnattended() noexcept { return Options.Ui != TSetupUi::Wizard; }

bool ShowsWindows() noexcept { return Options.Ui != TSetupUi::VerySilent; }

bool ShowsMessages() noexcept { return ShowsWindows() && !Options.SuppressMessageBoxes; }

void NoteStageCancel() noexcept { StageCancelled = true; }

bool StageWasCancelled() noexcept { return StageCancelled; }
