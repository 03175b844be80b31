// The saved class-info state: the six values round-trip, foreign objects are refused, and a
// restore touches no engine memory.
#include <malloc.h>

#include "au_fixture.h"
#include "heap_counter.h"

namespace fenmoor::autest {
namespace {

using ClassInfoTest = BothEntries;

CFPropertyListRef save(AuInstance& unit)
{
    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof state;
    EXPECT_EQ(
        unit.getProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size),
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

// Heap bytes in use in the whole process (the library's allocations included).
size_t inUseBytes()
{
#if defined(__GLIBC__)
    return mallinfo2().uordblks;
#else
    return 0;
#endif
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

// A host polling the state 20000 times holds a bounded amount of memory; the newest states stay
// readable.
TEST_P(ClassInfoTest, PollingHoldsABoundedAmount)
{
    auto unit = openUnit(GetParam());
    for (int i = 0; i < 200; ++i) save(*unit);
    const size_t settled = inUseBytes();
    for (int i = 0; i < 20000; ++i) save(*unit);
    if (testhooks::HeapCounter::available()) {
        EXPECT_LT(inUseBytes(), settled + 16384) << "20000 reads grew the heap";
    }
    // The newest ones are still valid.
    const float set[6] = {1, 2, 3, 4, 0.25f, 0.75f};
    Session(*unit).setParameters(set);
    const CFPropertyListRef kept = save(*unit);
    for (int i = 0; i < 10; ++i) save(*unit);
    Session(*unit).setParameters(std::vector<float>(6, 0.0f).data());
    ASSERT_EQ(unit->set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, kept), noErr);
    EXPECT_EQ(values(*unit), std::vector<float>(set, set + 6));
}

INSTANTIATE_TEST_SUITE_P(Entries, ClassInfoTest,
                         ::testing::Values(EntryKind::Factory, EntryKind::Component), entryName);

}  // namespace
}  // namespace fenmoor::autest
