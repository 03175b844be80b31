/*
 * Draws a throttled status line on stderr. update() works out speed and remaining time from the
 * frames done since construction, and finish() blanks the line. The two share shown_, so finish()
 * prints nothing when no line was drawn and may be called twice.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace fenmoor::render {
namespace {

constexpr auto redrawInterval = std::chrono::milliseconds(200);

}  // namespace

Progress::Progress(bool enabled, double sampleRate, uint64_t totalFrames)
    : enabled_(enabled && isatty(STDERR_FILENO)),
      sampleRate_(sampleRate),
      totalFrames_(totalFrames),
      start_(Clock::now()),
      lastDrawn_(start_)
{
}

void Progress::update(uint64_t done, uint64_t tail)
{
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    if (now - lastDrawn_ < redrawInterval) return;
    lastDrawn_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double speed = elapsed > 0.0 ? static_cast<double>(done) / sampleRate_ / elapsed : 0.0;

    char line[96];
    if (tail == 0 && totalFrames_ > 0) {
        const double fraction = static_cast<double>(done) / static_cast<double>(totalFrames_);
        // Assumes the rest runs at the average speed so far: at 48000 Hz, 120000 of 480000 frames
        // after 0.5 s give fraction 0.25, speed 5.0x and 0.5 * 0.75 / 0.25 = 1.5 s left.
        const double left = fraction > 0.0 ? elapsed * (1.0 - fraction) / fraction : 0.0;
        std::snprintf(line, sizeof line, "%3.0f%%  %.1fx real time  %.0f s left", 100.0 * fraction,
                      speed, left);
    } else {
        std::snprintf(line, sizeof line, "tail %.1f s  %.1fx real time",
                      static_cast<double>(tail) / sampleRate_, speed);
    }
    std::fprintf(stderr, "\r%-60s", line);
    std::fflush(stderr);
    shown_ = true;
}

void Progress::finish()
{
    if (!shown_) return;
    std::fprintf(stderr, "\r%-60s\r", "");
    std::fflush(stderr);
    shown_ = false;
}

}  // namespace fenmoor::render
