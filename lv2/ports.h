// The LV2 plug-in's identity and port layout, shared by the plug-in and the generator that
// writes its Turtle description: the URIs, the port indices and symbols, and how a control
// port's value becomes the stored normalised value of the effect.
//
// Control ports, in control index order after the four audio ports, then the latency port:
//   controls shown stepped     integer ports holding the VST form's whole step (0..steps); the
//   (host_controls.h)          stored value is vstValueForStep(step), one fixed value per step.
//                              These controls shape the sound only through their step, so a
//                              step gives the bits of every stored value with that step.
//   the others                 the stored normalised value itself, 0..1, so that every stored
//                              value (Predlay's untruncated one too) comes back bit for bit.
// A port's symbol is the control's symbol in host_controls.h.
// Out of range values are clamped into the port's range; a NaN takes the control's default.
#pragma once

#include <cstdint>

#include "controls.h"
#include "host_controls.h"
#include "product_identity.h"

namespace fenmoor::lv2 {

inline constexpr const char* pluginUri = lv2Uri;
// The state's one property: the six stored values as the effect saves them (24 bytes).
inline constexpr const char* stateValuesUri = lv2StateValuesUri;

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

constexpr float portMinimum(int) { return 0.0f; }
constexpr float portMaximum(int control)
{
    return shownStepped(control) ? static_cast<float>(shownSteps(control)) : 1.0f;
}

// The stored value a port value sets (control is 0..controlCount-1).
float storedFromPort(int control, float port);
// Whether two stored values give the same sound: the same step for a step port, the same bits
// otherwise.
bool soundsAlike(int control, float a, float b);
// The port value that shows a stored value: its step, or the value clamped into 0..1.
float portFromStored(int control, float stored);

}  // namespace fenmoor::lv2
