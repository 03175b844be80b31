// Below Damping step 1 the feedback matrix runs unheard; raising Damping releases what it
// holds. Whatever ran before (filters, input level, time at step 0, entry point, sample rate),
// the released tail stays below +18 dBFS. And control changes while the stream runs never
// leave a subnormal sample in the output.
#include <cmath>
#include <string>

#include "plugin_fixture.h"

namespace fenmoor::vsttest {
namespace {

enum class Entry { F32, F64 };

// What goes in: uniform noise, a 1200 Hz tone (one period every 40 engine cycles at 48000 Hz)
// or a constant, at a peak level (0: digital silence).
enum class Sound { Noise, Tone, Constant };

// Runs `frames` frames of the sound through the given entry point in blocks of 512 and returns
// the largest output magnitude; counts subnormal output samples in `subnormals`.
float run(VstPlugin& plugin, Entry entry, uint64_t frames, float level, uint32_t& seed,
          uint64_t* subnormals = nullptr, Sound sound = Sound::Noise, float rate = 48000.0f)
{
    constexpr uint32_t block = 512;
    float peak = 0.0f;
    uint64_t at = 0;
    auto pass = [&](auto sample, uint32_t n) {
        using Sample = decltype(sample);
        static thread_local StereoBuffer<Sample> buffer(block);
        for (uint32_t f = 0; f < n; ++f) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            float v = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 2.0f * level;
            if (sound == Sound::Tone)
                v = level * static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * 1200.0 *
                                                        static_cast<double>(at + f) / rate));
            if (sound == Sound::Constant) v = level;
            buffer.left[f] = static_cast<Sample>(v);
            buffer.right[f] = static_cast<Sample>(-v);
        }
        if constexpr (sizeof(Sample) == sizeof(float))
            plugin.processFloat(buffer.channels(), buffer.channels(), static_cast<VstInt32>(n));
        else
            plugin.processDouble(buffer.channels(), buffer.channels(), static_cast<VstInt32>(n));
        at += n;
        for (uint32_t f = 0; f < n; ++f)
            for (Sample s : {buffer.left[f], buffer.right[f]}) {
                const float y = static_cast<float>(s);
                peak = std::fabs(y) > peak ? std::fabs(y) : peak;
                if (subnormals && y != 0.0f && std::fabs(y) < 1.17549435e-38f) ++*subnormals;
            }
    };
    for (uint64_t done = 0; done < frames; done += block) {
        const auto n = static_cast<uint32_t>(frames - done < block ? frames - done : block);
        if (entry == Entry::F32)
            pass(0.0f, n);
        else
            pass(0.0, n);
    }
    return peak;
}

std::unique_ptr<VstPlugin> started(float rate)
{
    auto plugin = newInstance();
    if (!plugin) return nullptr;
    plugin->open();
    plugin->setSampleRate(rate);
    plugin->setBlockSize(512);
    plugin->resume();
    return plugin;
}

struct Stay {
    int unsolid, unreflc;  // filter steps 0..4
    float level;           // input peaks; 0 is digital silence
    float rate;
    double seconds;    // time at Damping step 0
    int dampingAfter;  // step reached
    Entry entry;
    Sound sound = Sound::Noise;
};

class UnheardTail : public ::testing::TestWithParam<Stay> {};

// Sound goes in at step 0 for the given time; the early stage then runs empty for 0.3 s (its
// longest path), so that after the switch only what the matrix held is heard.
TEST_P(UnheardTail, ReleaseStaysBelowPlus18dBFS)
{
    const Stay& c = GetParam();
    auto plugin = started(c.rate);
    ASSERT_TRUE(plugin);
    plugin->setParameter(0, 0.0f);
    plugin->setParameter(1, static_cast<float>(c.unsolid) / 4.0f);
    plugin->setParameter(2, static_cast<float>(c.unreflc) / 4.0f);
    plugin->setParameter(4, 1.0f);  // wet only
    uint32_t seed = 2463534242u;
    run(*plugin, c.entry, static_cast<uint64_t>(c.seconds * c.rate), c.level, seed, nullptr,
        c.sound, c.rate);
    run(*plugin, c.entry, static_cast<uint64_t>(0.3 * c.rate), 0.0f, seed);
    plugin->setParameter(0, static_cast<float>(c.dampingAfter) / 9.0f);
    uint64_t subnormals = 0;
    const float peak =
        run(*plugin, c.entry, static_cast<uint64_t>(1.5 * c.rate), 0.0f, seed, &subnormals);
    EXPECT_LE(peak, 8.0f) << 20.0 * std::log10(peak) << " dBFS";
    EXPECT_EQ(subnormals, 0u);
}

// At 1000 Hz an hour at step 0 is 3.6 million frames, each one engine cycle.
INSTANTIATE_TEST_SUITE_P(
    Stays, UnheardTail,
    ::testing::Values(Stay{4, 0, 1.0f, 48000.0f, 30.0, 1, Entry::F32},  // growth on lane 4 alone
                      Stay{1, 0, 0.1f, 48000.0f, 30.0, 1, Entry::F64},
                      Stay{3, 1, 0.5f, 44100.0f, 20.0, 1, Entry::F32},
                      Stay{0, 0, 1.0f, 48000.0f, 10.0, 1, Entry::F64},  // loop gain exactly one
                      Stay{4, 4, 1.0f, 96000.0f, 5.0, 1, Entry::F32},
                      Stay{2, 0, 0.5f, 96000.0f, 8.0, 4, Entry::F64},
                      Stay{4, 0, 0.0f, 48000.0f, 60.0, 1, Entry::F32},  // silence alone grows
                      Stay{4, 0, 0.0f, 1000.0f, 3600.0, 1, Entry::F64},
                      Stay{0, 0, 1.0f, 1000.0f, 3600.0, 1, Entry::F32},
                      Stay{3, 0, 1.0f, 1000.0f, 3600.0, 9, Entry::F64},
                      Stay{4, 0, 1.0f, 48000.0f, 30.0, 1, Entry::F32, Sound::Tone},
                      Stay{0, 0, 1.0f, 48000.0f, 60.0, 1, Entry::F64, Sound::Constant}),
    [](const ::testing::TestParamInfo<Stay>& info) {
        const Stay& c = info.param;
        return "UnSolid" + std::to_string(c.unsolid) + "UnReflc" + std::to_string(c.unreflc) +
               "Peak" + std::to_string(static_cast<int>(c.level * 100.0f)) + "pc" +
               std::to_string(static_cast<int>(c.rate)) + "Hz" +
               std::to_string(static_cast<int>(c.seconds)) + "sToStep" +
               std::to_string(c.dampingAfter) + (c.entry == Entry::F32 ? "Float" : "Double") +
               (c.sound == Sound::Tone       ? "Tone"
                : c.sound == Sound::Constant ? "Constant"
                                             : "");
    });

// Controls changed while the stream runs, the distance smoother stepped up and down at every
// wet share, at 48000 and 96000 Hz: every output sample is zero or a normal number.
TEST(VstStream, ControlChangesMidStreamGiveNoSubnormalSample)
{
    const float distances[] = {1.0f, 0.0f, 0.5f, 1.0f, 0.2f, 0.05f, 1.0f};
    for (float rate : {48000.0f, 96000.0f})
        for (Entry entry : {Entry::F32, Entry::F64})
            for (float dryWet : {1.0f, 0.5f, 0.0f}) {
                auto plugin = started(rate);
                ASSERT_TRUE(plugin);
                uint32_t seed = 88172645u;
                uint64_t subnormals = 0;
                run(*plugin, entry, 512, 0.5f, seed, &subnormals);
                plugin->setParameter(4, dryWet);
                for (float d : distances) {
                    plugin->setParameter(5, d);
                    run(*plugin, entry, 4096, 0.0f, seed, &subnormals);
                }
                plugin->setParameter(0, 0.0f);  // unheard, then heard again with an emptied matrix
                run(*plugin, entry, 2048, 0.5f, seed, &subnormals);
                plugin->setParameter(0, 1.0f);
                run(*plugin, entry, 8192, 0.0f, seed, &subnormals);
                EXPECT_EQ(subnormals, 0u) << rate << " Hz, Dry/Wet " << dryWet;
            }
}

}  // namespace
}  // namespace fenmoor::vsttest
