// Compares a host's export of an impulse through the reverb with the shared effect's own
// response to a full-scale impulse on both channels at 48000 Hz with the default controls. The
// two are aligned at their first sample at or above 0.25 (the dry half of the default mix);
// the export must be silent before the impulse. The effect's
// near-silence noise is seeded differently in the host, so samples may differ by that much.
//   fenmoor-vst3-ardour-compare EXPORT.wav
// Prints one line and exits 0 when they agree, 1 when not, 2 when the file cannot be read.
#include <cmath>
#include <cstdio>
#include <vector>

#include "stereo_effect.h"
#include "wav_file.h"

namespace {

constexpr double rate = 48000.0;
constexpr float tolerance = 1.0e-5f;  // far above the near-silence noise, far below the tail

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fenmoor-vst3-ardour-compare EXPORT.wav\n");
        return 2;
    }
    fenmoor::host::Sound sound;
    std::string error;
    if (!fenmoor::host::readWav(argv[1], sound, error)) {
        std::fprintf(stderr, "fenmoor-vst3-ardour-compare: %s\n", error.c_str());
        return 2;
    }
    if (sound.channels.size() != 2 || sound.sampleRate != rate) {
        std::printf("FAILED: the export has %zu channels at %.0f Hz, not 2 at 48000 Hz\n",
                    sound.channels.size(), sound.sampleRate);
        return 1;
    }
    const std::vector<float>& left = sound.channels[0];
    const std::vector<float>& right = sound.channels[1];
    const auto firstLoud = [](const std::vector<float>& x) {
        size_t f = 0;
        while (f < x.size() && x[f] < 0.25f) ++f;
        return f;
    };
    fenmoor::StereoEffect effect;
    effect.setSampleRate(static_cast<float>(rate));
    std::vector<float> in(left.size(), 0.0f), outL(left.size()), outR(left.size());
    in[0] = 1.0f;
    const float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    effect.process(inputs, outputs, static_cast<uint32_t>(left.size()));
    const size_t loud = firstLoud(left), referenceLoud = firstLoud(outL);
    if (loud == left.size() || loud < referenceLoud) {
        std::printf("FAILED: no impulse in the export\n");
        return 1;
    }
    const size_t start = loud - referenceLoud;  // the input impulse's frame in the export
    const size_t frames = left.size() - start;

    float worst = 0.0f, tail = 0.0f;
    size_t worstAt = 0;
    for (size_t f = 0; f < start; ++f)
        worst = std::fmax(worst, std::fmax(std::fabs(left[f]), std::fabs(right[f])));
    for (size_t f = 0; f < frames; ++f) {
        const float d =
            std::fmax(std::fabs(left[start + f] - outL[f]), std::fabs(right[start + f] - outR[f]));
        if (d > worst) {
            worst = d;
            worstAt = start + f;
        }
        if (f > 1000) tail = std::fmax(tail, std::fabs(outL[f]));
    }
    if (tail < 1.0e-3f) {
        std::printf("FAILED: the reference has no tail to compare (%g)\n", tail);
        return 1;
    }
    if (worst > tolerance) {
        std::printf(
            "FAILED: the export differs from the effect by %g at frame %zu (impulse at %zu)\n",
            worst, worstAt, start);
        return 1;
    }
    std::printf(
        "ok: %zu frames from the impulse at frame %zu agree within %g (largest difference %g)\n",
        frames, start, tolerance, worst);
    return 0;
}
