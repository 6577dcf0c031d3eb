// The percentage bar of a stage dialog: a red part for what is done, a white part for the rest
// and the percentage over it, painted straight into the dialog over its frame control (id 101).
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "rtl/win_handles.h"

struct TProgressMeter {
    WindowDc Dc;  // the stage dialog's client area, held from set-up to tear-down
    int32_t BarLeft = 0, BarTop = 0, BarRight = 0, BarBottom = 0;
    int32_t BarSpan = 0;  // pixels that stand for 100 %
    int32_t TextX = 0, TextY = 0;
    UniquePen DonePen, RestPen;
    UniqueBrush DoneBrush, RestBrush;
    UniqueFont TextFont;
    // Put the DC's own objects back when they go; declared last so they go first.
    std::optional<SelectedObject> SavedPen, SavedBrush, SavedFont;
    int32_t Percent = 0;  // the percentage last drawn
};

extern TProgressMeter ProgressMeter;
// The percentage last drawn; kept across the two stages.
extern int32_t LastPercent;

// Sets the meter up on the stage dialog and centres the dialog.
void StartProgressMeter(HWND dialog);
// Where the meter stands for Done of Total bytes: the rounded percentage, and the x where the
// done part ends.
struct TMeterPosition {
    int32_t Percent;
    int32_t Boundary;
};
TMeterPosition MeterPosition(int32_t done, int32_t total);
// Paints the bar with the done part ending at At.Boundary, and At.Percent over it; Percent and
// LastPercent hold it from then on.
void DrawProgressMeter(const TMeterPosition& at);
// Gives the DC its objects back and releases everything the set-up made. Safe to call twice.
void StopProgressMeter(HWND dialog) noexcept;

// Stops the meter when the stage's work leaves its scope, however it leaves.
class MeterScope {
public:
    explicit MeterScope(HWND dialog) noexcept : dialog_(dialog) {}
    MeterScope(const MeterScope&) = delete;
    MeterScope& operator=(const MeterScope&) = delete;
    ~MeterScope() { StopProgressMeter(dialog_); }

private:
    HWND dialog_;
};
