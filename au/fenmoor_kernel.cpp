// FenmoorKernel: one channel of the reverb, and the block values of a slice.
#include <cstdlib>

#include "block_settings.h"
#include "controls.h"
#include "fenmoor_au.h"

namespace fenmoor::au {

void Fenmoor::FenmoorKernel::Reset()
{
    if (unit_->engines_) unit_->engines_->resetChannel(GetChannelNum(), std::rand);
}

BlockSettings Fenmoor::SliceSettings()
{
    // Fetched in this order: the first Predlay read decides the early-stage bypass and the
    // second the lengths, the first Damping read the damping value and the second the gain. The
    // block setup takes one value per control, so the later read of each is the one used.
    const double sampleRate = GetSampleRate();
    float controls[controlCount];
    controls[kPredelay] = GetParameter(kPredelay);
    controls[kPredelay] = GetParameter(kPredelay);
    controls[kDamping] = GetParameter(kDamping);
    controls[kDamping] = GetParameter(kDamping);
    controls[kUnSolid] = GetParameter(kUnSolid);
    controls[kUnReflc] = GetParameter(kUnReflc);
    controls[kDryWet] = GetParameter(kDryWet);
    controls[kDistance] = GetParameter(kDistance);
    return auBlockSettings(controls, sampleRate);
}

}  // namespace fenmoor::au
