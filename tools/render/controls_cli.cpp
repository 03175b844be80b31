#include "controls_cli.h"

#include <cstdio>

#include "controls.h"

namespace fenmoor::render {
namespace {

// Range and kind from the control table: the range of the control's own unit.
constexpr NamedControl named(int index, const char* option)
{
    const ControlSpec& spec = controlSpecs[index];
    return {index, option, spec.nativeMin, spec.nativeMax, spec.indexed};
}

constexpr NamedControl namedControls[controlCount] = {
    named(kDamping, "damping"), named(kUnSolid, "unsolid"), named(kUnReflc, "unreflc"),
    named(kPredelay, "predelay"), named(kDryWet, "mix"),    named(kDistance, "distance"),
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

void resolveControls(const Options& options, PluginForm form, float out[controlCount])
{
    if (options.valuesForm) {
        if (*options.valuesForm != form)
            throw UsageError(form == PluginForm::Vst
                                 ? "--au-values are Audio Unit values; the plug-in form is vst"
                                 : "--vst-values are VST values; the plug-in form is au");
        for (int i = 0; i < controlCount; ++i) out[i] = options.values[i];
        return;
    }
    for (int i = 0; i < controlCount; ++i) {
        const ControlSpec& control = controlSpecs[i];
        const std::optional<double>& named = options.named[i];
        if (form == PluginForm::Au) {
            out[i] = named ? static_cast<float>(*named) : control.auDefault;
        } else if (!named) {
            out[i] = control.vstDefault;
        } else if (namedControls[i].whole) {
            out[i] = vstValueForStep(i, static_cast<int>(*named));
        } else {
            out[i] = static_cast<float>(*named);
        }
    }
}

}  // namespace fenmoor::render
