// Lets the thread's message queue run from inside a stage's work, so that the stage dialog is
// painted and its Cancel button answers while the work holds the dialog's own modal loop.
#pragma once

// While false (a stage run without any window), the pumps below do nothing: nothing of the
// thread can be painted or clicked, and polling an empty queue costs a call into the window
// system each time. True otherwise.
extern bool StageHasWindow;

// Removes, translates and dispatches every queued message; WM_QUIT is removed and dropped.
// The dialog manager's keyboard handling is not applied. An error parked by a handler that ran
// in here is raised again, so it ends the work that pumped.
void PumpMessages();

// As PumpMessages, but only when at least ThrottleMs have passed since the last pump. For work
// that comes back often (every block), so the dialog answers within that time.
void PumpMessagesWhenDue();

// As PumpMessages, but only when at least ThrottleMs have passed since the last pump (or when
// Force is set). An empty queue poll is costly under some systems, and the decoder asks for
// input once per byte.
void PumpMessagesThrottled(bool force);
