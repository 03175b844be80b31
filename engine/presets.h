// Factory presets: stored normalised values, in control index order. The first is the
// effect's defaults.
#pragma once

#include "controls.h"

namespace fenmoor {

struct FactoryPreset {
    const char* name;
    float values[controlCount];
};

inline constexpr FactoryPreset factoryPresets[] = {
    {"Default", {0.65f, 0.75f, 0.75f, 0.54f, 0.5f, 0.0f}},
    {"Small Room", {0.8f, 0.5f, 0.75f, 0.05f, 0.3f, 0.2f}},
    {"Far Hall", {0.3f, 0.75f, 1.0f, 0.9f, 0.6f, 0.6f}},
};

constexpr int factoryPresetCount = sizeof factoryPresets / sizeof factoryPresets[0];

}  // namespace fenmoor
