/*
 * Converts control values between the host's plain range and the stored floats; the stepped test
 * picks the same kind of mapping in both directions.
 */
#include "parameters.h"

#include <cmath>

#include "block_settings.h"

namespace fenmoor::clapfx {

double plainMinimum(int) { return 0.0; }

double plainMaximum(int index) { return shownStepped(index) ? shownSteps(index) : 1.0; }

double plainDefault(int index) { return plainFromStored(index, controlSpecs[index].vstDefault); }

bool storedFromPlain(int index, double plain, float& stored)
{
    // fmax and fmin drop a NaN operand, so without this test NaN would become the minimum, 0.
    if (std::isnan(plain)) return false;
    const double bounded = std::fmin(std::fmax(plain, plainMinimum(index)), plainMaximum(index));
    stored = shownStepped(index) ? vstValueForStep(index, static_cast<int32_t>(bounded))
                                 : static_cast<float>(bounded);
    return true;
}

double plainFromStored(int index, float stored)
{
    if (shownStepped(index)) return vstStep(index, stored);
    return usableVstValue(index, stored);
}

}  // namespace fenmoor::clapfx
