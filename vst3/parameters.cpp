/*
 * Converts one parameter value between the forms it takes: the host's 0..1 number, the float the
 * effect stores, a plain number and text. storedFromNormalised and normalisedFromStored are the
 * central pair; display and parsing pass through them, so the shown text follows the same step
 * choice as the audio. Bypass has no stored float, so each conversion that can receive its
 * identifier handles it before indexing controlSpecs. No state is kept here, and the sample rate
 * is passed in by the caller.
 */
#include "parameters.h"

#include <cmath>
#include <cstring>

#include "control_text.h"
#include "host_controls.h"
#include "vst3_support.h"

namespace fenmoor::vst3plug {

namespace {

constexpr const char* bypassTitle = "Bypass";

// A NaN fails both comparisons and comes back as NaN, so this does not replace the isnan tests in
// the conversions below.
double clampUnit(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// min(steps, floor(v x (steps + 1))), the host's rule for a value of a stepped parameter.
int32_t hostStep(double normalised, int32_t steps)
{
    // With steps = 1 the range splits into two halves: 0.49 gives floor(0.98) = 0, and 0.5 gives
    // 1. An input of 1.0 gives 2, which the next line caps at 1.
    const double scaled = std::floor(clampUnit(normalised) * (steps + 1));
    return scaled >= steps ? steps : static_cast<int32_t>(scaled);
}

bool bypassOn(double normalised) { return hostStep(normalised, 1) == 1; }

// The step a stepped control takes from a host value: the VST 2.4 form's rule (the value in
// single precision times 9.99 or 4.99, truncated), so a VST 2.4 project's automation moved onto
// this plug-in picks the steps it picked there. Every host step k / steps still picks step k.
int32_t controlStep(int control, double normalised)
{
    return vstStep(control, static_cast<float>(clampUnit(normalised)));
}

}  // namespace

// Identifiers are unsigned, so one comparison is enough. bypassId equals controlCount: it passes
// isParameterId but not this test.
bool isControlId(vst3::ParamID id) { return id < static_cast<vst3::ParamID>(controlCount); }
bool isParameterId(vst3::ParamID id) { return id < static_cast<vst3::ParamID>(parameterCount); }

int32_t stepCountOf(vst3::ParamID id)
{
    if (id == bypassId) return 1;
    return isControlId(id) ? shownSteps(static_cast<int>(id)) : 0;
}

bool describeParameter(int32_t index, vst3::ParameterInfo& info)
{
    if (index < 0 || index >= parameterCount) return false;
    // Clears what is not set below, such as the units text of bypass.
    std::memset(&info, 0, sizeof info);
    const auto id = static_cast<vst3::ParamID>(index);
    info.id = id;
    info.stepCount = stepCountOf(id);
    info.unitId = 0;
    if (id == bypassId) {
        vst3::copyText(info.title, vst3::stringUnits, bypassTitle);
        vst3::copyText(info.shortTitle, vst3::stringUnits, bypassTitle);
        info.defaultNormalizedValue = 0.0;
        info.flags = vst3::kCanAutomate | vst3::kIsBypass;
        return true;
    }
    const ControlSpec& entry = controlSpecs[index];
    vst3::copyText(info.title, vst3::stringUnits, entry.name);
    vst3::copyText(info.shortTitle, vst3::stringUnits, entry.name);
    vst3::copyText(info.units, vst3::stringUnits, entry.unit);
    // Going through the conversion puts a stepped default exactly on k / steps.
    info.defaultNormalizedValue = normalisedFromStored(index, entry.vstDefault);
    info.flags = vst3::kCanAutomate;
    return true;
}

// On false, `stored` is left untouched. `current` is passed by value, so a caller may give the
// same variable for both.
bool storedFromNormalised(int control, double normalised, float current, float& stored)
{
    if (control < 0 || control >= controlCount || std::isnan(normalised)) return false;
    const int32_t steps = shownSteps(control);
    if (steps == 0) {
        stored = static_cast<float>(clampUnit(normalised));
        return true;
    }
    const int32_t step = controlStep(control, normalised);
    // With the factor 9.99, a stored 0.15 is step 1 (1.4985 truncated). A host value of 1/9 gives
    // 1.11, also step 1, so 0.15 stays; 2/9 gives step 2 and replaces it. A NaN in `current` is
    // never kept.
    stored = !std::isnan(current) && vstStep(control, current) == step
                 ? current
                 : vstValueForStep(control, step);
    return true;
}

double normalisedFromStored(int control, float stored)
{
    if (control < 0 || control >= controlCount) return 0.0;
    // A NaN reads as the control's default, so the host gets a finite number.
    if (std::isnan(stored)) stored = controlSpecs[control].vstDefault;
    const int32_t steps = shownSteps(control);
    if (steps == 0) return clampUnit(stored);
    return static_cast<double>(vstStep(control, stored)) / steps;
}

double plainFromNormalised(vst3::ParamID id, double normalised)
{
    if (!isParameterId(id)) return normalised;
    // Unlike storedFromNormalised, which refuses a NaN, this has no failure result, so a NaN
    // counts as 0.
    if (std::isnan(normalised)) normalised = 0.0;
    if (id == bypassId) return bypassOn(normalised) ? 1.0 : 0.0;
    const int control = static_cast<int>(id);
    const int32_t steps = shownSteps(control);
    if (steps > 0) return controlStep(control, normalised);
    const double v = clampUnit(normalised);
    return control == kPredelay ? v * controlSpecs[control].vstScale : v * 100.0;
}

double normalisedFromPlain(vst3::ParamID id, double plain)
{
    if (!isParameterId(id)) return plain;
    if (std::isnan(plain)) plain = 0.0;
    if (id == bypassId) return plain >= 0.5 ? 1.0 : 0.0;
    const int control = static_cast<int>(id);
    const int32_t steps = shownSteps(control);
    // Rounding comes first so that the result lies on a host step: with 9 steps, 2.6 becomes 3 and
    // then 3/9, which controlStep reads back as 3. A plain 12 is clamped to 1.
    if (steps > 0) return clampUnit(std::round(plain) / steps);
    return clampUnit(control == kPredelay ? plain / controlSpecs[control].vstScale : plain / 100.0);
}

bool displayText(vst3::ParamID id, double normalised, float sampleRate, vst3::char16* text)
{
    if (!isParameterId(id) || !text) return false;
    if (id == bypassId) {
        vst3::copyText(text, vst3::stringUnits, bypassOn(normalised) ? "On" : "Off");
        return true;
    }
    const int control = static_cast<int>(id);
    float stored = controlSpecs[control].vstDefault;
    // The result can be ignored: a NaN leaves the default in `stored`, and that is what gets
    // shown.
    storedFromNormalised(control, normalised, stored, stored);
    char narrow[vst3::stringUnits];
    if (!formatControl(control, stored, sampleRate, narrow, sizeof narrow)) return false;
    vst3::copyText(text, vst3::stringUnits, narrow);
    return true;
}

bool parseText(vst3::ParamID id, const vst3::char16* text, float sampleRate, double& normalised)
{
    if (!isParameterId(id) || !text) return false;
    char narrow[vst3::stringUnits];
    vst3::narrowText(narrow, sizeof narrow, text, vst3::stringUnits);
    if (id == bypassId) {
        // The match is exact and case-sensitive, covering the two words displayText writes and the
        // digits 1 and 0. Other text is refused with `normalised` unchanged.
        if (std::strcmp(narrow, "On") == 0 || std::strcmp(narrow, "1") == 0)
            normalised = 1.0;
        else if (std::strcmp(narrow, "Off") == 0 || std::strcmp(narrow, "0") == 0)
            normalised = 0.0;
        else
            return false;
        return true;
    }
    const int control = static_cast<int>(id);
    float stored = 0.0f;
    if (!parseControl(control, narrow, sampleRate, &stored)) return false;
    // For a stepped control the parsed value snaps to its step's k / steps.
    normalised = normalisedFromStored(control, stored);
    return true;
}

}  // namespace fenmoor::vst3plug
