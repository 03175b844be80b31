// Rendering through the built library: kernels per channel, buffer layouts and ownership,
// split slices, reset and bypass.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "au_fixture.h"
#include "block_settings.h"
#include "engine.h"
#include "golden.h"

namespace fenmoor::autest {
namespace {

using RenderTest = BothEntries;

// Compares channels with each other and with a mono unit, first on a signal and then on silence,
// where only the noise of each kernel is left to hear.
TEST_P(RenderTest, KernelsPerChannelShareNothing)
{
    const Audio same = noise(2, 4000, true);
    auto stereo = makeRig(GetParam(), {2, 48000.0, false, 512});
    const Audio out = renderSlices(*stereo.session, same, {512});
    EXPECT_EQ(out.channel[0], out.channel[1]);  // same signal, own seeds: the same result

    // Kernel 0 draws the first seed: a mono unit reproduces channel 0 of the stereo one.
    Audio left(1, 4000);
    left.channel[0] = same.channel[0];
    auto mono = makeRig(GetParam(), {1, 48000.0, false, 512});
    EXPECT_EQ(renderSlices(*mono.session, left, {512}).channel[0], out.channel[0]);

    // On digital silence only the noise seeds differ, so the channels do too.
    auto quiet = makeRig(GetParam(), {2, 48000.0, false, 512});
    const Audio silent = renderSlices(*quiet.session, Audio(2, 4000), {512});
    EXPECT_NE(silent.channel[0], silent.channel[1]);
}

// However many channels the stream has, each one sounds exactly as a one-channel engine of its
// own, reset in channel order: in pairs side by side, an odd last channel alone.
TEST_P(RenderTest, AnyChannelCountEqualsSeparateMonoEngines)
{
    constexpr UInt32 frames = 2500;
    const float controls[6] = {2.5f, 1.5f, 3.5f, 40.0f, 0.75f, 0.3f};
    // The counts cover a lone channel, pairs with one left over, and pairs only.
    for (UInt32 channels : {1u, 3u, 5u, 64u}) {
        for (bool interleaved : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << channels << " channels, interleaved " << interleaved);
            Audio input = noise(channels, frames);
            // Silences channels 1, 4, 7 and so on from frame 500. With five channels these are 1
            // and 4, so one of a pair and the odd last one are both covered; a single channel
            // keeps its noise throughout.
            for (UInt32 c = 1; c < channels; c += 3)  // digital silence: each kernel's own noise
                std::fill(input.channel[c].begin() + 500, input.channel[c].end(), 0.0f);
            auto rig = makeRig(GetParam(), {channels, 96000.0, interleaved, 512}, 1, controls);
            const Audio out = renderSlices(*rig.session, input, {512, 37, 300});

            const BlockSettings s = auBlockSettings(controls, 96000.0);
            golden::resetReferenceDraw();  // the unit's rand after srand(1)
            std::vector<std::unique_ptr<MonoEngine>> kernels;
            // All kernels are reset before any of them processes, because they share one sequence
            // of random draws and each must get the same part of it as its channel in the unit.
            for (UInt32 c = 0; c < channels; ++c) {
                kernels.push_back(std::make_unique<MonoEngine>());
                kernels.back()->reset(golden::referenceDraw);
            }
            for (UInt32 c = 0; c < channels; ++c) {
                // Starts as a copy of the input and is processed in place, with source and
                // destination at the same address.
                std::vector<float> expected = input.channel[c];
                for (UInt32 done = 0, k = 0; done < frames; ++k) {
                    // Repeats the slice sizes given to renderSlices. A round is 849 frames, so
                    // after two rounds, 512 and 37 the count is 2247, and the last slice is cut
                    // from 300 to 253.
                    const UInt32 n = std::min<UInt32>(k % 3 == 0   ? 512
                                                      : k % 3 == 1 ? 37
                                                                   : 300,
                                                      frames - done);
                    const float* src = expected.data() + done;
                    float* dst = expected.data() + done;
                    kernels[c]->process(s, &src, &dst, n);
                    done += n;
                }
                ASSERT_EQ(out.channel[c], expected) << "channel " << c;
            }
        }
    }
}

// One planar render is the reference; every combination of layout, in-place setting and buffer
// ownership must match it sample for sample.
TEST_P(RenderTest, LayoutsAndBufferOwnershipGiveTheSameOutput)
{
    const Audio input = noise(6, 3000);
    auto reference = makeRig(GetParam(), {6, 96000.0, false, 512});
    const Audio expected = renderSlices(*reference.session, input, {512});

    const struct {
        bool interleaved;
        UInt32 inPlace;
        RenderMode mode;
    } variants[] = {
        {true, 1, {}},
        {false, 0, {}},
        {true, 0, {}},
        {false, 1, {true, false, false}},
        {true, 1, {true, false, false}},
        {false, 0, {true, false, false}},
        {false, 1, {true, true, false}},
        {true, 1, {false, true, false}},
    };
    for (const auto& v : variants) {
        SCOPED_TRACE(testing::Message()
                     << "interleaved " << v.interleaved << ", in place " << v.inPlace
                     << ", unit buffers " << v.mode.unitOutputBuffers << ", input by pointer "
                     << v.mode.pointInputAtHost);
        // Set up step by step instead of through makeRig, so that the in-place property is in
        // force before initialisation.
        auto unit = openUnit(GetParam());
        Session session(*unit);
        ASSERT_EQ(session.configure(StreamSetup{6, 96000.0, v.interleaved, 512}), noErr);
        ASSERT_EQ(
            unit->set(kAudioUnitProperty_InPlaceProcessing, kAudioUnitScope_Global, 0, v.inPlace),
            noErr);
        // The same seed as the reference rig, set right before initialize draws from rand;
        // otherwise the noise would differ and hide the comparison.
        srand(1);
        ASSERT_EQ(unit->initialize(), noErr);
        EXPECT_EQ(renderSlices(session, input, {512}, v.mode).channel, expected.channel);
    }
}

// The slice sizes include a single frame and an empty slice, which must leave the state of the
// unit untouched.
TEST_P(RenderTest, SplitSlicesEqualOneSlice)
{
    const Audio input = noise(2, 3000);
    auto whole = makeRig(GetParam(), {2, 44100.0, false, 3000});
    const Audio expected = renderSlices(*whole.session, input, {3000});
    auto split = makeRig(GetParam(), {2, 44100.0, false, 3000});
    // One round of sizes is 721 frames. Four rounds make 2884, and the remaining 116 are a slice
    // of 1 and one of 137 cut to 115.
    EXPECT_EQ(renderSlices(*split.session, input, {1, 137, 0, 64, 512, 7}).channel,
              expected.channel);
}

// The first render starts from a fresh unit with seed 5, so a reset with the same seed must bring
// back exactly that output.
TEST_P(RenderTest, ResetClearsTheMemoriesAndDrawsNewSeeds)
{
    const Audio input = noise(2, 5000);
    auto rig = makeRig(GetParam(), {2, 48000.0, false, 1024}, 5);
    const Audio first = renderSlices(*rig.session, input, {1024});
    // Has to come before reset, which draws the new seeds from rand.
    srand(5);
    ASSERT_EQ(rig.unit->reset(kAudioUnitScope_Global, 0), noErr);
    // The unit's reset does not touch the session, so its time line is taken back to the start
    // separately.
    rig.session->restartTime();
    EXPECT_EQ(renderSlices(*rig.session, input, {1024}).channel, first.channel);

    // A reset with other seeds: the memories are cleared, the noise substitute differs.
    srand(6);
    rig.unit->reset(kAudioUnitScope_Global, 0);
    rig.session->restartTime();
    // The input is silent, so the difference can come only from the seeds: 6 after the reset here,
    // 5 in the new rig.
    EXPECT_NE(renderSlices(*rig.session, Audio(2, 5000), {1024}).channel,
              renderSlices(*makeRig(GetParam(), {2, 48000.0, false, 1024}, 5).session,
                           Audio(2, 5000), {1024})
                  .channel);
}

// Runs with in-place processing on and off, since bypass has to deliver the input either way.
TEST_P(RenderTest, BypassCopiesTheInputAndLeavingItClearsTheMemories)
{
    const Audio input = noise(2, 2048);
    const UInt32 on = 1, off = 0;
    for (UInt32 inPlace : {1u, 0u}) {
        auto rig = makeRig(GetParam(), {2, 48000.0, false, 512});
        rig.unit->set(kAudioUnitProperty_InPlaceProcessing, kAudioUnitScope_Global, 0, inPlace);
        // Fills the memories first, so that anything left over from before the bypass would be
        // heard at the end.
        renderSlices(*rig.session, input, {512});
        ASSERT_EQ(rig.unit->set(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, on),
                  noErr);
        UInt32 bypassed = 0;
        rig.unit->get(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, bypassed);
        EXPECT_EQ(bypassed, 1u);
        // An exact match: no gain, dry/wet mix or noise may touch the bypassed signal.
        EXPECT_EQ(renderSlices(*rig.session, input, {512}).channel, input.channel);

        // Leaving bypass resets the unit and draws new seeds, so rand is seeded before the switch
        // and the fresh rig gets the same 9.
        srand(9);
        ASSERT_EQ(rig.unit->set(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, off),
                  noErr);
        auto fresh = makeRig(GetParam(), {2, 48000.0, false, 512}, 9);
        EXPECT_EQ(renderSlices(*rig.session, input, {512}).channel,
                  renderSlices(*fresh.session, input, {512}).channel);
    }
}

// Each rendering test runs through both entries, and makeRig receives the entry from GetParam.
INSTANTIATE_TEST_SUITE_P(Entries, RenderTest,
                         ::testing::Values(EntryKind::Factory, EntryKind::Component), entryName);

}  // namespace
}  // namespace fenmoor::autest
