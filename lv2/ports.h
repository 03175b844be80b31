// The LV2 plug-in's identity and port layout, shared by the plug-in and the generator that
// writes its Turtle description: the URIs, the port indices and symbols, and how a control
// port's value becomes the stored normalised value of the effect.
//
// Control ports, in control index order after the four audio ports, then the latency port:
//   Damping, UnSolid, UnReflc  integer ports holding the VST form's whole step (0..9, 0..4,
//                              0..4); the stored value is vstValueForStep(step), one fixed value
//                              per step. These controls shape the sound only through their step,
//                              so a step gives the bits of every stored value with that step.
//   Predlay, Dry/Wet, Distnce  the stored normalised value itself, 0..1. Predlay's untruncated
//                              quantity (value x 998) sets the predelay index and the diffuser
//                              lengths, so the port carries the stored value unchanged rather
//                              than a rescaled one that could not come back bit for bit.
// Out of range values are clamped into the port's range; a NaN takes the control's default.
#pragma once

#include <cstdint>

#include "controls.h"

namespace fenmoor::lv2 {

inline constexpr const char* pluginUri = "urn:larkspire:fenmoor";
// The state's one property: the six stored values as the effect saves them (24 bytes).
inline constexpr const char* stateValuesUri = "urn:larkspire:fenmoor#values";

enum Port : uint32_t {
    kInLeft = 0,
    kInRight = 1,
    kOutLeft = 2,
    kOutRight = 3,
    kFirstControl = 4,
};
constexpr uint32_t audioPortCount = 4;
// After the controls, an output control port: the latency in frames, one engine cycle at the
// instance's rate, written on every run.
constexpr uint32_t kLatency = audioPortCount + controlCount;
constexpr uint32_t portCount = kLatency + 1;
inline constexpr const char* latencySymbol = "latency";

inline constexpr const char* audioSymbols[audioPortCount] = {"in_left", "in_right", "out_left",
                                                             "out_right"};
inline constexpr const char* controlSymbols[controlCount] = {"damping",  "unsolid", "unreflc",
                                                             "predelay", "dry_wet", "distance"};

// Whole-step ports for the controls that act only through their step.
constexpr bool isStepPort(int control)
{
    return controlSpecs[control].steps > 0 && control != kPredelay;
}

constexpr float portMinimum(int) { return 0.0f; }
constexpr float portMaximum(int control)
{
    return isStepPort(control) ? static_cast<float>(controlSpecs[control].steps) : 1.0f;
}

// The stored value a port value sets (control is 0..controlCount-1).
float storedFromPort(int control, float port);
// Whether two stored values give the same sound: the same step for a step port, the same bits
// otherwise.
bool soundsAlike(int control, float a, float b);
// The port value that shows a stored value: its step, or the value clamped into 0..1.
float portFromStored(int control, float stored);

}  // namespace fenmoor::lv2
