#include "control_text.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "block_settings.h"
#include "controls.h"
#include "cycle_clock.h"
#include "prime_table.h"

namespace fenmoor {

namespace {

// The rate an unusable one counts as, as in the block setup.
constexpr float fallbackRate = static_cast<float>(cycleRate);

// Decay time to -60 dB per Damping step at 48000 Hz, every other control at its default and
// Dry/Wet at 1: a unit impulse into both channels, the energy decay curve of both outputs
// integrated backwards from the tail bound, a straight line fitted from -5 to -35 dB and
// extended to -60 dB. At step 0 the loop is not heard and the time is the early stage's.
// Other filter settings move these times (no lane filter lengthens them by up to 1.8 times),
// hence "approximate". The test of this file measures three of them again.
constexpr double decaySecondsAt48k[10] = {0.28, 5.92, 3.36, 2.31, 1.73,
                                          1.37, 1.12, 0.93, 0.80, 0.69};

float usableRate(float sampleRate)
{
    return usableSampleRate(sampleRate) ? sampleRate : fallbackRate;
}

// The block settings of the stored value of one control, the others at their defaults.
BlockSettings settingsFor(int index, float normalised, float sampleRate)
{
    float values[controlCount];
    for (int i = 0; i < controlCount; ++i) values[i] = controlSpecs[i].vstDefault;
    values[index] = normalised;
    return vstBlockSettings(values, sampleRate, nativeCycleStepPrecision,
                            VstEntryPrecision::Single);
}

// Seconds per cycle at the rate: the clock runs a cycle every framesPerCycle frames.
double secondsPerCycle(float sampleRate)
{
    const BlockSettings s = settingsFor(kPredelay, 0.0f, sampleRate);
    return framesPerCycle(s.cycleStep) / static_cast<double>(sampleRate);
}

double predelayMilliseconds(int32_t step, double cycleSeconds)
{
    if (step < 1) return 0.0;  // the early stage is bypassed
    return prime[step] * cycleSeconds * 1000.0;
}

bool copyOut(const char* shown, char* text, std::size_t size)
{
    const std::size_t length = std::strlen(shown);
    const std::size_t kept = length < size - 1 ? length : size - 1;
    std::memcpy(text, shown, kept);
    text[kept] = '\0';
    return true;
}

const char* skipSpaces(const char* p)
{
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// Matches `unit` at p, ignoring case; returns the end of the match or p.
const char* skipUnit(const char* p, const char* unit)
{
    const std::size_t length = std::strlen(unit);
    if (length == 0) return p;
    for (std::size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(p[i])) != unit[i]) return p;
    return p + length;
}

int32_t nearestPredelayStep(double milliseconds, float sampleRate)
{
    const double cycleSeconds = secondsPerCycle(sampleRate);
    int32_t best = 0;
    double bestDistance = std::fabs(milliseconds);
    for (int32_t step = 1; step <= controlSpecs[kPredelay].steps; ++step) {
        const double distance = std::fabs(predelayMilliseconds(step, cycleSeconds) - milliseconds);
        if (distance < bestDistance) {
            best = step;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace

static_assert(controlSpecs[kPredelay].steps == primeCount - 1, "a Predlay step per prime");
static_assert(sizeof decaySecondsAt48k / sizeof decaySecondsAt48k[0] ==
                  static_cast<std::size_t>(controlSpecs[kDamping].steps) + 1,
              "a decay time per Damping step");

double approximateDecaySeconds(int step, float sampleRate)
{
    if (step < 0) step = 0;
    if (step > controlSpecs[kDamping].steps) step = controlSpecs[kDamping].steps;
    return decaySecondsAt48k[step] * cycleRate * secondsPerCycle(usableRate(sampleRate));
}

bool formatControl(int index, float normalised, float sampleRate, char* text, std::size_t size)
{
    if (!isControlIndex(index) || !text || size == 0) return false;
    const float rate = usableRate(sampleRate);
    const float value = usableVstValue(index, normalised);
    char shown[48];
    switch (index) {
    case kDamping: {
        const int32_t step = vstStep(index, value);
        const double seconds = approximateDecaySeconds(step, rate);
        std::snprintf(shown, sizeof shown, "%d (~%.*f s)", static_cast<int>(step),
                      seconds < 10.0 ? 1 : 0, seconds);
        break;
    }
    case kPredelay:
        std::snprintf(shown, sizeof shown, "%.2f ms",
                      predelayMilliseconds(vstStep(index, value), secondsPerCycle(rate)));
        break;
    case kDryWet:
    case kDistance:
        std::snprintf(shown, sizeof shown, "%.1f %%", static_cast<double>(value) * 100.0);
        break;
    default:
        std::snprintf(shown, sizeof shown, "%d", static_cast<int>(vstStep(index, value)));
        break;
    }
    return copyOut(shown, text, size);
}

bool parseControl(int index, const char* text, float sampleRate, float* normalised)
{
    if (!isControlIndex(index) || !text || !normalised) return false;
    const char* start = skipSpaces(text);
    char* end = nullptr;
    const double number = std::strtod(start, &end);
    if (end == start || !std::isfinite(number)) return false;
    const char* rest = skipSpaces(skipUnit(skipSpaces(end), controlSpecs[index].unit));
    if (index == kDamping && *rest == '(') {
        const char* close = std::strchr(rest, ')');
        if (!close) return false;
        rest = skipSpaces(close + 1);
    }
    if (*rest != '\0') return false;

    const ControlSpec& entry = controlSpecs[index];
    if (entry.steps == 0) {
        const double fraction = number / 100.0;
        *normalised = static_cast<float>(fraction < 0.0 ? 0.0 : fraction > 1.0 ? 1.0 : fraction);
    } else if (index == kPredelay) {
        *normalised = vstValueForStep(index, nearestPredelayStep(number, usableRate(sampleRate)));
    } else {
        const double step = std::round(number);
        const double clamped = step < 0.0 ? 0.0 : step > entry.steps ? entry.steps : step;
        *normalised = vstValueForStep(index, static_cast<int32_t>(clamped));
    }
    return true;
}

}  // namespace fenmoor
