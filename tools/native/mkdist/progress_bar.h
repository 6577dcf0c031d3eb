// A one-line percentage bar on stderr for long work, with an estimate of the time left once a
// second of work lets one be made. Drawn only when stderr is a terminal, so logs and tests see
// nothing of it; redrawn only when the shown percentage changes.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class TProgressBar {
public:
    TProgressBar(std::string Label, uint64_t Total);
    ~TProgressBar();
    TProgressBar(const TProgressBar&) = delete;
    TProgressBar& operator=(const TProgressBar&) = delete;

    void Update(uint64_t Done);
    // Draws 100 % and ends the line; later calls do nothing.
    void Finish();

private:
    void Draw(int Percent, uint64_t Done);

    std::string label_;
    uint64_t total_;
    bool enabled_;
    bool finished_ = false;
    int shownPercent_ = -1;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};
