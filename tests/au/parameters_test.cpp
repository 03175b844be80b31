// Published parameters, their values and the unit's answers to property queries, through both
// entries of the built library.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "au_fixture.h"

namespace fenmoor::autest {
namespace {

using ParameterTest = BothEntries;

// One expected row per parameter. The value field serves twice: as the default in the parameter
// info and as what a new instance returns from getParameter.
struct Published {
    const char* name;
    UInt32 unit;
    float min, max, value;
};
// The index in this table is the parameter ID, so the rows must stay in ID order: row 3 is checked
// against parameter 3.
const Published published[6] = {
    {"Damping", 1, 0, 9, 6},   {"UnSolid", 1, 0, 4, 3},    {"UnReflc", 1, 0, 4, 3},
    {"Predlay", 1, 0, 998, 3}, {"Dry/Wet", 0, 0, 1, 0.5f}, {"Distnce", 0, 0, 1, 0},
};

TEST_P(ParameterTest, NewInstancePublishesSixParametersWithTheirDefaults)
{
    auto unit = openUnit(GetParam());
    // Two spare slots make the size check meaningful: 32 bytes go in, and the unit has to lower
    // that to the 24 it filled.
    AudioUnitParameterID ids[8] = {};
    UInt32 size = sizeof ids;
    ASSERT_EQ(
        unit->getProperty(kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids, &size),
        noErr);
    ASSERT_EQ(size, 6 * sizeof(AudioUnitParameterID));
    // The parameter ID travels in the element argument of the ParameterInfo query, while
    // getParameter takes it as an argument of its own with element 0.
    for (UInt32 id = 0; id < 6; ++id) {
        SCOPED_TRACE(published[id].name);
        EXPECT_EQ(ids[id], id);
        AudioUnitParameterInfo info{};
        ASSERT_EQ(unit->get(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, info),
                  noErr);
        EXPECT_STREQ(info.name, published[id].name);
        EXPECT_EQ(std::strlen(info.name), 7u);
        EXPECT_NE(info.cfNameString, nullptr);
        EXPECT_EQ(info.unit, published[id].unit);
        EXPECT_EQ(info.minValue, published[id].min);
        EXPECT_EQ(info.maxValue, published[id].max);
        EXPECT_EQ(info.defaultValue, published[id].value);
        // Compared with the 0xC0000000 left by a refused query, bit 27 is set as well, and
        // cfNameString is filled in only here.
        EXPECT_EQ(info.flags, 0xC8000000u);
        // Starts below the minimum of every row, so a call that returned noErr without writing
        // would still fail the comparison.
        AudioUnitParameterValue value = -1.0f;
        ASSERT_EQ(unit->getParameter(id, kAudioUnitScope_Global, 0, &value), noErr);
        EXPECT_EQ(value, published[id].value);
    }
    // Input and output scopes hold no parameters.
    EXPECT_EQ(
        unit->getProperty(kAudioUnitProperty_ParameterList, kAudioUnitScope_Input, 0, ids, &size),
        noErr);
}

TEST_P(ParameterTest, RefusedInfoLeavesOnlyTheReadWriteFlags)
{
    auto unit = openUnit(GetParam());
    // The first two rows pair an existing ID with a scope that holds no parameters. The last two
    // go past the end in the global scope: 6 is the first unused ID, and 0xFFFFFFFF would be -1 to
    // an index check done with signed numbers.
    const struct {
        AudioUnitScope scope;
        AudioUnitParameterID id;
    } refused[] = {{kAudioUnitScope_Input, 0},
                   {kAudioUnitScope_Output, 3},
                   {kAudioUnitScope_Global, 6},
                   {kAudioUnitScope_Global, 0xFFFFFFFF}};
    for (const auto& r : refused) {
        AudioUnitParameterInfo info;
        // With the struct zeroed beforehand, non-zero flags after the call must come from the
        // unit, and the empty name and null string show that nothing else was filled in there.
        std::memset(&info, 0, sizeof info);
        UInt32 size = sizeof info;
        EXPECT_EQ(unit->getProperty(kAudioUnitProperty_ParameterInfo, r.scope, r.id, &info, &size),
                  kAudioUnitErr_InvalidParameter);
        EXPECT_EQ(info.flags, 0xC0000000u);
        EXPECT_EQ(info.name[0], '\0');
        EXPECT_EQ(info.cfNameString, nullptr);
        EXPECT_EQ(size, 0u);
    }
}

TEST_P(ParameterTest, NoParameterHasValueStrings)
{
    auto unit = openUnit(GetParam());
    // Runs one past the last ID on purpose: the property is refused as a whole, so ID 6 gets the
    // same InvalidProperty as the real ones and not InvalidParameter.
    for (UInt32 id = 0; id <= 6; ++id) {
        // Both outputs start non-zero, so the zeros expected below have to be written by the
        // refusing call itself.
        UInt32 size = 99;
        Boolean writable = 1;
        EXPECT_EQ(unit->getPropertyInfo(kAudioUnitProperty_ParameterValueStrings,
                                        kAudioUnitScope_Global, id, &size, &writable),
                  kAudioUnitErr_InvalidProperty);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(writable, 0);
    }
}

TEST_P(ParameterTest, SetParameterKeepsValuesAndRefusesBadTargets)
{
    auto unit = openUnit(GetParam());
    EXPECT_EQ(unit->setParameter(0, kAudioUnitScope_Global, 0, 2.5f), noErr);
    EXPECT_EQ(unit->setParameter(3, kAudioUnitScope_Global, 0, 998.0f), noErr);
    // Each row spoils one argument, and the status tells which. The input scope exists but has no
    // parameters, so it gives InvalidParameter, whereas the unknown scope 7 gives InvalidScope.
    const struct {
        AudioUnitParameterID id;
        AudioUnitScope scope;
        AudioUnitElement element;
        float value;
        OSStatus status;
    } refused[] = {
        {0, kAudioUnitScope_Input, 0, 1.0f, kAudioUnitErr_InvalidParameter},
        {6, kAudioUnitScope_Global, 0, 1.0f, kAudioUnitErr_InvalidParameter},
        {0, 7, 0, 1.0f, kAudioUnitErr_InvalidScope},
        {0, kAudioUnitScope_Global, 1, 1.0f, kAudioUnitErr_InvalidElement},
    };
    // The refused calls carry 1.0, which differs from the 2.5 stored in parameter 0, so a refused
    // write that got through would show in the read below.
    for (const auto& r : refused)
        EXPECT_EQ(unit->setParameter(r.id, r.scope, r.element, r.value), r.status) << r.id;
    AudioUnitParameterValue damping = 0, predelay = 0;
    unit->getParameter(0, kAudioUnitScope_Global, 0, &damping);
    unit->getParameter(3, kAudioUnitScope_Global, 0, &predelay);
    EXPECT_EQ(damping, 2.5f);  // a fractional value of an indexed parameter is kept as it is
    EXPECT_EQ(predelay, 998.0f);
    // Out of range and not-a-number values are kept too; the engine makes them safe.
    EXPECT_EQ(unit->setParameter(3, kAudioUnitScope_Global, 0, 5000.0f), noErr);
    EXPECT_EQ(unit->setParameter(5, kAudioUnitScope_Global, 0, NAN), noErr);
    unit->getParameter(3, kAudioUnitScope_Global, 0, &predelay);
    AudioUnitParameterValue distance = 0;
    unit->getParameter(5, kAudioUnitScope_Global, 0, &distance);
    EXPECT_EQ(predelay, 5000.0f);
    // A NaN compares unequal to itself, so EXPECT_EQ could not confirm that it was kept.
    EXPECT_TRUE(std::isnan(distance));
    AudioUnitParameterValue value;
    EXPECT_EQ(unit->getParameter(6, kAudioUnitScope_Global, 0, &value),
              kAudioUnitErr_InvalidParameter);
    // ID, scope and element are all valid here, which leaves the null output pointer as the reason
    // for the error.
    EXPECT_EQ(unit->getParameter(0, kAudioUnitScope_Global, 0, nullptr), kAudio_ParamError);
}

TEST_P(ParameterTest, ScheduledEventsSetTheirValues)
{
    auto unit = openUnit(GetParam());
    // Zeroing the events leaves scope and element at 0, the global scope and its one element, so
    // only the fields that matter are set.
    AudioUnitParameterEvent events[2] = {};
    events[0].parameter = 4;
    events[0].eventType = kParameterEvent_Immediate;
    events[0].eventValues.immediate.value = 0.25f;
    events[1].parameter = 5;
    events[1].eventType = kParameterEvent_Ramped;
    // A ramp has to end up as its end value. The start value equals the default of parameter 5, so
    // reading back 0.75 proves the end was taken, and without any render call in between.
    events[1].eventValues.ramp.startValue = 0.0f;
    events[1].eventValues.ramp.endValue = 0.75f;
    ASSERT_EQ(unit->scheduleParameters(events, 2), noErr);
    AudioUnitParameterValue wet = 0, distance = 0;
    unit->getParameter(4, kAudioUnitScope_Global, 0, &wet);
    unit->getParameter(5, kAudioUnitScope_Global, 0, &distance);
    EXPECT_EQ(wet, 0.25f);
    EXPECT_EQ(distance, 0.75f);
}

TEST_P(ParameterTest, LatencyIsZeroAndTheTailCoversTheDecay)
{
    auto unit = openUnit(GetParam());
    // One rate lies on each side of 48000 Hz, where the bound in tail_time_test.cpp stops changing
    // with the rate. That bound is about 2.47 s at 48000 Hz for the default controls, well inside
    // the limits below.
    for (double rate : {44100.0, 96000.0}) {
        ASSERT_EQ(unit->set(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, rate), noErr);
        // Neither -1 can pass the checks, so a latency of zero has to be a real answer.
        Float64 latency = -1, tail = -1;
        ASSERT_EQ(unit->get(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, latency), noErr);
        ASSERT_EQ(unit->get(kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, tail), noErr);
        EXPECT_EQ(latency, 0.0);
        EXPECT_GT(tail, 1.0);  // default Damping 6: a few seconds
        EXPECT_LT(tail, 10.0);
    }
    // The tail follows the current parameter value at once; the unit is not initialised at any
    // point in this test.
    unit->setParameter(0, kAudioUnitScope_Global, 0, 0.0f);
    Float64 tail = 0;
    unit->get(kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, tail);
    EXPECT_EQ(tail, 180.0);  // step 0 never decays: the longest tail reported
}

TEST_P(ParameterTest, PropertiesTheUnitDoesNotHave)
{
    auto unit = openUnit(GetParam());
    // Naming the list's type lets the property constants and the unsigned 9999 share one list;
    // 9999 stands for an ID the unit does not know. The null writable pointer must be accepted
    // too.
    for (AudioUnitPropertyID id : std::initializer_list<AudioUnitPropertyID>{
             kAudioUnitProperty_CocoaUI, kAudioUnitProperty_FactoryPresets,
             kAudioUnitProperty_SupportedNumChannels, 9999u}) {
        UInt32 size = 7;
        EXPECT_EQ(unit->getPropertyInfo(id, kAudioUnitScope_Global, 0, &size, nullptr),
                  kAudioUnitErr_InvalidProperty)
            << id;
        EXPECT_EQ(size, 0u);
    }
    UInt32 count = 0;
    for (AudioUnitScope scope :
         {kAudioUnitScope_Global, kAudioUnitScope_Input, kAudioUnitScope_Output}) {
        ASSERT_EQ(unit->get(kAudioUnitProperty_ElementCount, scope, 0, count), noErr);
        EXPECT_EQ(count, 1u);
    }
    // The count variable is only a target here: an unknown scope is refused, unlike the three
    // above that report one element.
    EXPECT_EQ(unit->get(kAudioUnitProperty_ElementCount, 5, 0, count), kAudioUnitErr_InvalidScope);
    Float64 rate = 0;
    // The bad element is reported as such, so the sample rate is a known property in the input
    // scope; the latency below is refused there for its scope.
    EXPECT_EQ(unit->get(kAudioUnitProperty_SampleRate, kAudioUnitScope_Input, 1, rate),
              kAudioUnitErr_InvalidElement);
    EXPECT_EQ(unit->get(kAudioUnitProperty_Latency, kAudioUnitScope_Input, 0, rate),
              kAudioUnitErr_InvalidScope);
}

// A plain TEST, since version and canDo are checked through the component entry alone. Version
// 1.2.3 would be expected as 0x00010203.
TEST(ComponentEntryTest, VersionAndSelectorsAnswered)
{
    auto unit = openUnit(EntryKind::Component);
    // The product version (VERSION) as 0xMMMMmmbb.
    EXPECT_EQ(unit->version(),
              static_cast<UInt32>(FENMOOR_VERSION_MAJOR << 16 | FENMOOR_VERSION_MINOR << 8 |
                                  FENMOOR_VERSION_PATCH));
    for (SInt16 selector : std::initializer_list<SInt16>{
             kComponentOpenSelect, kComponentCloseSelect, kComponentVersionSelect,
             kAudioUnitRenderSelect, kAudioUnitResetSelect, kAudioUnitGetParameterSelect})
        EXPECT_EQ(unit->canDo(selector), 1) << selector;
    // Unsupported selectors of either sign must answer 0, not an error code.
    for (SInt16 selector : {SInt16(0x13), SInt16(0x14), SInt16(-5), SInt16(8)})
        EXPECT_EQ(unit->canDo(selector), 0) << selector;
}

// Runs every TEST_P above once per entry, so both ways of opening the unit must give identical
// answers.
INSTANTIATE_TEST_SUITE_P(Entries, ParameterTest,
                         ::testing::Values(EntryKind::Factory, EntryKind::Component), entryName);

}  // namespace
}  // namespace fenmoor::autest
