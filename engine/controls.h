// The six controls of the reverb: order, names and value domains.
//
// The index is the parameter index in both plug-in formats and the order of the values in
// the VST state chunk. It never changes.
#pragma once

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
    const char* name;   // seven characters, as hosts show it
    float vstDefault;   // normalised value 0..1 stored by the VST effect
    float nativeMin;    // Audio Unit range, in the control's own unit
    float nativeMax;
    float auDefault;    // Audio Unit default, in the control's own unit
    bool indexed;       // whole steps (Audio Unit unit "indexed") or a plain number
};

inline constexpr ControlSpec controlSpecs[controlCount] = {
    {"Damping", 0.65f, 0.0f, 9.0f, 6.0f, true},
    {"UnSolid", 0.75f, 0.0f, 4.0f, 3.0f, true},
    {"UnReflc", 0.75f, 0.0f, 4.0f, 3.0f, true},
    {"Predlay", 0.54f, 0.0f, 998.0f, 3.0f, true},
    {"Dry/Wet", 0.5f, 0.0f, 1.0f, 0.5f, false},
    {"Distnce", 0.0f, 0.0f, 1.0f, 0.0f, false},
};

}  // namespace fenmoor
