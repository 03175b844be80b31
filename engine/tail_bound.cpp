/*
 * Turns a block's settings into a tail length in seconds. The cap is returned at once for an
 * unusable rate or a loop that does not decay; otherwise passes become cycles, then seconds, and
 * the cap is applied once more. Nothing is stored between calls.
 */
#include "tail_bound.h"

#include <cmath>

#include "cycle_clock.h"
#include "matrix_bounds.h"

namespace fenmoor {

namespace {

constexpr double fallRatio = 1.0e-5;  // 100 dB in amplitude
// The UnSolid filter's peak gain, (1 + 0.25) / (1 + 0.21875), at half the cycle rate.
constexpr double unsolidPeakGain = 1.25 / 1.21875;
constexpr double smootherAllowanceCycles = 256.0;

}  // namespace

double tailBoundSeconds(const BlockSettings& s, double sampleRate)
{
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) return maxTailSeconds;
    if (!(s.dampingValue >= 1.0f)) return maxTailSeconds;

    const bool unsolidOn = treatsLanes(s.unsolidStep);
    const double loopGain = 16.0 * double(s.feedbackGain) * (unsolidOn ? unsolidPeakGain : 1.0);
    // The logarithm below needs a gain strictly between 0 and 1, and the negated tests also send a
    // NaN to the cap. A gain of 0.95 gives about 224 passes.
    if (!(loopGain < 1.0) || !(loopGain > 0.0)) return maxTailSeconds;

    const double passes = std::log(fallRatio) / std::log(loopGain);
    const double earlyCycles =
        double(s.predelayLength) + s.diffuserLength1 + s.diffuserLength2 + s.diffuserLength3;
    const double cycles = passes * meanMatrixPassCycles() + earlyCycles + smootherAllowanceCycles;
    const double seconds = cycles * framesPerCycle(s.cycleStep) / sampleRate;
    return seconds < maxTailSeconds ? seconds : maxTailSeconds;
}

}  // namespace fenmoor
