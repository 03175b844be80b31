// The plug-in's VST 3 parameters: the six controls under their VST 2 indices as identifiers,
// then the bypass switch. What a host's normalised value means for each, and back.
//
// Damping, UnSolid and UnReflc are stepped: the host's value picks a whole step by the VST 2.4
// form's rule (v x 9.99 or v x 4.99 in single precision, truncated: a moved VST 2.4 project's
// automation keeps its steps, and each host step k / N is step k), and the
// stored value becomes one fixed value of that step (a value already on that step is kept, so
// a saved state survives a host sending the step back). Predlay, Dry/Wet and Distnce are
// continuous: the stored value is the host's value in single precision, so any stored value
// travels exactly both ways (Predlay's untruncated value shapes the early diffusers, so it is
// not reduced to its whole index).
#pragma once

#include <cstddef>
#include <cstdint>

#include "controls.h"
#include "vst3_audio.h"

namespace fenmoor::vst3plug {

constexpr vst3::ParamID bypassId = controlCount;
constexpr int32_t parameterCount = controlCount + 1;

bool isControlId(vst3::ParamID id);
bool isParameterId(vst3::ParamID id);

// Steps of a control as the host sees them (0: continuous; bypass: 1).
int32_t stepCountOf(vst3::ParamID id);

// Fills the host's record for the parameter at `index` (the identifier equals the index).
bool describeParameter(int32_t index, vst3::ParameterInfo& info);

// The stored value a host value gives, starting from `current` (kept when it is on the same
// step). The host value is clamped into 0..1; false for a NaN (nothing changes).
bool storedFromNormalised(int control, double normalised, float current, float& stored);
// The host value of a stored value.
double normalisedFromStored(int control, float stored);

// Plain values: the step for the stepped controls, the untruncated prime index for Predlay,
// per cent for Dry/Wet and Distnce, 0 or 1 for bypass.
double plainFromNormalised(vst3::ParamID id, double normalised);
double normalisedFromPlain(vst3::ParamID id, double plain);

// The value shown for a host value, at the rate; false for an unknown identifier.
bool displayText(vst3::ParamID id, double normalised, float sampleRate, vst3::char16* text);
// A typed text back to a host value; false when it does not read as one.
bool parseText(vst3::ParamID id, const vst3::char16* text, float sampleRate, double& normalised);

}  // namespace fenmoor::vst3plug
