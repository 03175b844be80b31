// How long the reverb keeps sounding after its input stops, for a block's settings.
//
// The bound: the feedback loop loses (1 - 0.05 x Damping) per pass (16 x feedbackGain), times
// at most the UnSolid filter's peak gain 1.25 / 1.21875 when that filter treats any lane; the
// tail has fallen by 100 dB after ln(1e-5) / ln(gain) passes of the loop's mean pass length
// (meanMatrixPassCycles). Added to that: the early stage at the current Predlay (predelay and
// the three diffusers) and an allowance of 256 cycles for the distance smoother. Cycles become
// seconds through the cycle clock at the sample rate.
//
// Below Damping 1 the loop gain is not below one (the loop never decays, and what it holds is
// heard as soon as Damping reaches 1), so the tail is the fixed maximum; every result is capped
// at that maximum.
#pragma once

#include "block_settings.h"

namespace fenmoor {

constexpr double maxTailSeconds = 180.0;

// [thread-safe] Seconds. A sample rate that is not positive and finite gives the maximum.
double tailBoundSeconds(const BlockSettings& settings, double sampleRate);

}  // namespace fenmoor
