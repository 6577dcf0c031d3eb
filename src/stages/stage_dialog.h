// The message handling both stage dialogs share: they start their work by posting themselves
// WM_STARTSTAGE, do it all inside that message, and end with InstallRunning as their result.
#pragma once

#include <windows.h>

#include <cstdint>

// Work is the whole stage; it returns when done or cancelled (InstallRunning then 0).
INT_PTR HandleStageMessage(HWND dialog, UINT message, WPARAM wParam, void (*work)(HWND dialog));

// Runs a stage's work through its dialog procedure without creating its dialog (/VERYSILENT):
// the work gets no window, draws no bar and asks nothing. The stage's result (1 went through,
// 0 stopped); an error of the work is raised again here.
int32_t RunStageWithoutWindow(DLGPROC dialogProc);
