/*
 * Renders a signal straight through the engine classes, giving the samples the renderer's files
 * are compared with. Each render reseeds rand, resets its engines from it, pads the input with
 * silence for the tail and processes everything in one block. The stereo path runs one engine on
 * two channels, the other path one engine per channel, and both return interleaved samples.
 * Seeding must come before the reset, because the seeds are drawn there.
 */
#include "render_reference.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "block_settings.h"
#include "engine.h"

namespace fenmoor::rendertest {
namespace {

int draw() { return std::rand(); }

// Channel `c` of `input` followed by silence.
std::vector<float> channelOf(const Sound& input, int c, size_t tailFrames)
{
    std::vector<float> channel(input.frames() + tailFrames, 0.0f);
    // Picks every channels-th sample; the frames after the input keep the zeros from construction.
    for (size_t f = 0; f < input.frames(); ++f) channel[f] = input.samples[f * input.channels + c];
    return channel;
}

}  // namespace

std::vector<float> vstReference(const Sound& input, const float values[6], size_t tailFrames)
{
    // Restarts the sequence, so a second render in the same process gets the same seeds as the
    // first.
    std::srand(1);
    auto engine = std::make_unique<StereoEngine>();
    engine->reset(draw);
    std::vector<float> left = channelOf(input, 0, tailFrames);
    std::vector<float> right = channelOf(input, input.channels > 1 ? 1 : 0, tailFrames);
    const float* in[2] = {left.data(), right.data()};
    // Input and output share the buffers, so the engine works in place and overwrites the padded
    // input.
    float* out[2] = {left.data(), right.data()};
    const BlockSettings settings =
        vstBlockSettings(values, static_cast<float>(input.sampleRate), nativeCycleStepPrecision,
                         VstEntryPrecision::Single);
    engine->process(settings, in, out, static_cast<uint32_t>(left.size()));

    std::vector<float> result;
    for (size_t f = 0; f < left.size(); ++f) {
        result.push_back(left[f]);
        if (input.channels > 1) result.push_back(right[f]);
    }
    return result;
}

std::vector<float> auReference(const Sound& input, const float values[6], size_t tailFrames)
{
    std::srand(1);
    std::vector<std::unique_ptr<MonoEngine>> kernels;
    for (int c = 0; c < input.channels; ++c) kernels.push_back(std::make_unique<MonoEngine>());
    // The kernels draw from one shared sequence, so resetting them in another order would give the
    // channels other seeds.
    for (auto& kernel : kernels) kernel->reset(draw);

    const size_t frames = input.frames() + tailFrames;
    std::vector<float> result(frames * input.channels);
    const BlockSettings settings = auBlockSettings(values, input.sampleRate);
    for (int c = 0; c < input.channels; ++c) {
        std::vector<float> channel = channelOf(input, c, tailFrames);
        const float* in = channel.data();
        float* out = channel.data();
        kernels[c]->process(settings, &in, &out, static_cast<uint32_t>(frames));
        // Channel 2 of 6 at frame 10 goes to index 62.
        for (size_t f = 0; f < frames; ++f) result[f * input.channels + c] = channel[f];
    }
    return result;
}

std::vector<uint32_t> bitsOf(const std::vector<float>& samples)
{
    std::vector<uint32_t> bits(samples.size());
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!samples.empty()) std::memcpy(bits.data(), samples.data(), samples.size() * sizeof(float));
    return bits;
}

}  // namespace fenmoor::rendertest
