// The six controls as fenmoor-render takes them: by name, in their own units.
//
// A VST effect stores every control as a normalised value 0..1 and truncates it to a step at
// each block (controls.h). A step given here becomes the stored value of vstValueForStep, in
// the middle of that step, so the engine selects exactly the step asked for. The Audio Unit
// takes the values as they are. Controls not given keep the chosen plug-in's stored defaults.
#pragma once

#include <string>

#include "controls.h"
#include "options.h"

namespace fenmoor::render {

struct NamedControl {
    int index;           // control index (controls.h)
    const char* option;  // command-line name, without the dashes
    double min, max;     // range in the control's own unit
    bool whole;          // a step: whole numbers only
};

// The option of control `index` (0..5).
const NamedControl& namedControl(int index);

// The control with option name `arg` ("--damping"), or null.
const NamedControl* findNamedControl(const std::string& arg);

// "0..9", "0..1".
std::string rangeText(const NamedControl& control);

// The six values, in the form's own domain, that the options select: --vst-values or
// --au-values as given, else each named control converted, else the form's default.
// Throws UsageError when the values given belong to the other form.
void resolveControls(const Options& options, PluginForm form, float out[controlCount]);

}  // namespace fenmoor::render
