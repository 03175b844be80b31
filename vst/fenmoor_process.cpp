// The two processing entry points: one block of both channels through the stereo engine.
#include "fenmoor.h"

fenmoor::BlockSettings Fenmoor::blockSettings(fenmoor::VstEntryPrecision entry) const
{
    float values[fenmoor::controlCount];
    for (int i = 0; i < fenmoor::controlCount; ++i)
        values[i] = controls[i].load(std::memory_order_relaxed);
    return fenmoor::vstBlockSettings(values, getSampleRate(), fenmoor::nativeCycleStepPrecision,
                                     entry);
}

void Fenmoor::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    if (sampleFrames <= 0 || !inputs || !outputs) return;
    const float* in[2] = {inputs[0], inputs[1]};
    float* out[2] = {outputs[0], outputs[1]};
    if (!in[0] || !in[1] || !out[0] || !out[1]) return;
    const fenmoor::BlockSettings settings = blockSettings(fenmoor::VstEntryPrecision::Single);
    engine.process(settings, in, out, static_cast<uint32_t>(sampleFrames));
}

void Fenmoor::processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames)
{
    if (sampleFrames <= 0 || !inputs || !outputs) return;
    const double* in[2] = {inputs[0], inputs[1]};
    double* out[2] = {outputs[0], outputs[1]};
    if (!in[0] || !in[1] || !out[0] || !out[1]) return;
    const fenmoor::BlockSettings settings = blockSettings(fenmoor::VstEntryPrecision::Double);
    engine.process(settings, in, out, static_cast<uint32_t>(sampleFrames));
}
