// The six controls of the reverb: order, names, value domains, steps and units.
//
// The index is the parameter index in every plug-in format and the order of the values in the
// 24-byte state. It never changes. Every format adapter, the block setup, the renderer and the
// test hosts read this table; nothing else states a control's range, default or step.
//
// Stored values are normalised (0..1) as the VST form stores them; the Audio Unit form keeps
// each control in its own unit (nativeMin..nativeMax).
#pragma once

#include <cmath>
#include <cstdint>

namespace fenmoor {

enum Control : int {
    kDamping = 0,   // decay of the tail, whole steps 0..9
    kUnSolid = 1,   // lane filter that thins the low end, steps 0..4
    kUnReflc = 2,   // lane filter that darkens the tail, steps 0..4
    kPredelay = 3,  // index into the prime table, 0..998
    kDryWet = 4,    // wet fraction, 0..1
    kDistance = 5,  // distance smoother, 0..1
};

constexpr int controlCount = 6;

struct ControlSpec {
    const char* name;  // seven characters, as hosts show it
    float vstDefault;  // normalised value 0..1 stored by the VST effect
    float nativeMin;   // Audio Unit range, in the control's own unit
    float nativeMax;
    float auDefault;   // Audio Unit default, in the control's own unit
    bool indexed;      // whole steps (Audio Unit unit "indexed") or a plain number
    int32_t steps;     // highest whole step of the normalised form; 0 for a continuous control
    const char* unit;  // unit the displays in real units show ("" for a plain step)
    // Normalised value to step: trunc(value x vstScale), the product in single precision for
    // the block setup (vstScale rounded to float) and in double for the VST display. 0 for a
    // continuous control.
    double vstScale;
};

inline constexpr ControlSpec controlSpecs[controlCount] = {
    {"Damping", 0.65f, 0.0f, 9.0f, 6.0f, true, 9, "", 9.99},
    {"UnSolid", 0.75f, 0.0f, 4.0f, 3.0f, true, 4, "", 4.99},
    {"UnReflc", 0.75f, 0.0f, 4.0f, 3.0f, true, 4, "", 4.99},
    {"Predlay", 0.54f, 0.0f, 998.0f, 3.0f, true, 998, "ms", 998.0},
    {"Dry/Wet", 0.5f, 0.0f, 1.0f, 0.5f, false, 0, "%", 0.0},
    {"Distnce", 0.0f, 0.0f, 1.0f, 0.0f, false, 0, "%", 0.0},
};

// Distnce d runs (d x distanceScale)^2 smoothing stages: 52.998 at d = 1.
constexpr float distanceScale = 7.28f;

// The single-precision factor of the block setup's step products.
constexpr float vstStepScale(int index) { return static_cast<float>(controlSpecs[index].vstScale); }

constexpr bool isControlIndex(int index) { return index >= 0 && index < controlCount; }

// A stored value as the block setup uses it: clamped into 0..1, a NaN taken as the default.
inline float usableVstValue(int index, float normalised)
{
    if (!isControlIndex(index)) return 0.0f;
    if (std::isnan(normalised)) return controlSpecs[index].vstDefault;
    if (normalised < 0.0f) return 0.0f;
    if (normalised > 1.0f) return 1.0f;
    return normalised;
}

// [thread-safe] The whole step the VST block setup takes from a stored value (for Predlay the
// prime index): 0..steps; 0 for a continuous control or a bad index.
inline int32_t vstStep(int index, float normalised)
{
    if (!isControlIndex(index) || controlSpecs[index].steps == 0) return 0;
    return static_cast<int32_t>(usableVstValue(index, normalised) * vstStepScale(index));
}

// [thread-safe] The stored value in the middle of step `step` (clamped to 0..steps): the same
// value for the same step every time, so a host's whole-step setting maps to one stored value.
// The middle, never an edge, so the single-precision block setup and the double-precision
// display and bypass test all take that step; never above 1. For Predlay the untruncated
// predelay quantity, which also sets the diffuser lengths, is then step + 0.5 (998 for the top
// step, the stored value 1). 0 for a continuous control or a bad index.
inline float vstValueForStep(int index, int32_t step)
{
    if (!isControlIndex(index) || controlSpecs[index].steps == 0) return 0.0f;
    const ControlSpec& control = controlSpecs[index];
    if (step < 0) step = 0;
    if (step > control.steps) step = control.steps;
    const float scale = vstStepScale(index);
    float value = static_cast<float>((step + 0.5) / control.vstScale);
    // Predlay's top step is the stored value 1 alone.
    if (value > 1.0f) value = 1.0f;
    // The middle of a step is far from its edges; the nudge only guards the rounding.
    while (static_cast<int32_t>(value * scale) < step) value = std::nextafter(value, 2.0f);
    while (static_cast<int32_t>(value * scale) > step) value = std::nextafter(value, -1.0f);
    return value;
}

static_assert(static_cast<float>(9.99) == 9.99f && static_cast<float>(4.99) == 4.99f,
              "the block setup's single-precision step factors");

}  // namespace fenmoor
