// Facts about the controls the VST 3 form needs beyond the control table: the whole steps the
// block setup takes from a stored value, one stored value for each step, the displays and the
// tail bound. Derived from the block setup itself, so no scale factor is written twice.
#pragma once

#include <cstddef>
#include <cstdint>

#include "block_settings.h"

namespace fenmoor::vst3plug {

// Highest whole step of a stepped control (Damping 9, UnSolid 4, UnReflc 4); 0 for the others.
int32_t controlSteps(int index);
// The step the block setup takes from a stored value (stepped controls only).
int32_t vstStep(int index, float normalised);
// A stored value whose step is `step` (clamped to 0..steps), the same every time.
float vstValueForStep(int index, int32_t step);

// The unit shown next to a control's value.
const char* controlUnit(int index);
// A NUL-terminated display within `size` bytes; false for a bad index, null text or size 0.
bool formatControl(int index, float normalised, float sampleRate, char* text, std::size_t size);
// A typed display (with or without its unit) back to a stored value; false on garbage.
bool parseControl(int index, const char* text, float sampleRate, float* normalised);

// Seconds the reverb keeps sounding after its input stops, at these settings.
double tailBoundSeconds(const BlockSettings& settings, double sampleRate);

}  // namespace fenmoor::vst3plug
