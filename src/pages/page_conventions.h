// What the three pages share: their handling of the common messages and the reading of an
// edit box.
#pragma once

#include <windows.h>

#include <string>

// The most characters a page's edit box hands over.
constexpr size_t PageTextMaxChars = 254;

// The text of control Id, at most PageTextMaxChars characters.
std::string ReadItemText(HWND dialog, int id);

// What a page does with the messages that every page handles.
struct TPageHandlers {
    void (*Start)(HWND dialog);   // WM_INITDIALOG: set up the page, centre it, set the focus
    void (*Accept)(HWND dialog);  // id 1: OK or Enter
    bool AskBeforeCancel;         // id 2: the Cancel question first, or end with 0 at once
};

// The shared message handling of the pages. Returns 0 (FALSE) for every message, so the
// default dialog handling always follows; for WM_INITDIALOG that means the focus is set.
INT_PTR HandlePageMessage(HWND dialog, UINT message, WPARAM wParam, const TPageHandlers& page);
