// The engine's cycle clock: a per-frame accumulator advances by the block's cycle step and a
// cycle runs on the frame where it passes the threshold, after which it restarts at 0. So a
// cycle comes every framesPerCycle frames: every frame up to 48000 Hz, every second frame at
// 88200 and 96000 Hz, every fourth at 176400 and 192000 Hz.
#pragma once

#include <cstdint>

namespace fenmoor {

// The most cycles a second: at this sample rate and below, every frame is a cycle.
constexpr double cycleRate = 48000.0;
// Seconds per cycle as the block setup forms the cycle step: the float nearest 1 / cycleRate.
constexpr float cyclePeriod = static_cast<float>(1.0 / cycleRate);

constexpr float cycleThreshold = 0.9999999f;  // a cycle when the accumulator exceeds this

// Longest gap between cycles any counting here reports; only a non-positive step reaches it.
constexpr int32_t maxFramesPerCycle = 1 << 20;

// [thread-safe] Frames from one cycle to the next for a block's cycle step, counted as the
// clock counts them (the same single-precision additions).
inline int32_t framesPerCycle(float cycleStep)
{
    if (!(cycleStep > 0.0f)) return maxFramesPerCycle;
    float accum = 0.0f;
    int32_t frames = 0;
    do {
        accum = accum + cycleStep;
        ++frames;
    } while (accum <= cycleThreshold && frames < maxFramesPerCycle);
    return frames;
}

}  // namespace fenmoor
