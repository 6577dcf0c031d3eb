// Dialog procedures of the two installation stages.
#pragma once

#include <windows.h>

// The last disk the assembly stage asks for: a distribution has at most this many volumes.
constexpr int LastDisk = 4;

INT_PTR CALLBACK IProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
