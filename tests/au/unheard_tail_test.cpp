// The unit's Damping is continuous: below 1 the feedback matrix runs unheard, and raising
// Damping to 1 or above releases what it holds. The released tail stays below +18 dBFS
// whatever ran before; control changes while the stream runs never leave a subnormal sample.
#include <cmath>
#include <string>

#include "au_fixture.h"

namespace fenmoor::autest {
namespace {

constexpr UInt32 slice = 512;

// Renders `frames` frames of uniform noise peaking at `level` (0: digital silence) on every
// channel, in slices of 512; returns the largest output magnitude and counts subnormal samples.
float run(Session& session, UInt32 channels, uint64_t frames, float level, uint32_t& seed,
          uint64_t* subnormals = nullptr)
{
    Audio audio(channels, slice);
    float peak = 0.0f;
    for (uint64_t done = 0; done < frames; done += slice) {
        const auto n = static_cast<UInt32>(frames - done < slice ? frames - done : slice);
        for (UInt32 f = 0; f < n; ++f) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            const float v = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 2.0f * level;
            for (UInt32 c = 0; c < channels; ++c) audio.channel[c][f] = c % 2 ? -v : v;
        }
        auto out = audio.out();
        EXPECT_EQ(session.render(audio.in().data(), out.data(), n), noErr);
        for (UInt32 c = 0; c < channels; ++c)
            for (UInt32 f = 0; f < n; ++f) {
                const float y = audio.channel[c][f];
                peak = std::fabs(y) > peak ? std::fabs(y) : peak;
                if (subnormals && y != 0.0f && std::fabs(y) < 1.17549435e-38f) ++*subnormals;
            }
    }
    return peak;
}

struct Stay {
    float damping;  // held below 1
    float unsolid, unreflc;
    float level;  // input peaks; 0 is digital silence
    double rate;
    double seconds;      // time below Damping 1
    float dampingAfter;  // 1 or above
    EntryKind entry;
};

class UnheardTail : public ::testing::TestWithParam<Stay> {};

// Sound goes in for the given time; the early stage then runs empty for 0.3 s, so that after
// the switch only what the matrix held is heard.
TEST_P(UnheardTail, ReleaseStaysBelowPlus18dBFS)
{
    const Stay& c = GetParam();
    const float controls[6] = {c.damping, c.unsolid, c.unreflc, 3.0f, 1.0f, 0.0f};
    auto rig = makeRig(c.entry, {1, c.rate, false, slice}, 1, controls);
    ASSERT_TRUE(rig.session);
    uint32_t seed = 2463534242u;
    run(*rig.session, 1, static_cast<uint64_t>(c.seconds * c.rate), c.level, seed);
    run(*rig.session, 1, static_cast<uint64_t>(0.3 * c.rate), 0.0f, seed);
    ASSERT_EQ(rig.unit->setParameter(0, kAudioUnitScope_Global, 0, c.dampingAfter), noErr);
    uint64_t subnormals = 0;
    const float peak =
        run(*rig.session, 1, static_cast<uint64_t>(1.5 * c.rate), 0.0f, seed, &subnormals);
    EXPECT_LE(peak, 8.0f) << 20.0 * std::log10(peak) << " dBFS";
    EXPECT_EQ(subnormals, 0u);
}

// At 1000 Hz an hour is 3.6 million frames, each one engine cycle.
INSTANTIATE_TEST_SUITE_P(
    Stays, UnheardTail,
    ::testing::Values(Stay{0.0f, 4.0f, 0.0f, 1.0f, 48000.0, 30.0, 1.0f, EntryKind::Factory},
                      Stay{0.3f, 4.0f, 0.0f, 1.0f, 48000.0, 30.0, 1.0f, EntryKind::Component},
                      Stay{0.0f, 0.0f, 0.0f, 1.0f, 44100.0, 10.0, 1.0f, EntryKind::Factory},
                      Stay{0.9f, 2.0f, 1.0f, 0.1f, 96000.0, 10.0, 2.5f, EntryKind::Component},
                      Stay{0.0f, 4.0f, 0.0f, 0.0f, 1000.0, 3600.0, 1.0f, EntryKind::Factory},
                      Stay{0.5f, 3.0f, 0.0f, 1.0f, 1000.0, 3600.0, 1.0f, EntryKind::Component}),
    [](const ::testing::TestParamInfo<Stay>& info) {
        const Stay& c = info.param;
        return "Damping" + std::to_string(static_cast<int>(c.damping * 10.0f)) + "tenthsUnSolid" +
               std::to_string(static_cast<int>(c.unsolid)) + "UnReflc" +
               std::to_string(static_cast<int>(c.unreflc)) + "Peak" +
               std::to_string(static_cast<int>(c.level * 100.0f)) + "pc" +
               std::to_string(static_cast<int>(c.rate)) + "Hz" +
               std::to_string(static_cast<int>(c.seconds)) + "s" +
               (c.entry == EntryKind::Factory ? "Factory" : "ComponentEntry");
    });

// Controls changed while the stream runs, the distance smoother stepped up and down at every
// wet share, at 48000 and 96000 Hz, two channels: every output sample is zero or normal.
TEST(AuStream, ControlChangesMidStreamGiveNoSubnormalSample)
{
    const float distances[] = {1.0f, 0.0f, 0.5f, 1.0f, 0.2f, 0.05f, 1.0f};
    for (double rate : {48000.0, 96000.0})
        for (float dryWet : {1.0f, 0.5f, 0.0f}) {
            auto rig = makeRig(EntryKind::Factory, {2, rate, false, slice});
            ASSERT_TRUE(rig.session);
            AuInstance& unit = *rig.unit;
            uint32_t seed = 88172645u;
            uint64_t subnormals = 0;
            run(*rig.session, 2, slice, 0.5f, seed, &subnormals);
            EXPECT_EQ(unit.setParameter(4, kAudioUnitScope_Global, 0, dryWet), noErr);
            for (float d : distances) {
                EXPECT_EQ(unit.setParameter(5, kAudioUnitScope_Global, 0, d), noErr);
                run(*rig.session, 2, 4096, 0.0f, seed, &subnormals);
            }
            // Unheard, then heard again with an emptied matrix.
            EXPECT_EQ(unit.setParameter(0, kAudioUnitScope_Global, 0, 0.0f), noErr);
            run(*rig.session, 2, 2048, 0.5f, seed, &subnormals);
            EXPECT_EQ(unit.setParameter(0, kAudioUnitScope_Global, 0, 1.0f), noErr);
            run(*rig.session, 2, 8192, 0.0f, seed, &subnormals);
            EXPECT_EQ(subnormals, 0u) << rate << " Hz, Dry/Wet " << dryWet;
        }
}

}  // namespace
}  // namespace fenmoor::autest
