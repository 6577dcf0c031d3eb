// The licence page: shows the agreement; I Agree goes on, Exit asks the Cancel question.
#include "common/config.h"
#include "common/dialog_conventions.h"
#include "pages/page_conventions.h"
#include "pages/pages.h"
#include "rtl/callback_guard.h"

namespace {

// Child, visible, vertical scroll bar, multi-line, read-only; no tab stop, so Tab never enters it,
// and no horizontal scrolling, so the paragraphs wrap.
constexpr DWORD AgreementBoxStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY;
static_assert(AgreementBoxStyle == 0x50200804, "agreement box style");

// The box is placed in pixels, not dialog units: AgreementMargin inside the left, top and right
// edges of the client area, AgreementBottomSpace above its bottom (where the notes and buttons
// are). It keeps the system font; no font is set on it.
constexpr int AgreementMargin = 10;
constexpr int AgreementBottomSpace = 80;

void CreateAgreementBox(HWND dialog) {
    RECT client{};
    ::GetClientRect(dialog, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // A child of the page: it goes with the dialog.
    ::CreateWindowExA(WS_EX_CLIENTEDGE, "Edit", Config.AgreementText.c_str(), AgreementBoxStyle, AgreementMargin,
                      AgreementMargin, width - 2 * AgreementMargin, height - AgreementMargin - AgreementBottomSpace,
                      dialog, nullptr, ::GetModuleHandleA(nullptr), nullptr);
}

void StartPage(HWND dialog) {
    CreateAgreementBox(dialog);
    CenterOnScreen(dialog);
    // Enter agrees at once.
    ::SetFocus(::GetDlgItem(dialog, IDOK));
}

void Accept(HWND dialog) { ::EndDialog(dialog, 1); }

constexpr TPageHandlers LicensePage{StartPage, Accept, /*AskBeforeCancel=*/true};

}  // namespace

INT_PTR CALLBACK LicenseDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    return GuardDialogProc(dialog, [&] { return HandlePageMessage(dialog, message, wParam, LicensePage); });
}
