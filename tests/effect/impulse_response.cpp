/*
 * Renders the wet response of a fresh stereo effect to a full-scale pulse and reduces it to single
 * figures for the sound tests. The pulse is written into the result's own buffers and processed in
 * place, so the same vectors carry first the input and then the output. The decay, onset and peak
 * readers work from that finished record alone and turn frame indices into seconds through its
 * stored sample rate.
 */
#include "impulse_response.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cycle_clock.h"

namespace fenmoor::testing {

ImpulseResponse impulseResponse(const float (&values)[controlCount], float sampleRate,
                                double seconds)
{
    // Seeded before the effect exists, so that whatever it draws from rand repeats from run to
    // run.
    std::srand(1);
    StereoEffect effect;
    effect.setSampleRate(sampleRate);
    for (int i = 0; i < controlCount; ++i) effect.setValue(i, values[i]);
    // Set after the loop, which would otherwise put back the caller's Dry/Wet.
    effect.setValue(kDryWet, 1.0f);

    ImpulseResponse r{sampleRate, {}, {}};
    const size_t frames = static_cast<size_t>(seconds * sampleRate);
    r.left.assign(frames, 0.0f);
    r.right.assign(frames, 0.0f);
    // Full scale over the frames of the first cycle: above 48000 Hz the network reads its
    // input only on cycle frames, and a one-frame pulse could fall between them.
    const size_t pulse = std::min<size_t>(
        frames, framesPerCycle(effect.blockSettings(VstEntryPrecision::Single).cycleStep));
    for (size_t i = 0; i < pulse; ++i) r.left[i] = r.right[i] = 1.0f;
    for (size_t start = 0; start < frames; start += 512) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(512, frames - start));
        const float* in[2] = {r.left.data() + start, r.right.data() + start};
        float* out[2] = {r.left.data() + start, r.right.data() + start};
        effect.process(in, out, n);
    }
    return r;
}

double decaySeconds(const ImpulseResponse& r)
{
    const size_t n = r.left.size();
    std::vector<double> remaining(n + 1, 0.0);
    for (size_t i = n; i-- > 0;)
        remaining[i] =
            remaining[i + 1] + double(r.left[i]) * r.left[i] + double(r.right[i]) * r.right[i];
    double sx = 0, sy = 0, sxx = 0, sxy = 0, count = 0;
    for (size_t i = 0; i < n; ++i) {
        const double level = 10.0 * std::log10(remaining[i] / remaining[0]);
        // Frames of digital silence at the end give minus infinity here and drop out of the fit
        // too.
        if (level > -5.0 || level < -35.0) continue;
        const double t = double(i) / r.sampleRate;
        sx += t, sy += level, sxx += t * t, sxy += t * level, count += 1;
    }
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);  // dB per second
    // A fitted slope of -20 dB per second gives 3 seconds.
    return -60.0 / slope;
}

double onsetSeconds(const ImpulseResponse& r)
{
    for (size_t i = 0; i < r.left.size(); ++i)
        if (std::fabs(r.left[i]) >= 1e-6f || std::fabs(r.right[i]) >= 1e-6f)
            return double(i) / r.sampleRate;
    // A response that never reaches the threshold reports its whole length.
    return double(r.left.size()) / r.sampleRate;
}

float peakAfter(const ImpulseResponse& r, double seconds)
{
    // Remains 0 when the start time lies at or past the end.
    float peak = 0.0f;
    for (size_t i = static_cast<size_t>(seconds * r.sampleRate); i < r.left.size(); ++i)
        peak = std::max({peak, std::fabs(r.left[i]), std::fabs(r.right[i])});
    return peak;
}

void defaultValues(float (&values)[controlCount])
{
    for (int i = 0; i < controlCount; ++i) values[i] = controlSpecs[i].vstDefault;
}

}  // namespace fenmoor::testing
