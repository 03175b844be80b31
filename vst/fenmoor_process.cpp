// The two processing entry points: one block of both channels through the shared effect.
#include "fenmoor.h"

void Fenmoor::setSampleRate(float rate)
{
    AudioEffectX::setSampleRate(rate);
    effect.setSampleRate(rate);
}

void Fenmoor::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    if (sampleFrames <= 0 || !inputs || !outputs) return;
    effect.process(inputs, outputs, static_cast<uint32_t>(sampleFrames));
}

void Fenmoor::processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames)
{
    if (sampleFrames <= 0 || !inputs || !outputs) return;
    effect.process(inputs, outputs, static_cast<uint32_t>(sampleFrames));
}
