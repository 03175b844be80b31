// The saved class-info state: the six values round-trip, foreign objects are refused, and a
// restore touches no engine memory.
#include "au_fixture.h"

namespace fenmoor::autest {
namespace {

using ClassInfoTest = BothEntries;

CFPropertyListRef save(AuInstance& unit)
{
    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof state;
    EXPECT_EQ(unit.getProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state,
                               &size),
              noErr);
    EXPECT_EQ(size, sizeof state);
    return state;
}

std::vector<float> values(AuInstance& unit)
{
    std::vector<float> v(6);
    for (UInt32 id = 0; id < 6; ++id) unit.getParameter(id, kAudioUnitScope_Global, 0, &v[id]);
    return v;
}

TEST_P(ClassInfoTest, SixValuesRoundTrip)
{
    auto unit = openUnit(GetParam());
    const float set[6] = {2.5f, 0, 4, 998, 0.125f, 1};
    Session(*unit).setParameters(set);
    const CFPropertyListRef state = save(*unit);
    ASSERT_NE(state, nullptr);
    const float other[6] = {6, 3, 3, 3, 0.5f, 0};
    Session(*unit).setParameters(other);
    ASSERT_EQ(unit->set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state), noErr);
    EXPECT_EQ(values(*unit), std::vector<float>(set, set + 6));

    // The size must be a pointer's; an object this instance did not hand out is not read.
    const UInt32 narrow = 0;
    EXPECT_EQ(unit->set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, narrow),
              kAudio_ParamError);
    const CFPropertyListRef foreign = reinterpret_cast<CFPropertyListRef>(0x10);
    EXPECT_EQ(unit->set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, foreign),
              kAudioUnitErr_InvalidPropertyValue);
    auto another = openUnit(GetParam());
    EXPECT_EQ(another->set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state),
              kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(unit->set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Input, 0, state),
              kAudioUnitErr_InvalidScope);
    EXPECT_EQ(values(*unit), std::vector<float>(set, set + 6));
}

TEST_P(ClassInfoTest, RestoreKeepsTheTailInTheMemories)
{
    const Audio input = noise(1, 4096);
    auto a = makeRig(GetParam(), {1, 48000.0, false, 1024});
    auto b = makeRig(GetParam(), {1, 48000.0, false, 1024});
    renderSlices(*a.session, input, {1024});
    renderSlices(*b.session, input, {1024});
    const CFPropertyListRef state = save(*a.unit);
    ASSERT_EQ(a.unit->set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state), noErr);
    // Both go on from the same memories; a restore clears nothing.
    const Audio silence(1, 4096);
    EXPECT_EQ(renderSlices(*a.session, silence, {1024}).channel,
              renderSlices(*b.session, silence, {1024}).channel);
}

INSTANTIATE_TEST_SUITE_P(Entries, ClassInfoTest,
                         ::testing::Values(EntryKind::Factory, EntryKind::Component), entryName);

}  // namespace
}  // namespace fenmoor::autest
