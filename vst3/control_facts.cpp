/*
 * Converts the reverb's control values between stored numbers from 0 to 1, whole steps and text.
 * The step functions run the real block setup on default values with one control replaced, so they
 * follow whatever scaling it applies. Formatting takes its steps from there, and parsing turns a
 * typed step back by dividing it by the highest one.
 */
#include "control_facts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "controls.h"

namespace fenmoor::vst3plug {

namespace {

constexpr float probeRate = 48000.0f;
constexpr double maxTailSeconds = 180.0;

bool isStepped(int index) { return index == kDamping || index == kUnSolid || index == kUnReflc; }

// index must lie in 0..controlCount - 1, because it is used directly to write into v.
BlockSettings settingsWith(int index, float normalised)
{
    float v[controlCount];
    for (int i = 0; i < controlCount; ++i) v[i] = controlSpecs[i].vstDefault;
    v[index] = normalised;
    return vstBlockSettings(v, probeRate, nativeCycleStepPrecision, VstEntryPrecision::Single);
}

}  // namespace

int32_t controlSteps(int index)
{
    return isStepped(index) ? vstStep(index, 1.0f) : 0;
}

int32_t vstStep(int index, float normalised)
{
    const BlockSettings s = settingsWith(index, normalised);
    switch (index) {
    case kDamping: return static_cast<int32_t>(s.dampingValue);
    // The block setup counts these two from the other end: an unsolidStep of 0 becomes 4, the
    // highest step.
    case kUnSolid: return 4 - s.unsolidStep;
    case kUnReflc: return 4 - s.unreflcStep;
    default: return 0;
    }
}

// With 9 steps, step 3 gives 3 / 9 = 0.333; step 12 is first cut to 9 and gives 1.
float vstValueForStep(int index, int32_t step)
{
    const int32_t steps = controlSteps(index);
    if (steps <= 0) return 0.0f;
    if (step < 0) step = 0;
    if (step > steps) step = steps;
    return static_cast<float>(step) / static_cast<float>(steps);
}

const char* controlUnit(int index)
{
    switch (index) {
    case kPredelay: return "";
    case kDryWet:
    case kDistance: return "%";
    default: return "";
    }
}

bool formatControl(int index, float normalised, float, char* text, std::size_t size)
{
    if (index < 0 || index >= controlCount || !text || size == 0) return false;
    float v = normalised;
    // A NaN would pass through the clamp below, since both comparisons are false for it.
    if (std::isnan(v)) v = controlSpecs[index].vstDefault;
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    if (isStepped(index))
        std::snprintf(text, size, "%d", static_cast<int>(vstStep(index, v)));
    else if (index == kPredelay)
        std::snprintf(text, size, "%d", static_cast<int>(v * controlSpecs[index].nativeMax));
    else
        std::snprintf(text, size, "%.1f", static_cast<double>(v) * 100.0);
    return true;
}

bool parseControl(int index, const char* text, float, float* normalised)
{
    if (index < 0 || index >= controlCount || !text || !normalised) return false;
    char* end = nullptr;
    const double number = std::strtod(text, &end);
    // strtod also accepts "inf" and "nan", which must not reach the rounding or the division.
    if (end == text || !std::isfinite(number)) return false;
    while (*end == ' ') ++end;
    if (*end == '%') ++end;
    if (*end != '\0') return false;
    if (isStepped(index))
        *normalised = vstValueForStep(index, static_cast<int32_t>(std::lround(number)));
    else if (index == kPredelay)
        *normalised = static_cast<float>(std::fmin(1.0, std::fmax(0.0, number / controlSpecs[index].nativeMax)));
    else
        *normalised = static_cast<float>(std::fmin(1.0, std::fmax(0.0, number / 100.0)));
    return true;
}

double tailBoundSeconds(const BlockSettings&, double) { return maxTailSeconds; }

}  // namespace fenmoor::vst3plug
