#include "block_settings.h"

#include <cmath>
#include <cstring>

#include "controls.h"
#include "cycle_clock.h"
#include "prime_table.h"

namespace fenmoor {

namespace {

constexpr float diffuserScale = 81.408f;      // q(n+1) = sqrt(q(n) * 81.408): fixed point 81.408
constexpr float feedbackAtZero = 0.0625f;     // loop gain 1 per pass at Damping step 0
constexpr float feedbackPerStep = 0.003125f;  // loop gain falls by 0.05 per Damping step

float clampOr(float value, float low, float high, float fallback)
{
    if (std::isnan(value)) return fallback;
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

struct Lengths {
    int32_t predelay, diffuser1, diffuser2, diffuser3;
};

// p is the untruncated predelay quantity, 0 <= p <= 998.
Lengths lengthsFor(float p)
{
    const float q1 = std::sqrt(p * diffuserScale);
    const float q2 = std::sqrt(q1 * diffuserScale);
    const float q3 = std::sqrt(q2 * diffuserScale);
    return {prime[static_cast<int>(p)], prime[static_cast<int>(q1)], prime[static_cast<int>(q2)],
            prime[static_cast<int>(q3)]};
}

void applyLengths(BlockSettings& s, float p)
{
    const Lengths l = lengthsFor(p);
    s.predelayLength = l.predelay;
    s.diffuserLength1 = l.diffuser1;
    s.diffuserLength2 = l.diffuser2;
    s.diffuserLength3 = l.diffuser3;
}

void applyDistance(BlockSettings& s, float distance)
{
    const float scaled = distance * distanceScale;
    // The square is exact in double and rounded once to single.
    const float t = static_cast<float>(static_cast<double>(scaled) * static_cast<double>(scaled));
    s.distanceCount = static_cast<int32_t>(t);
    s.distanceFrac = t - static_cast<float>(s.distanceCount);
}

}  // namespace

// A sample rate that no host can mean (not finite, below 1 Hz) runs the network on every
// frame, as at 48000 Hz, instead of stalling or overflowing the cycle clock.
bool usableSampleRate(double sampleRate)
{
    return sampleRate >= minSampleRate && sampleRate <= maxSampleRate;
}

float safeNativeControl(int index, float value)
{
    const ControlSpec& control = controlSpecs[index];
    return clampOr(value, control.nativeMin, control.nativeMax, control.auDefault);
}

float cycleStepSingle(float sampleRate)
{
    if (!usableSampleRate(sampleRate)) return 1.0f;
    return 1.0f / (sampleRate * cyclePeriod);
}

float cycleStepDouble(float sampleRate)
{
    if (!usableSampleRate(sampleRate)) return 1.0f;
    return static_cast<float>(1.0 /
                              (static_cast<double>(sampleRate) * static_cast<double>(cyclePeriod)));
}

float cycleStepAu(double sampleRate)
{
    if (!usableSampleRate(sampleRate)) return 1.0f;
    const float period = static_cast<float>(sampleRate * static_cast<double>(cyclePeriod));
    return 1.0f / period;
}

BlockSettings vstBlockSettings(const float controls[controlCount], float sampleRate,
                               CycleStepPrecision cycle, VstEntryPrecision entry)
{
    float v[controlCount];
    for (int i = 0; i < controlCount; ++i) v[i] = usableVstValue(i, controls[i]);

    BlockSettings s;
    s.cycleStep = cycle == CycleStepPrecision::Single ? cycleStepSingle(sampleRate)
                                                      : cycleStepDouble(sampleRate);

    // The untruncated predelay quantity sets the diffuser lengths; its whole part is the step.
    const float p = v[kPredelay] * vstStepScale(kPredelay);
    applyLengths(s, p);
    // The double entry's rule forms the bypass product in double. No stored value gives another
    // bypass than the single form: the test is against step 1 only, the largest product
    // v x 998 below 1 (v = 0x1.06ab58p-10) is 1 - 1.03e-7, and only a product within 2^-25 of 1
    // would round up to it in single precision. The branch stays so that each entry keeps its
    // own form of the rule, which another scale could make differ.
    if (entry == VstEntryPrecision::Single)
        s.bypassEarly = vstStep(kPredelay, v[kPredelay]) < 1;
    else
        s.bypassEarly = static_cast<int32_t>(static_cast<double>(v[kPredelay]) *
                                             controlSpecs[kPredelay].vstScale) < 1;

    s.dampingValue = static_cast<float>(vstStep(kDamping, v[kDamping]));
    s.feedbackGain = feedbackAtZero - feedbackPerStep * s.dampingValue;
    s.unsolidStep = controlSpecs[kUnSolid].steps - vstStep(kUnSolid, v[kUnSolid]);
    s.unreflcStep = controlSpecs[kUnReflc].steps - vstStep(kUnReflc, v[kUnReflc]);
    s.wetAmount = v[kDryWet];
    applyDistance(s, v[kDistance]);
    return s;
}

void VstSettingsCache::derive(const float controls[controlCount], float sampleRate,
                              CycleStepPrecision cycle, VstEntryPrecision entry)
{
    settings_ = vstBlockSettings(controls, sampleRate, cycle, entry);
    std::memcpy(controls_, controls, sizeof controls_);
    std::memcpy(&rate_, &sampleRate, sizeof rate_);
    precisions_ = precisions(cycle, entry);
}

BlockSettings auBlockSettings(const float controls[controlCount], double sampleRate)
{
    float v[controlCount];
    for (int i = 0; i < controlCount; ++i) v[i] = safeNativeControl(i, controls[i]);

    BlockSettings s;
    s.cycleStep = cycleStepAu(sampleRate);
    applyLengths(s, v[kPredelay]);
    s.bypassEarly = v[kPredelay] < 1.0f;
    s.dampingValue = v[kDamping];
    s.feedbackGain = feedbackAtZero + v[kDamping] * -feedbackPerStep;
    s.unsolidStep = static_cast<int32_t>(controlSpecs[kUnSolid].nativeMax - v[kUnSolid]);
    s.unreflcStep = static_cast<int32_t>(controlSpecs[kUnReflc].nativeMax - v[kUnReflc]);
    s.wetAmount = v[kDryWet];
    applyDistance(s, v[kDistance]);
    return s;
}

}  // namespace fenmoor
