#include "stages/progress_meter.h"

#include <string>

#include "common/control_ids.h"
#include "common/dialog_conventions.h"
#include "stages/meter_rule.h"

TProgressMeter ProgressMeter;
int32_t LastPercent = 0;

namespace {

constexpr int FrameControl = IDC_METER_FRAME;
// The bar ends this far inside the frame's right and bottom edges.
constexpr int FrameInset = 4;
// The percentage's top-left corner lies this far left of and above the bar's centre, so that
// "100%" in the meter's 16-pixel font sits about in the middle.
constexpr int TextLeftOfCentre = 10;
constexpr int TextAboveCentre = 8;
constexpr COLORREF Red = RGB(255, 0, 0);
constexpr COLORREF White = RGB(255, 255, 255);

}  // namespace

void StartProgressMeter(HWND dialog) {
    TProgressMeter& m = ProgressMeter;
    m.Dc = WindowDc(dialog);
    HDC dc = m.Dc.Get();

    RECT frame{}, window{};
    ::GetWindowRect(::GetDlgItem(dialog, FrameControl), &frame);
    ::GetWindowRect(dialog, &window);
    const int border_x = ::GetSystemMetrics(SM_CXBORDER);
    const int border_y = ::GetSystemMetrics(SM_CYBORDER);
    const int caption = ::GetSystemMetrics(SM_CYCAPTION);
    m.BarLeft = frame.left - window.left - border_x;
    m.BarTop = frame.top - window.top - caption - border_y;
    m.BarRight = frame.right - window.left - border_x - FrameInset;
    m.BarBottom = frame.bottom - window.top - caption - border_y - FrameInset;

    m.TextX = (m.BarRight - m.BarLeft) / 2 + m.BarLeft - TextLeftOfCentre;
    m.TextY = (m.BarBottom - m.BarTop) / 2 + m.BarTop - TextAboveCentre;
    m.BarSpan = m.BarRight - m.BarLeft + 1;

    m.DonePen.Reset(::CreatePen(PS_SOLID, 1, Red));
    m.RestPen.Reset(::CreatePen(PS_SOLID, 1, White));
    m.SavedPen.emplace(dc, m.DonePen.Get());
    m.DoneBrush.Reset(::CreateSolidBrush(Red));
    m.RestBrush.Reset(::CreateSolidBrush(White));
    m.SavedBrush.emplace(dc, m.DoneBrush.Get());

    CenterOnScreen(dialog);

    ::SetBkMode(dc, TRANSPARENT);
    m.TextFont.Reset(::CreateFontA(16, 0, 0, 0, 0, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, "Arial"));
    m.SavedFont.emplace(dc, m.TextFont.Get());
    ::SetTextColor(dc, RGB(0, 0, 0));
}

TMeterPosition MeterPosition(int32_t done, int32_t total) {
    const TMeterReading reading = MeterReading(done, total, ProgressMeter.BarSpan);
    return {reading.Percent, ProgressMeter.BarLeft + reading.Offset};
}

void DrawProgressMeter(const TMeterPosition& at) {
    TProgressMeter& m = ProgressMeter;
    HDC dc = m.Dc.Get();
    const int32_t boundary = at.Boundary;
    m.Percent = at.Percent;
    // A stage that runs without its dialog has no bar, but its figure still counts as shown:
    // the stages draw (and let the queue run) only when the figure changes.
    LastPercent = m.Percent;
    if (!dc) return;
    ::SelectObject(dc, m.DoneBrush.Get());
    ::SelectObject(dc, m.DonePen.Get());
    ::Rectangle(dc, m.BarLeft, m.BarTop, boundary, m.BarBottom);
    ::SelectObject(dc, m.RestBrush.Get());
    ::SelectObject(dc, m.RestPen.Get());
    ::Rectangle(dc, boundary, m.BarTop, m.BarRight, m.BarBottom);
    const std::string text = std::to_string(m.Percent) + "%";
    ::TextOutA(dc, m.TextX, m.TextY, text.c_str(), static_cast<int>(text.size()));
}

void StopProgressMeter(HWND) noexcept {
    TProgressMeter& m = ProgressMeter;
    // The DC gets its own objects back before ours are deleted: an object selected into a DC
    // cannot be deleted.
    m.SavedFont.reset();
    m.TextFont.Reset();
    m.SavedPen.reset();
    m.SavedBrush.reset();
    m.DonePen.Reset();
    m.RestPen.Reset();
    m.DoneBrush.Reset();
    m.RestBrush.Reset();
    m.Dc.Release();
}
