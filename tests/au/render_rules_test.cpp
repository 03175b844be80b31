// Rendering rules through the built library: initialisation, refused renders, an input made
// with a connection, silence and the tail, render notifications, no heap use.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "au_fixture.h"
#include "heap_counter.h"

namespace fenmoor::autest {
namespace {

using RenderRuleTest = BothEntries;

// Compares exactly, with no threshold: the smallest nonzero sample or a NaN makes the result
// false, while negative zero counts as silence.
bool allZero(const Audio& audio)
{
    for (const auto& c : audio.channel)
        for (float s : c)
            if (s != 0.0f) return false;
    return true;
}

// Each format is acceptable on its own, so configure succeeds in all cases; a mismatch between
// input and output is found only by initialize.
TEST_P(RenderRuleTest, InitialisationNeedsEqualChannelsInOneLayout)
{
    auto unit = openUnit(GetParam());
    Session session(*unit);
    Audio audio(2, 64);
    // Nothing has been configured or initialised yet, and the render must be refused for that
    // reason.
    EXPECT_EQ(session.render(audio.in().data(), audio.out().data(), 64),
              kAudioUnitErr_Uninitialized);
    const struct {
        UInt32 in, out;
        bool inInterleaved, outInterleaved;
        OSStatus status;
    } cases[] = {
        {1, 2, false, false, kAudioUnitErr_FormatNotSupported},
        {2, 1, false, false, kAudioUnitErr_FormatNotSupported},
        {2, 2, true, false, kAudioUnitErr_FormatNotSupported},
        {6, 6, true, true, noErr},
        {1, 1, false, false, noErr},
    };
    for (const auto& c : cases) {
        // Formats are locked while the unit is initialised. Without this, configure would fail in
        // the last case, because the six-channel case before it leaves the unit initialised.
        unit->uninitialize();
        ASSERT_EQ(session.configure(auhost::streamFormat(c.in, 48000.0, c.inInterleaved),
                                    auhost::streamFormat(c.out, 48000.0, c.outInterleaved), 512),
                  noErr);
        EXPECT_EQ(unit->initialize(), c.status) << c.in << " in, " << c.out << " out";
    }
    EXPECT_EQ(unit->initialize(), noErr);  // initialised already: nothing to do
}

// Each call breaks one rule, and the buffer list is repaired after each change, so every status
// can be traced to a single cause.
TEST_P(RenderRuleTest, RenderRefusals)
{
    auto rig = makeRig(GetParam(), {2, 48000.0, false, 512});
    AuInstance& unit = *rig.unit;
    // One frame more than the slice limit of 512 given to the rig.
    Audio audio(2, 513);
    EXPECT_EQ(rig.session->render(audio.in().data(), audio.out().data(), 513),
              kAudioUnitErr_TooManyFramesToProcess);
    OSStatus last = 0;
    unit.get(kAudioUnitProperty_LastRenderError, kAudioUnitScope_Global, 0, last);
    EXPECT_EQ(last, kAudioUnitErr_TooManyFramesToProcess);
    unit.get(kAudioUnitProperty_LastRenderError, kAudioUnitScope_Global, 0, last);
    EXPECT_EQ(last, noErr);  // reading clears it

    // AudioBufferList declares room for one buffer only, so a struct with the same layout and two
    // buffers stands in for it and is cast below.
    float left[64], right[64];
    struct {
        UInt32 count;
        AudioBuffer buffers[2];
    } list{2, {{1, sizeof left, left}, {1, sizeof right, right}}};
    auto* abl = reinterpret_cast<AudioBufferList*>(&list);
    AudioTimeStamp time{};
    time.mFlags = kAudioTimeStampSampleTimeValid;
    AudioUnitRenderActionFlags flags = 0;
    EXPECT_EQ(unit.render(&flags, &time, 1, 64, abl), kAudioUnitErr_InvalidElement);
    EXPECT_EQ(unit.render(nullptr, &time, 0, 64, abl), kAudio_ParamError);
    EXPECT_EQ(unit.render(&flags, nullptr, 0, 64, abl), kAudio_ParamError);
    EXPECT_EQ(unit.render(&flags, &time, 0, 64, nullptr), kAudio_ParamError);
    // Two separate channels need two buffers, so a list with one is refused.
    list.count = 1;
    EXPECT_EQ(unit.render(&flags, &time, 0, 64, abl), kAudio_ParamError);
    list.count = 2;
    // That is 252 bytes where 64 float frames need 256.
    list.buffers[1].mDataByteSize = 63 * sizeof(float);  // too small for the slice
    EXPECT_EQ(unit.render(&flags, &time, 0, 64, abl), kAudio_ParamError);
    list.buffers[1].mDataByteSize = sizeof right;

    // A null callback leaves the unit without a source. The list is whole again by now, so the
    // missing input is what stops the render.
    const AURenderCallbackStruct none{nullptr, nullptr};
    unit.set(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, none);
    EXPECT_EQ(unit.render(&flags, &time, 0, 64, abl), kAudioUnitErr_NoConnection);
}

// Feeds a unit's input from planar audio, slice after slice.
struct Feed {
    // Borrowed, not owned: the audio must outlive the unit's last pull.
    const Audio* audio;
    // Frames handed out so far, shared by all channels.
    UInt32 position;
};

// Expects one buffer per channel and ignores the time stamp, so pulls must come in order. Together
// they must not ask for more frames than the audio holds, as nothing here stops at its end.
OSStatus feedInput(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32,
                   UInt32 frames, AudioBufferList* ioData)
{
    auto* feed = static_cast<Feed*>(refCon);
    for (UInt32 c = 0; c < ioData->mNumberBuffers; ++c) {
        const float* from = feed->audio->channel[c].data() + feed->position;
        std::copy(from, from + frames, static_cast<float*>(ioData->mBuffers[c].mData));
    }
    // Moves on once per call, after the loop, so that all channels are read from the same place.
    feed->position += frames;
    return noErr;
}

// Chains two units: the first is bypassed and hands on its input unchanged, so the second must
// sound exactly like a single unit fed directly.
TEST_P(RenderRuleTest, ConnectionPullsTheSourceUnit)
{
    const Audio input = noise(2, 2048);
    Feed feed{&input, 0};
    auto source = openUnit(GetParam());
    const auto format = auhost::streamFormat(2, 48000.0, false);
    const AURenderCallbackStruct callback{feedInput, &feed};
    const UInt32 on = 1, maxFrames = 512;
    source->set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, format);
    source->set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, format);
    source->set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, maxFrames);
    source->set(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, callback);
    source->set(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, on);
    ASSERT_EQ(source->initialize(), noErr);

    auto unit = openUnit(GetParam());
    Session session(*unit);
    ASSERT_EQ(session.configure(StreamSetup{2, 48000.0, false, 512}), noErr);
    const AURenderCallbackStruct none{nullptr, nullptr};
    // The connection must be the only source, so any callback set by the session is taken away
    // first.
    unit->set(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, none);
    const AudioUnitConnection connection{source->handle(), 0, 0};
    ASSERT_EQ(unit->set(kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0, connection),
              noErr);
    // Initialisation draws the noise seeds from rand. Seeding has to come after the source unit's
    // initialize, which makes draws of its own, or the seeds would differ from those of the direct
    // rig.
    srand(1);
    ASSERT_EQ(unit->initialize(), noErr);
    const Audio pulled = renderSlices(session, Audio(2, 2048), {512});  // its own input unused

    auto direct = makeRig(GetParam(), {2, 48000.0, false, 512});
    EXPECT_EQ(pulled.channel, renderSlices(*direct.session, input, {512}).channel);
    // Four slices of 512 pull each frame once, none skipped or fetched twice.
    EXPECT_EQ(feed.position, 2048u);
}

// Plays one slice of noise, then feeds flagged silence and checks the output flag against the tail
// time the unit itself reports.
TEST_P(RenderRuleTest, SilentInputKeepsTheTailThenGivesSilence)
{
    const float controls[6] = {9, 3, 3, 3, 0.5f, 0};  // the shortest tail
    auto rig = makeRig(GetParam(), {2, 48000.0, false, 4096}, 1, controls);
    Float64 tail = 0;
    rig.unit->get(kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, tail);
    // Rounded up, so that a part of a frame still counts as tail.
    const UInt32 tailFrames = UInt32(std::ceil(tail * 48000.0));

    renderSlices(*rig.session, noise(2, 4096), {4096});
    RenderMode silentInput;
    silentInput.flagInputSilent = true;
    const Audio zeros(2, 4096);
    UInt32 silentSoFar = 0;
    bool heardTail = false;
    // Runs past the end of the tail to see several silent slices. If the tail were 10000 frames,
    // the slices starting at 0, 4096 and 8192 would be unflagged and those at 12288, 16384 and
    // 20480 flagged.
    while (silentSoFar < tailFrames + 3 * 4096) {
        Audio out(2, 4096);
        AudioUnitRenderActionFlags flags = 0;
        ASSERT_EQ(
            rig.session->render(zeros.in().data(), out.out().data(), 4096, silentInput, &flags),
            noErr);
        const bool flaggedSilent = flags & kAudioUnitRenderAction_OutputIsSilence;
        // The first slice must carry sound; otherwise a unit that went quiet at once without
        // setting the flag would not be noticed here.
        if (silentSoFar == 0) {
            EXPECT_FALSE(flaggedSilent);
            heardTail = !allZero(out);
        }
        // What counts is the silence before this slice: one that starts inside the tail is not
        // flagged, even if the tail ends within it.
        if (silentSoFar >= tailFrames) {
            EXPECT_TRUE(flaggedSilent) << silentSoFar;
            EXPECT_TRUE(allZero(out));
        } else {
            EXPECT_FALSE(flaggedSilent) << silentSoFar;
        }
        silentSoFar += 4096;
    }
    EXPECT_TRUE(heardTail);
}

TEST_P(RenderRuleTest, RenderNotificationsSurroundEachRender)
{
    auto rig = makeRig(GetParam(), {1, 48000.0, false, 256});
    struct Seen {
        int pre = 0, post = 0;
    } seen;
    // A lambda without captures converts to the plain C callback type, so the counters have to
    // travel through refCon.
    const AURenderCallback notify = [](void* refCon, AudioUnitRenderActionFlags* flags,
                                       const AudioTimeStamp*, UInt32, UInt32,
                                       AudioBufferList*) -> OSStatus {
        auto* s = static_cast<Seen*>(refCon);
        if (*flags & kAudioUnitRenderAction_PreRender) ++s->pre;
        if (*flags & kAudioUnitRenderAction_PostRender) ++s->post;
        return noErr;
    };
    ASSERT_EQ(rig.unit->addRenderNotify(notify, &seen), noErr);
    renderSlices(*rig.session, noise(1, 1024), {256});
    // Removal names the same function and pointer as the registration. The slice rendered next
    // must leave the counts alone.
    ASSERT_EQ(rig.unit->removeRenderNotify(notify, &seen), noErr);
    renderSlices(*rig.session, noise(1, 256), {256});
    // 1024 frames in slices of 256 make four renders, each with one call before and one after.
    EXPECT_EQ(seen.pre, 4);
    EXPECT_EQ(seen.post, 4);
}

TEST_P(RenderRuleTest, RenderingUsesNoHeap)
{
    if (!testhooks::HeapCounter::available())
        GTEST_SKIP() << "sanitizer build keeps its own allocator";
    auto rig = makeRig(GetParam(), {6, 96000.0, true, 512});
    const Audio input = noise(6, 512);
    Audio out(6, 512);
    // The pointer lists are vectors and allocate, so they are built before counting starts.
    const std::vector<const float*> in = input.in();
    const std::vector<float*> to = out.out();
    rig.session->render(in.data(), to.data(), 512);  // the host's own buffers grow once
    testhooks::HeapCounter::start();
    for (int i = 0; i < 8; ++i) rig.session->render(in.data(), to.data(), 512);
    // The change is made while counting, so that both setting a parameter and the first render
    // with the new value are covered.
    rig.unit->setParameter(0, kAudioUnitScope_Global, 0, 2.0f);
    rig.session->render(in.data(), to.data(), 512);
    EXPECT_EQ(testhooks::HeapCounter::stop(), 0);
}

// The rendering rules are checked through both entries as well.
INSTANTIATE_TEST_SUITE_P(Entries, RenderRuleTest,
                         ::testing::Values(EntryKind::Factory, EntryKind::Component), entryName);

}  // namespace
}  // namespace fenmoor::autest
