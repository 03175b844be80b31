/*
 * Turns the controls given on the command line into the six values the chosen plug-in form
 * expects. A table built at compile time from controlSpecs ties each option name to its control
 * index and range; the option parser looks names up in it and quotes its ranges. resolveControls
 * then takes either a full list of values or settles each control by itself.
 */
#include "controls_cli.h"

#include <cstdio>

#include "controls.h"

namespace fenmoor::render {
namespace {

// Range and kind from the control table: the range of the control's own unit.
constexpr NamedControl named(int index, const char* option)
{
    const ControlSpec& entry = controlSpecs[index];
    return {index, option, entry.nativeMin, entry.nativeMax, entry.indexed};
}

// Read by control index, so the entries must stand in index order.
constexpr NamedControl namedControls[controlCount] = {
    named(kDamping, "damping"),   named(kUnSolid, "unsolid"), named(kUnReflc, "unreflc"),
    named(kPredelay, "predelay"), named(kDryWet, "mix"),      named(kDistance, "distance"),
};

}  // namespace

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

namespace {

// A stored VST value in the Audio Unit's own units: the step for the three stepped controls,
// the untruncated predelay quantity (which also sets the diffusers), the plain value else.
float auValueOfStored(int index, float stored)
{
    // Tested before the stepped case, so predelay is not cut to a whole step.
    if (index == kPredelay) return usableVstValue(index, stored) * vstStepScale(index);
    if (controlSpecs[index].steps > 0) return static_cast<float>(vstStep(index, stored));
    return stored;
}

// For each control a named value beats the preset, and the preset beats the form's default. Preset
// values are stored VST values: the VST form takes them unchanged, the Audio Unit form converts
// them.
void resolveEach(const Options& options, PluginForm form, float out[controlCount])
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
            out[i] = vstValueForStep(i, static_cast<int32_t>(*named));
        } else {
            out[i] = static_cast<float>(*named);
        }
    }
}

}  // namespace

void resolveControls(const Options& options, PluginForm form, float out[controlCount])
{
    if (options.valuesForm) {
        // A list for the other form is refused, not converted.
        if (*options.valuesForm != form)
            throw UsageError(form == PluginForm::Vst
                                 ? "--au-values are Audio Unit values; the plug-in form is vst"
                                 : "--vst-values are VST values; the plug-in form is au");
        for (int i = 0; i < controlCount; ++i) out[i] = options.values[i];
    } else {
        resolveEach(options, form, out);
    }
    // Comes last, so it overrides the mix from a list, a preset or a default.
    if (options.wetOnly) out[kDryWet] = 1.0f;
}

}  // namespace fenmoor::render
