// The effect's impulse response and its measured report.
//
// The response is a unit impulse (full scale on every input channel, on the engine's first
// cycle frame: frame 0 up to 48000 Hz, frame 1 at 96000 Hz, then silence) through
// the same processor as any render, the near-silence noise of the engine left in, followed by
// the tail until the output stays below -120 dBFS for 100 ms (or --tail). The VST form
// answers in stereo, the Audio Unit form with one channel.
#pragma once

#include "options.h"
#include "render.h"

namespace fenmoor::render {

// --impulse OUTPUT: writes the response (32-bit float unless --format says otherwise).
int runImpulse(const Options& options);

// --report: measures the response at the options' controls and --rate, and prints it; the
// decay figures come from the response's wet part, the peak, DC and -60 dB tail from the
// response itself. The responses measured run on past the -120 dBFS cut into the engine's
// noise floor (unless --tail fixes their length).
int runReport(const Options& options);

}  // namespace fenmoor::render
