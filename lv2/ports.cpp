/*
 * Converts between host port values and the effect's stored values, handling stepped controls by
 * whole step and the others by their clamped value.
 */
#include "ports.h"

#include <cmath>
#include <cstring>

namespace fenmoor::lv2 {

namespace {

float clampToPort(int control, float port)
{
    if (port < portMinimum(control)) return portMinimum(control);
    if (port > portMaximum(control)) return portMaximum(control);
    return port;
}

}  // namespace

float storedFromPort(int control, float port)
{
    // Both comparisons in clampToPort are false for a NaN, so it has to be caught before the clamp
    // and the integer cast.
    if (std::isnan(port)) return controlSpecs[control].vstDefault;
    const float value = clampToPort(control, port);
    if (!shownStepped(control)) return value;
    // A host may hand an integer port a fraction: the nearest step counts.
    return vstValueForStep(control, static_cast<int32_t>(std::floor(value + 0.5f)));
}

bool soundsAlike(int control, float a, float b)
{
    if (shownStepped(control)) return vstStep(control, a) == vstStep(control, b);
    // Comparing bits lets an unchanged NaN match itself, while 0.0 and -0.0 differ.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

float portFromStored(int control, float stored)
{
    if (shownStepped(control)) return static_cast<float>(vstStep(control, stored));
    return std::isnan(stored) ? controlSpecs[control].vstDefault : clampToPort(control, stored);
}

}  // namespace fenmoor::lv2
