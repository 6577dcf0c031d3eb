#include "pages/page_conventions.h"

#include "common/dialog_conventions.h"

std::string ReadItemText(HWND dialog, int id) {
    // A cleared buffer of 256 bytes and a WM_GETTEXT limit of 255, which keeps one more byte clear.
    char text[PageTextMaxChars + 2] = {};
    ::SendDlgItemMessageA(dialog, id, WM_GETTEXT, PageTextMaxChars + 1, reinterpret_cast<LPARAM>(text));
    return text;
}

INT_PTR HandlePageMessage(HWND dialog, UINT message, WPARAM wParam, const TPageHandlers& page) {
    switch (message) {
    case WM_INITDIALOG:
        NameProductInTexts(dialog);
        page.Start(dialog);
        return 0;
    case WM_DESTROY:
        // Gives 0 to a page destroyed without EndDialog; an ended page keeps its result.
        ::EndDialog(dialog, 0);
        return 0;
    }
    switch (CommandId(message, wParam)) {
    case IDOK:
        page.Accept(dialog);
        break;
    case IDCANCEL:
        if (!page.AskBeforeCancel || ConfirmCancel()) ::EndDialog(dialog, 0);
        break;
    }
    return 0;
}
