#include "tail_time.h"

#include <cmath>

#include "block_settings.h"
#include "engine_state.h"

namespace fenmoor::au {

namespace {

constexpr double fallRatio = 1.0e-5;  // 100 dB in amplitude
constexpr double unsolidPeakGain = 1.25 / 1.21875;  // (1 + 0.25) / (1 + 0.21875), at half the cycle rate
constexpr double smootherAllowanceCycles = 256.0;
constexpr float cycleThreshold = 0.9999999f;  // the cycle clock's threshold
constexpr int maxFramesPerCycle = 1 << 20;

constexpr double meanPassCycles =
    (boundA1 + boundA2 + boundA3 + boundA4 + boundB1 + boundB2 + boundB3 + boundB4 + boundC1 +
     boundC2 + boundC3 + boundC4 + boundD1 + boundD2 + boundD3 + boundD4) /
    4.0;

// Frames from one cycle to the next, as the cycle clock counts them.
int framesPerCycle(float cycleStep)
{
    if (!(cycleStep > 0.0f)) return maxFramesPerCycle;
    float accum = 0.0f;
    int frames = 0;
    do {
        accum += cycleStep;
        ++frames;
    } while (accum <= cycleThreshold && frames < maxFramesPerCycle);
    return frames;
}

}  // namespace

double tailSeconds(const float controls[6], double sampleRate)
{
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) return maxTailSeconds;
    const BlockSettings s = auBlockSettings(controls, sampleRate);
    if (!(s.dampingValue >= 1.0f)) return maxTailSeconds;

    const bool unsolidOn = s.unsolidStep >= 0 && s.unsolidStep <= 3;  // treats at least one lane
    const double loopGain = 16.0 * double(s.feedbackGain) * (unsolidOn ? unsolidPeakGain : 1.0);
    if (!(loopGain < 1.0) || !(loopGain > 0.0)) return maxTailSeconds;

    const double passes = std::log(fallRatio) / std::log(loopGain);
    const double earlyCycles = double(s.predelayLength) + s.diffuserLength1 + s.diffuserLength2 +
                               s.diffuserLength3;
    const double cycles = passes * meanPassCycles + earlyCycles + smootherAllowanceCycles;
    const double seconds = cycles * framesPerCycle(s.cycleStep) / sampleRate;
    return seconds < maxTailSeconds ? seconds : maxTailSeconds;
}

}  // namespace fenmoor::au
