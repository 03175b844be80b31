// Factory presets: a few starting points with names a user understands. Each holds the six
// stored (normalised) values in control order, exactly as the 24-byte state carries them, so a
// preset sounds the same in every format. The first is the defaults of the control table.
//
// The characters, measured at 48000 Hz from an impulse response with Dry/Wet at 1 (decay to
// -60 dB from the fitted -5 to -35 dB energy decay; onset of the wet signal):
//   Small Room    0.8 s, onset 13 ms, a little distance
//   Concert Hall  2.6 s, onset 45 ms, slightly softened
//   Bright Plate  1.9 s, onset 12 ms, no darkening filter, thinned low end, no distance
//   Dark Long     9 s, onset 69 ms, darkest lane filter and half the distance chain
//   Distant       2.2 s, onset 158 ms, nearly the whole distance chain, mostly wet
#pragma once

#include "controls.h"

namespace fenmoor {

struct FactoryPreset {
    const char* name;
    float values[controlCount];  // stored values 0..1, in control order
};

// Damping, UnSolid, UnReflc, Predlay, Dry/Wet, Distnce.
inline constexpr FactoryPreset factoryPresets[] = {
    {"Default",
     {controlSpecs[kDamping].vstDefault, controlSpecs[kUnSolid].vstDefault,
      controlSpecs[kUnReflc].vstDefault, controlSpecs[kPredelay].vstDefault,
      controlSpecs[kDryWet].vstDefault, controlSpecs[kDistance].vstDefault}},
    {"Small Room", {0.95f, 0.75f, 0.5f, 0.0105f, 0.3f, 0.15f}},
    {"Concert Hall", {0.35f, 0.75f, 0.75f, 0.25f, 0.35f, 0.2f}},
    {"Bright Plate", {0.55f, 1.0f, 0.0f, 0.004f, 0.3f, 0.0f}},
    {"Dark Long", {0.15f, 0.25f, 1.0f, 0.4f, 0.45f, 0.5f}},
    {"Distant", {0.45f, 0.75f, 0.75f, 0.9f, 0.6f, 0.9f}},
};

constexpr int factoryPresetCount =
    static_cast<int>(sizeof factoryPresets / sizeof factoryPresets[0]);

}  // namespace fenmoor
