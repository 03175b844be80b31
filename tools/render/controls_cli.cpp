#include "controls_cli.h"

#include <cmath>
#include <cstdio>

#include "controls.h"

namespace fenmoor::render {
namespace {

constexpr NamedControl namedControls[controlCount] = {
    {kDamping, "damping", 0.0, 9.0, true},
    {kUnSolid, "unsolid", 0.0, 4.0, true},
    {kUnReflc, "unreflc", 0.0, 4.0, true},
    {kPredelay, "predelay", 0.0, 998.0, true},
    {kDryWet, "mix", 0.0, 1.0, false},
    {kDistance, "distance", 0.0, 1.0, false},
};

// The VST block setup's step scales, in the single precision it multiplies in, and the same
// scales as the decimal numbers they stand for.
constexpr float stepScale[4] = {9.99f, 4.99f, 4.99f, 998.0f};
constexpr double stepScaleExact[4] = {9.99, 4.99, 4.99, 998.0};

}  // namespace

int vstStepOf(int index, float value) { return static_cast<int>(value * stepScale[index]); }

const NamedControl& namedControl(int index) { return namedControls[index]; }

const NamedControl* findNamedControl(const std::string& arg)
{
    for (const NamedControl& control : namedControls)
        if (arg == std::string("--") + control.option) return &control;
    return nullptr;
}

std::string rangeText(const NamedControl& control)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g..%g", control.min, control.max);
    return text;
}

float vstValueForStep(int index, int step)
{
    float value = static_cast<float>((step + 0.5) / stepScaleExact[index]);
    // The middle of a step is far from its edges; the nudge only guards the rounding.
    while (vstStepOf(index, value) < step) value = std::nextafter(value, 2.0f);
    while (vstStepOf(index, value) > step) value = std::nextafter(value, -1.0f);
    return value;
}

namespace {

// A stored VST value in the Audio Unit's own units: the step for the three stepped controls,
// the untruncated predelay quantity (which also sets the diffusers), the plain value else.
float auValueOfStored(int index, float stored)
{
    if (index == kPredelay) return stored * stepScale[kPredelay];
    if (index < kPredelay) return static_cast<float>(vstStepOf(index, stored));
    return stored;
}

void resolveEach(const Options& options, PluginForm form, float out[6])
{
    for (int i = 0; i < controlCount; ++i) {
        const ControlSpec& control = controlSpecs[i];
        const std::optional<double>& named = options.named[i];
        if (form == PluginForm::Au) {
            out[i] = named                  ? static_cast<float>(*named)
                     : options.presetValues ? auValueOfStored(i, (*options.presetValues)[i])
                                            : control.auDefault;
        } else if (!named) {
            out[i] = options.presetValues ? (*options.presetValues)[i] : control.vstDefault;
        } else if (namedControls[i].whole) {
            out[i] = vstValueForStep(i, static_cast<int>(*named));
        } else {
            out[i] = static_cast<float>(*named);
        }
    }
}

}  // namespace

void resolveControls(const Options& options, PluginForm form, float out[6])
{
    if (options.valuesForm) {
        if (*options.valuesForm != form)
            throw UsageError(form == PluginForm::Vst
                                 ? "--au-values are Audio Unit values; the plug-in form is vst"
                                 : "--vst-values are VST values; the plug-in form is au");
        for (int i = 0; i < controlCount; ++i) out[i] = options.values[i];
    } else {
        resolveEach(options, form, out);
    }
    if (options.wetOnly) out[kDryWet] = 1.0f;
}

}  // namespace fenmoor::render
