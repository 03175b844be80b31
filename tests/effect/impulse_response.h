// Measuring the effect's sound: an impulse into both channels (one cycle long), the wet output
// rendered in blocks, and the figures read from it (decay time, onset, level after a time).
#pragma once

#include <vector>

#include "stereo_effect.h"

namespace fenmoor::testing {

struct ImpulseResponse {
    float sampleRate;
    std::vector<float> left, right;
};

// `values` stored values, Dry/Wet replaced by 1 (only the reverb is heard).
ImpulseResponse impulseResponse(const float (&values)[controlCount], float sampleRate,
                                double seconds);

// Seconds to fall by 60 dB: the energy decay curve integrated backwards over the whole
// response, a least-squares line from -5 to -35 dB, extended to -60 dB.
double decaySeconds(const ImpulseResponse& response);

// Seconds until the first output sample of magnitude 1e-6 or more.
double onsetSeconds(const ImpulseResponse& response);

// The largest magnitude from `seconds` on.
float peakAfter(const ImpulseResponse& response, double seconds);

// The control table's defaults as stored values.
void defaultValues(float (&values)[controlCount]);

}  // namespace fenmoor::testing
