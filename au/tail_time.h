// How long the unit keeps sounding after its input stops, at the current controls: the
// engine's tail bound for the Audio Unit block setup.
#pragma once

#include "controls.h"
#include "tail_bound.h"

namespace fenmoor::au {

using ::fenmoor::maxTailSeconds;

// [thread-safe] Seconds; controls in their own units (clamped as the block setup clamps them).
// A sample rate that is not positive gives the maximum.
double tailSeconds(const float controls[controlCount], double sampleRate);

}  // namespace fenmoor::au
