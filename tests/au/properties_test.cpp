// The calling rules of the property selectors and the stream formats the unit refuses.
#include <cmath>

#include "au_fixture.h"

namespace fenmoor::autest {
namespace {

using PropertyTest = BothEntries;

// The size argument works both ways: it carries the room in the buffer into the call and the
// number of bytes written out of it. Null size, null data and too little room are therefore
// separate cases.
TEST_P(PropertyTest, GetPropertyCallRules)
{
    auto unit = openUnit(GetParam());
    AudioStreamBasicDescription format{};
    EXPECT_EQ(unit->getProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format,
                                nullptr),
              kAudio_ParamError);
    UInt32 size = 0;
    EXPECT_EQ(unit->getProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, nullptr,
                                &size),
              noErr);
    EXPECT_EQ(size, sizeof format);  // null data: the size alone
    // Zero room is an error only when a buffer is given; the call above had the same size with
    // null data and succeeded.
    size = 0;
    EXPECT_EQ(unit->getProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format,
                                &size),
              kAudio_ParamError);
    Float64 start = 0;  // a short buffer gets the start of the record: the sample rate
    size = sizeof start;
    EXPECT_EQ(unit->getProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &start,
                                &size),
              noErr);
    // 44100 is the rate of a new instance, as nothing has set a format yet.
    EXPECT_EQ(start, 44100.0);
    EXPECT_EQ(size, sizeof start);
    // Room for the whole record, so that the scope is the only reason left to refuse.
    size = sizeof format;
    EXPECT_EQ(unit->getProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Global, 0, &format,
                                &size),
              kAudioUnitErr_InvalidScope);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(unit->setProperty(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                nullptr, 4),
              kAudio_ParamError);
}

// Goes through the formats before initialisation, then initialises and checks which settings are
// locked from then on.
TEST_P(PropertyTest, StreamFormatsTheUnitRefuses)
{
    auto unit = openUnit(GetParam());
    auto format = auhost::streamFormat(2, 48000.0, false);
    // Works on a fresh copy of the valid format each time, so the changes do not add up and each
    // refusal has one cause.
    const auto refusedWith = [&](auto change) {
        auto f = format;
        change(f);
        return unit->set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, f);
    };
    using F = AudioStreamBasicDescription;
    // Replaces all the flags, which also drops the float flag; the next case keeps them and adds
    // one bit.
    EXPECT_EQ(refusedWith([](F& f) { f.mFormatFlags = kAudioFormatFlagIsSignedInteger; }),
              kAudioUnitErr_FormatNotSupported);
    EXPECT_EQ(refusedWith([](F& f) { f.mFormatFlags |= kAudioFormatFlagIsBigEndian; }),
              kAudioUnitErr_FormatNotSupported);
    EXPECT_EQ(refusedWith([](F& f) { f.mBitsPerChannel = 64; }), kAudioUnitErr_FormatNotSupported);
    EXPECT_EQ(refusedWith([](F& f) { f.mChannelsPerFrame = 0; }), kAudioUnitErr_FormatNotSupported);
    EXPECT_EQ(refusedWith([](F& f) { f.mSampleRate = NAN; }), kAudioUnitErr_FormatNotSupported);
    EXPECT_EQ(refusedWith([](F& f) { f.mSampleRate = 0.0; }), kAudioUnitErr_FormatNotSupported);
    EXPECT_EQ(refusedWith([](F& f) { f.mFormatID = 0x696D6134; }),
              kAudioUnitErr_FormatNotSupported);
    // The unchanged format passes, which proves that the single edits caused the refusals. It also
    // leaves the input at 48000 Hz for the initialisation below.
    EXPECT_EQ(refusedWith([](F&) {}), noErr);

    // The refused slice size is zero; 512 is a valid one, used further down to show that the
    // refusal there depends on state, not on the value.
    const UInt32 tooMany = 0, frames = 512;
    EXPECT_EQ(
        unit->set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, tooMany),
        kAudioUnitErr_InvalidPropertyValue);
    // Gives the output the format the input already has, so that both sides agree when the unit is
    // initialised.
    ASSERT_EQ(unit->set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, format), noErr);
    ASSERT_EQ(unit->initialize(), noErr);
    // While initialised: the same format is accepted, another one and the slice size are not.
    EXPECT_EQ(unit->set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, format), noErr);
    // The format is valid in itself, so the status is the one for a locked property and not for an
    // unsupported format.
    EXPECT_EQ(refusedWith([](F& f) { f.mSampleRate = 96000.0; }),
              kAudioUnitErr_PropertyNotWritable);
    EXPECT_EQ(
        unit->set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, frames),
        kAudioUnitErr_Initialized);
}

// Both entries must follow the same calling rules, so the suite runs once through each.
INSTANTIATE_TEST_SUITE_P(Entries, PropertyTest,
                         ::testing::Values(EntryKind::Factory, EntryKind::Component), entryName);

}  // namespace
}  // namespace fenmoor::autest
