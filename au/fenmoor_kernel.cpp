// FenmoorKernel: one channel of the reverb.
#include <cstdlib>

#include "block_settings.h"
#include "controls.h"
#include "fenmoor_au.h"

namespace fenmoor::au {

void Fenmoor::FenmoorKernel::Reset() { engine_.reset(std::rand); }

void Fenmoor::FenmoorKernel::Process(const Float32* source, Float32* destination, UInt32 frames,
                                     UInt32 stride, bool&)
{
    // Fetched in this order: the first Predlay read decides the early-stage bypass and the
    // second the lengths, the first Damping read the damping value and the second the gain. The
    // block setup takes one value per control, so the later read of each is the one used.
    const double sampleRate = mAudioUnit->GetSampleRate();
    float controls[controlCount];
    controls[kPredelay] = mAudioUnit->GetParameter(kPredelay);
    controls[kPredelay] = mAudioUnit->GetParameter(kPredelay);
    controls[kDamping] = mAudioUnit->GetParameter(kDamping);
    controls[kDamping] = mAudioUnit->GetParameter(kDamping);
    controls[kUnSolid] = mAudioUnit->GetParameter(kUnSolid);
    controls[kUnReflc] = mAudioUnit->GetParameter(kUnReflc);
    controls[kDryWet] = mAudioUnit->GetParameter(kDryWet);
    controls[kDistance] = mAudioUnit->GetParameter(kDistance);

    const BlockSettings settings = auBlockSettings(controls, sampleRate);
    engine_.process(settings, &source, &destination, frames, stride);
}

}  // namespace fenmoor::au
