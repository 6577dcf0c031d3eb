/*
 * Dialog helpers built on the global Config and the screen size: centring a dialog, asking whether
 * to cancel, and writing a packed product's name over the built-in name in a dialog's caption and
 * all its child controls' texts.
 */
#include "common/dialog_conventions.h"

#include <string>

#include "common/config.h"
#include "common/globals.h"

void CenterOnScreen(HWND dialog) {
    RECT r{};
    ::GetWindowRect(dialog, &r);
    // Example: a screen 800 wide and a dialog 400 wide give x = 200; this relies on ScreenWidth
    // and ScreenHeight holding the screen size.
    int x = ScreenWidth / 2 - (r.right - r.left) / 2;
    int y = ScreenHeight / 2 - (r.bottom - r.top) / 2;
    // Without SWP_NOZORDER / SWP_NOACTIVATE the dialog is also raised and activated.
    ::SetWindowPos(dialog, HWND_TOP, x, y, 0, 0, SWP_NOSIZE);
}

bool ConfirmCancel() {
    std::string caption = "Exit " + Config.ProductName;
    return ::MessageBoxA(nullptr, Config.CancelPrompt.c_str(), caption.c_str(), MB_YESNO) == IDYES;
}

namespace {

std::string Renamed(std::string text) {
    const std::string builtIn = BuiltInProductName;
    // The search resumes after the inserted name, so a new name that contains the built-in one is
    // not replaced again.
    for (size_t at = text.find(builtIn); at != std::string::npos;
         at = text.find(builtIn, at + Config.ProductName.size()))
        text.replace(at, builtIn.size(), Config.ProductName);
    return text;
}

void RenameWindowText(HWND window) {
    const int length = ::GetWindowTextLengthA(window);
    if (length <= 0) return;
    // One extra byte for the terminating NUL; the resize then keeps only the characters actually
    // copied.
    std::string text(size_t(length) + 1, '\0');
    text.resize(size_t(::GetWindowTextA(window, &text[0], length + 1)));
    const std::string renamed = Renamed(text);
    if (renamed != text) ::SetWindowTextA(window, renamed.c_str());
}

BOOL CALLBACK RenameChild(HWND child, LPARAM) {
    RenameWindowText(child);
    return TRUE;
}

}  // namespace

void NameProductInTexts(HWND dialog) {
    if (Config.ProductName == BuiltInProductName) return;
    RenameWindowText(dialog);
    ::EnumChildWindows(dialog, RenameChild, 0);
}
