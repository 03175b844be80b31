// The controls shown in real units, and typed entries read back, for the formats that show
// units (the VST 2.4 and Audio Unit forms keep their own texts):
//
//   Damping   its step, with the approximate decay time: "6 (~1.1 s)"
//   UnSolid   its step: "3"                 UnReflc  its step: "3"
//   Predlay   the predelay in milliseconds at the sample rate: "81.40 ms"; "0.00 ms" where the
//             early stage is bypassed (step 0)
//   Dry/Wet   per cent: "50.0 %"            Distnce  per cent: "0.0 %"
//
// The value behind a text is always the stored normalised value (as the VST form stores it),
// so a state moves between formats unchanged; a text is only a view of it.
//
// [thread-safe] Both functions: no allocation, no shared state.
#pragma once

#include <cstddef>

namespace fenmoor {

// Writes the display of stored value `normalised` of control `index` at `sampleRate` (Hz)
// into text: at most size - 1 characters and a NUL. A rate no host can mean counts as 48000.
// False, writing nothing, for a bad index, a null text or size 0.
bool formatControl(int index, float normalised, float sampleRate, char* text, std::size_t size);

// Reads a typed entry back to a stored value: a number, optionally followed by the control's
// unit ("ms", "%", case and spaces free); for Damping a trailing "(...)" as formatControl
// writes it is allowed. Steps are rounded to the nearest whole step within range, per cent
// and milliseconds clamped into range; Predlay takes the step whose predelay is nearest.
// False, storing nothing, for a bad index, null pointers, garbage or a non-finite number.
bool parseControl(int index, const char* text, float sampleRate, float* normalised);

// The approximate decay time (to -60 dB) at Damping step `step` (0..9) at `sampleRate`, the
// other controls at their defaults, in seconds.
double approximateDecaySeconds(int step, float sampleRate);

}  // namespace fenmoor
