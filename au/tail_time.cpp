/*
 * Turns controls into Audio Unit block settings and bounds the tail they give.
 */
#include "tail_time.h"

#include "block_settings.h"

namespace fenmoor::au {

double tailSeconds(const float controls[controlCount], double sampleRate)
{
    return tailBoundSeconds(auBlockSettings(controls, sampleRate), sampleRate);
}

}  // namespace fenmoor::au
