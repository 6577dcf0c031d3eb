/*
 * Draws a one-line progress bar on stderr, and only when stderr is a terminal. Update redraws only
 * when the whole percentage changes. Finish draws 100 % if it is not already shown, ends the line
 * and stops all further drawing. The destructor calls Finish, so a bar that is abandoned early
 * still ends its line.
 */
#include "progress_bar.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {
constexpr int BarWidth = 40;

bool ErrorsGoToTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) == 1;
#endif
}
}  // namespace

TProgressBar::TProgressBar(std::string Label, uint64_t Total)
    : label_(std::move(Label)), total_(Total), enabled_(ErrorsGoToTerminal()) {}

TProgressBar::~TProgressBar() { Finish(); }

void TProgressBar::Update(uint64_t Done) {
    if (!enabled_ || finished_) return;
    // With a total of 0 the bar shows 100 at once, and progress past the total is shown as 100.
    // For example, 250 of 1000 gives 25.
    const int percent = total_ == 0 ? 100 : int(Done >= total_ ? 100 : Done * 100 / total_);
    if (percent != shownPercent_) Draw(percent, Done);
}

void TProgressBar::Finish() {
    if (!enabled_ || finished_) return;
    if (shownPercent_ != 100) Draw(100, total_);
    std::fputc('\n', stderr);
    finished_ = true;
}

void TProgressBar::Draw(int Percent, uint64_t Done) {
    shownPercent_ = Percent;
    // The filled width is scaled to 40 columns, so 25 % fills 10.
    const int filled = Percent * BarWidth / 100;
    // The rest at the pace so far; nothing until a second has passed, as the first blocks say
    // little. Padded, so a shorter estimate overwrites a longer one.
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    char left[48] = "";
    if (Percent < 100 && Done > 0 && elapsed >= 1.0)
        std::snprintf(left, sizeof left, ", about %.0f s left", elapsed * double(total_ - Done) / double(Done));
    // The \r returns to the start of the line. filled '#' characters come from the 40-character
    // string, spaces fill the rest of the bar, and the estimate is padded to 24 columns.
    std::fprintf(stderr, "\r%-12s [%.*s%*s] %3d%%%-24s", label_.c_str(), filled,
                 "########################################", BarWidth - filled, "", Percent, left);
    std::fflush(stderr);
}
