/*
 * Holds the control values and the sample rate as relaxed atomics and turns them into engine
 * settings for each block. Setters and state loading write the atomics; the process calls copy
 * them to the stack, pass the copy through the settings cache and run the engine on the result.
 * Latency and tail queries derive settings from the same atomics.
 */
#include "stereo_effect.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cycle_clock.h"
#include "state_bytes.h"

namespace fenmoor {

namespace {

bool isControl(int index) { return index >= 0 && index < controlCount; }

template <typename Sample>
bool usable(const Sample* const* in, Sample* const* out, uint32_t frames)
{
    return frames > 0 && in && out && in[0] && in[1] && out[0] && out[1];
}

}  // namespace

StereoEffect::StereoEffect()
{
    for (int i = 0; i < controlCount; ++i)
        values_[i].store(controlSpecs[i].vstDefault, std::memory_order_relaxed);
    engine_.reset(std::rand);
}

void StereoEffect::reset() { engine_.reset(std::rand); }

void StereoEffect::setValue(int index, float normalised)
{
    if (isControl(index)) values_[index].store(normalised, std::memory_order_relaxed);
}

float StereoEffect::value(int index) const
{
    return isControl(index) ? values_[index].load(std::memory_order_relaxed) : 0.0f;
}

void StereoEffect::saveState(unsigned char out[stateBytes]) const
{
    for (int i = 0; i < controlCount; ++i) writeStateValue(value(i), out + stateValueBytes * i);
}

bool StereoEffect::loadState(const void* data, std::size_t size)
{
    if (!data || size == 0) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // A short state loads its whole values only: size 10 gives two, the last two bytes are ignored
    // and controls 2 to 5 keep what they held.
    const std::size_t count = size >= stateBytes ? controlCount : size / 4;
    for (std::size_t i = 0; i < count; ++i) {
        float v = readStateValue(bytes + stateValueBytes * i);
        // A NaN passes unchanged, as it would through setValue; the block setup gives it the
        // control's default.
        if (v < 0.0f) v = 0.0f;
        if (v > 1.0f) v = 1.0f;
        values_[i].store(v, std::memory_order_relaxed);
    }
    return true;
}

bool StereoEffect::isFiniteState(const void* data, std::size_t size)
{
    if (!data || size < stateBytes) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (int i = 0; i < controlCount; ++i)
        if (!std::isfinite(readStateValue(bytes + stateValueBytes * i))) return false;
    return true;
}

bool StereoEffect::loadFiniteState(const void* data, std::size_t size)
{
    // All six values are checked before the first store, so a refused state is never half loaded.
    // Finite values outside 0..1 pass and are then clamped, 1.5 to 1.
    return isFiniteState(data, size) && loadState(data, stateBytes);
}

void StereoEffect::storedValues(float (&v)[controlCount]) const
{
    // Each load is whole, but the six are not one snapshot: a setValue in between can give a block
    // old and new values together.
    for (int i = 0; i < controlCount; ++i) v[i] = values_[i].load(std::memory_order_relaxed);
}

// Bypasses settingsCache_, which is plain memory that the process calls write.
BlockSettings StereoEffect::blockSettings(VstEntryPrecision entry) const
{
    float v[controlCount];
    storedValues(v);
    return vstBlockSettings(v, sampleRate(), nativeCycleStepPrecision, entry);
}

uint32_t StereoEffect::latencyFrames() const
{
    // At 96000 Hz the step is about 0.5, so the second addition passes the threshold: 2 frames.
    const float cycleStep = blockSettings(VstEntryPrecision::Single).cycleStep;
    return static_cast<uint32_t>(framesPerCycle(cycleStep));
}

double StereoEffect::tailSeconds() const
{
    return tailBoundSeconds(blockSettings(VstEntryPrecision::Single), sampleRate());
}

uint32_t StereoEffect::tailFrames(uint32_t most) const
{
    const double frames = std::ceil(tailSeconds() * static_cast<double>(sampleRate()));
    // Negated so that a NaN also returns 0.
    if (!(frames >= 0.0)) return 0;
    // Compared before the cast, since converting a double beyond the uint32_t range is undefined.
    return frames >= static_cast<double>(most) ? most : static_cast<uint32_t>(frames);
}

void StereoEffect::process(const float* const* in, float* const* out, uint32_t frames)
{
    if (!usable(in, out, frames)) return;
    const float* const inputs[2] = {in[0], in[1]};
    float* const outputs[2] = {out[0], out[1]};
    float v[controlCount];
    storedValues(v);
    engine_.process(settingsCache_.settings(v, sampleRate(), nativeCycleStepPrecision,
                                            VstEntryPrecision::Single),
                    inputs, outputs, frames);
}

void StereoEffect::process(const double* const* in, double* const* out, uint32_t frames)
{
    if (!usable(in, out, frames)) return;
    const double* const inputs[2] = {in[0], in[1]};
    double* const outputs[2] = {out[0], out[1]};
    float v[controlCount];
    storedValues(v);
    // The entry precision is part of the cache's key, so a change between float and double blocks
    // derives the settings again.
    engine_.process(settingsCache_.settings(v, sampleRate(), nativeCycleStepPrecision,
                                            VstEntryPrecision::Double),
                    inputs, outputs, frames);
}

}  // namespace fenmoor
