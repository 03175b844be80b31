// How long the reverb keeps sounding after its input stops, at the current controls.
//
// The bound: the feedback loop loses (1 − 0.05 × Damping) per pass (16 × feedbackGain), times
// at most the UnSolid filter's peak gain 1.25 / 1.21875 when that filter treats any lane; the
// tail has fallen by 100 dB after ln(1e-5) / ln(gain) passes of the loop's mean pass length
// (the sum of the sixteen matrix bounds over four, 3384.25 cycles). Added to that: the early
// stage at the current Predlay (predelay and the three diffusers) and an allowance of 256 cycles
// for the distance smoother. Cycles become seconds at the cycle rate of the sample rate.
//
// Below Damping 1 the loop gain is not below one (the loop never decays, and what it holds is
// heard as soon as Damping reaches 1), so the tail is the fixed maximum; every result is capped
// at that maximum.
#pragma once

namespace fenmoor::au {

constexpr double maxTailSeconds = 180.0;

// [thread-safe] Seconds; controls in their own units (clamped as the block setup clamps them).
// A sample rate that is not positive gives the maximum.
double tailSeconds(const float controls[6], double sampleRate);

}  // namespace fenmoor::au
