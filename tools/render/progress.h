// The progress line on stderr while rendering: percent done, speed as a multiple of real
// time and time left, redrawn in place a few times a second. Only when stderr is a terminal
// and not silenced; otherwise every call does nothing.
#pragma once

#include <chrono>
#include <cstdint>

namespace fenmoor::render {

class Progress {
public:
    // `totalFrames`: frames of the input, 0 when unknown.
    Progress(bool enabled, double sampleRate, uint64_t totalFrames);

    // `done` frames rendered so far, of which `tail` after the end of the input.
    void update(uint64_t done, uint64_t tail);

    // Clears the line.
    void finish();

private:
    using Clock = std::chrono::steady_clock;
    bool enabled_;
    bool shown_ = false;
    double sampleRate_;
    uint64_t totalFrames_;
    Clock::time_point start_;
    Clock::time_point lastDrawn_;
};

}  // namespace fenmoor::render
