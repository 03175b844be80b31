// Block setup: lengths from Predlay, cycle steps, steps of the indexed controls, distance,
// and the clamping of values outside the published ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "block_settings.h"
#include "controls.h"
#include "engine_state.h"
#include "prime_table.h"

namespace fenmoor {
namespace {

// Checks how six control values and a sample rate become the settings for one block. The
// derivation has two entrances, one for normalised VST values from 0 to 1 and one for AU values in
// native units, and the helpers vst and au change a single control from its default so that a
// failure points at that control. Early tests pin exact results; later ones compare against a
// reference instead: the settings of the clamped value, the memory bounds, or a fresh derivation
// next to the cached one.
float vstDefaults[6] = {0.65f, 0.75f, 0.75f, 0.54f, 0.5f, 0.0f};
// These match the VST defaults in native units, 0.65 being Damping step 6 and 0.75 being step 3,
// except for Predlay: index 3 here, index 538 there.
float auDefaults[6] = {6.0f, 3.0f, 3.0f, 3.0f, 0.5f, 0.0f};

// Works on a copy, so the shared defaults stay intact between calls. The index must be 0 to 5; it
// is not checked. At 48000 Hz the cycle step is 1.
BlockSettings vst(int index, float value)
{
    float c[6];
    std::copy(vstDefaults, vstDefaults + 6, c);
    c[index] = value;
    return vstBlockSettings(c, 48000.0f, CycleStepPrecision::Single, VstEntryPrecision::Single);
}

BlockSettings au(int index, float value)
{
    float c[6];
    std::copy(auDefaults, auDefaults + 6, c);
    c[index] = value;
    return auBlockSettings(c, 48000.0);
}

// One Predlay value in native units and the lengths expected from it; p may lie between whole
// table indices.
struct LengthRow {
    float p;
    int32_t predelay, d1, d2, d3;
    bool bypass;
};

TEST(BlockSettings, PrimeTableHoldsTheOddPrimes)
{
    // The table leaves out 2, so index i holds the prime numbered i + 2: index 998 is the 1000th
    // prime, 7919.
    EXPECT_EQ(prime[0], 3);
    EXPECT_EQ(prime[1], 5);
    EXPECT_EQ(prime[538], 3907);
    EXPECT_EQ(prime[998], 7919);
}

TEST(BlockSettings, PredelayLengthsInNativeUnits)
{
    // Below index 81 the diffusers grow from first to third, above it they shrink, and at 81 all
    // four lengths meet at 431. The predelay is the prime at the truncated index, so 0.5 still
    // gives 3 while the diffusers have already moved on from 3.
    const LengthRow rows[] = {
        {0.0f, 3, 3, 3, 3, true},
        {0.5f, 3, 19, 89, 197, true},
        {1.0f, 5, 31, 109, 223, false},
        {3.0f, 11, 59, 157, 257, false},
        {81.0f, 431, 431, 431, 431, false},
        {538.0f, 3907, 1297, 743, 571, false},
        {998.0f, 7919, 1873, 887, 617, false},
    };
    for (const LengthRow& r : rows) {
        SCOPED_TRACE(r.p);
        const BlockSettings s = au(kPredelay, r.p);
        EXPECT_EQ(s.predelayLength, r.predelay);
        EXPECT_EQ(s.diffuserLength1, r.d1);
        EXPECT_EQ(s.diffuserLength2, r.d2);
        EXPECT_EQ(s.diffuserLength3, r.d3);
        // The bypass covers everything below index 1 and ends exactly there: 0.5 is bypassed, 1.0
        // is not.
        EXPECT_EQ(s.bypassEarly, r.bypass);
    }
}

TEST(BlockSettings, PredelayLengthsFromNormalisedValues)
{
    BlockSettings s = vst(kPredelay, 0.54f);  // the VST default: index 538
    // 0.54 x 998 is 538.92, which truncates to index 538.
    EXPECT_EQ(s.predelayLength, 3907);
    EXPECT_FALSE(s.bypassEarly);
    s = vst(kPredelay, 0.0f);
    EXPECT_EQ(s.diffuserLength1, 3);
    EXPECT_TRUE(s.bypassEarly);
    // Below one step: bypassed and predelay 3, but the diffusers follow the untruncated value.
    s = vst(kPredelay, 0.0005f);
    EXPECT_TRUE(s.bypassEarly);
    EXPECT_EQ(s.predelayLength, 3);
    // 0.0005 x 998 is about 0.5, so these are the diffuser lengths of the 0.5 row in the native
    // test.
    EXPECT_EQ(s.diffuserLength1, 19);
    EXPECT_EQ(s.diffuserLength2, 89);
    EXPECT_EQ(s.diffuserLength3, 197);
    s = vst(kPredelay, 1.0f);
    EXPECT_EQ(s.predelayLength, 7919);
    EXPECT_EQ(s.diffuserLength3, 617);
}

TEST(BlockSettings, CycleStepByEachRule)
{
    // The step is 48000 divided by the rate, so 64000 Hz gives 0.75, and rates below 48000 Hz give
    // more than one cycle per frame.
    const struct {
        float rate;
        float step;
    } rows[] = {{48000.0f, 1.0f},       {96000.0f, 0.5f},       {192000.0f, 0.25f},
                {44100.0f, 1.0884354f}, {88200.0f, 0.5442177f}, {22050.0f, 2.1768709f},
                {64000.0f, 0.75f},      {384000.0f, 0.125f}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.rate);
        // Exact equality is intended: each rule must land on the same single-precision value, not
        // merely near it.
        EXPECT_EQ(cycleStepSingle(r.rate), r.step);
        EXPECT_EQ(cycleStepDouble(r.rate), r.step);
        EXPECT_EQ(cycleStepAu(r.rate), r.step);
    }
    // The three rules agree at the common rates.
    for (float rate : {8000.0f, 11025.0f, 16000.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f,
                       88200.0f, 96000.0f, 176400.0f, 192000.0f, 352800.0f, 384000.0f}) {
        EXPECT_EQ(cycleStepSingle(rate), cycleStepDouble(rate)) << rate;
        EXPECT_EQ(cycleStepSingle(rate), cycleStepAu(rate)) << rate;
    }
}

TEST(BlockSettings, IndexedControlSteps)
{
    EXPECT_EQ(vst(kDamping, 0.65f).dampingValue, 6.0f);
    // The first boundary lies just above 0.1. Scaling by a full 10 would already put 0.1 in step 1
    // and would send 1.0 to a step 10 that does not exist.
    EXPECT_EQ(vst(kDamping, 0.1f).dampingValue, 0.0f);
    EXPECT_EQ(vst(kDamping, 0.1001001f).dampingValue, 1.0f);
    EXPECT_EQ(vst(kDamping, 1.0f).dampingValue, 9.0f);
    EXPECT_EQ(vst(kDamping, 0.0f).feedbackGain, 0.0625f);
    // Step 6 gives 0.0625 - 0.003125 x 6 = 0.04375.
    EXPECT_EQ(vst(kDamping, 0.65f).feedbackGain, 0.04375f);
    // 0.0625 - 0.003125 x 9 in single precision: one unit in the last place below 0.034375.
    EXPECT_EQ(vst(kDamping, 1.0f).feedbackGain, 0x1.199998p-5f);
    // Native values keep their fraction: 0.0625 - 0.003125 x 2.5 = 0.0546875. The VST form
    // truncates to a whole step first.
    EXPECT_EQ(au(kDamping, 2.5f).feedbackGain, 0.0546875f);
    EXPECT_EQ(au(kDamping, 2.5f).dampingValue, 2.5f);

    // UnSolid and UnReflc count downwards: the highest control value gives step 0 and the lowest
    // gives step 4, so 0.75, the third step up, gives 4 - 3 = 1.
    EXPECT_EQ(vst(kUnSolid, 1.0f).unsolidStep, 0);
    EXPECT_EQ(vst(kUnSolid, 0.0f).unsolidStep, 4);
    EXPECT_EQ(vst(kUnSolid, 0.75f).unsolidStep, 1);
    EXPECT_EQ(vst(kUnReflc, 1.0f).unreflcStep, 0);
    EXPECT_EQ(au(kUnSolid, 4.0f).unsolidStep, 0);
    EXPECT_EQ(au(kUnReflc, 0.0f).unreflcStep, 4);
    EXPECT_EQ(au(kUnReflc, 3.0f).unreflcStep, 1);
}

TEST(BlockSettings, DistanceStages)
{
    BlockSettings s = vst(kDistance, 0.0f);
    EXPECT_EQ(s.distanceCount, 0);
    EXPECT_EQ(s.distanceFrac, 0.0f);
    s = vst(kDistance, 1.0f);
    // The top of the range must stay inside stage 52 with a fraction just short of 1, not roll
    // over to a count of 53 with fraction 0.
    EXPECT_EQ(s.distanceCount, 52);
    EXPECT_GT(s.distanceFrac, 0.998f);
    EXPECT_LT(s.distanceFrac, 1.0f);
    // Distance runs from 0 to 1 in both forms, so the results must be identical.
    EXPECT_EQ(au(kDistance, 1.0f).distanceFrac, s.distanceFrac);
}

// Values outside the ranges never index outside a table: they are clamped, NaN takes the
// default, and the result equals that of the clamped value.
TEST(BlockSettings, OutOfRangeControlsAreClamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each row pairs a bad value with the legal one it must act as, once per form. NaN maps to
    // that form's own default, hence 0.54 against 3 for Predlay. Clamping has to come before any
    // conversion to an integer, since converting NaN or an infinity is undefined in C++.
    const struct {
        int index;
        float vstGiven, vstEquivalent, auGiven, auEquivalent;
    } rows[] = {
        {kPredelay, 1.5f, 1.0f, 1500.0f, 998.0f}, {kPredelay, -0.5f, 0.0f, -0.5f, 0.0f},
        {kPredelay, inf, 1.0f, inf, 998.0f},      {kPredelay, -inf, 0.0f, -inf, 0.0f},
        {kPredelay, nan, 0.54f, nan, 3.0f},       {kDamping, 7.0f, 1.0f, 70.0f, 9.0f},
        {kDamping, nan, 0.65f, nan, 6.0f},        {kUnSolid, -3.0f, 0.0f, -3.0f, 0.0f},
        {kUnReflc, 12.0f, 1.0f, 12.0f, 4.0f},     {kDryWet, nan, 0.5f, nan, 0.5f},
        {kDistance, 40.0f, 1.0f, 40.0f, 1.0f},    {kDistance, -1.0f, 0.0f, -1.0f, 0.0f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << "control " << r.index << " value " << r.vstGiven);
        const BlockSettings vGiven = vst(r.index, r.vstGiven),
                            vSafe = vst(r.index, r.vstEquivalent);
        EXPECT_EQ(vGiven.predelayLength, vSafe.predelayLength);
        EXPECT_EQ(vGiven.diffuserLength1, vSafe.diffuserLength1);
        EXPECT_EQ(vGiven.feedbackGain, vSafe.feedbackGain);
        EXPECT_EQ(vGiven.unsolidStep, vSafe.unsolidStep);
        EXPECT_EQ(vGiven.unreflcStep, vSafe.unreflcStep);
        // A NaN that slipped through would fail here, as it compares unequal to everything.
        EXPECT_EQ(vGiven.wetAmount, vSafe.wetAmount);
        EXPECT_EQ(vGiven.distanceCount, vSafe.distanceCount);
        const BlockSettings aGiven = au(r.index, r.auGiven), aSafe = au(r.index, r.auEquivalent);
        EXPECT_EQ(aGiven.predelayLength, aSafe.predelayLength);
        EXPECT_EQ(aGiven.diffuserLength3, aSafe.diffuserLength3);
        EXPECT_EQ(aGiven.feedbackGain, aSafe.feedbackGain);
        EXPECT_EQ(aGiven.unsolidStep, aSafe.unsolidStep);
        EXPECT_EQ(aGiven.wetAmount, aSafe.wetAmount);
        EXPECT_EQ(aGiven.distanceCount, aSafe.distanceCount);
    }
}

TEST(BlockSettings, UnusableSampleRatesRunEveryFrame)
{
    for (float rate : {0.0f, -48000.0f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity()}) {
        // Dividing by these rates would give an infinite, negative or NaN step, or a step of 0 for
        // the infinite rate, which would not advance the cycle at all.
        EXPECT_EQ(cycleStepSingle(rate), 1.0f);
        EXPECT_EQ(cycleStepAu(rate), 1.0f);
    }
}

// The early memories are sized for the longest bounds: every Predlay, in either form and
// between whole values, selects bounds within them, and the top one reaches them.
TEST(BlockSettings, EarlyBoundsStayWithinTheEarlyMemories)
{
    auto within = [](const BlockSettings& s) {
        // The order must match longestEarlyBounds: three diffusers, then the predelay.
        const int32_t lengths[4] = {s.diffuserLength1, s.diffuserLength2, s.diffuserLength3,
                                    s.predelayLength};
        for (int k = 0; k < 4; ++k)
            if (lengths[k] > longestEarlyBounds[k]) return false;
        return true;
    };
    // Quarter steps, because the diffuser lengths also change between whole indices. The last i,
    // 3992, gives exactly 998 natively and 1.0 normalised.
    for (int i = 0; i <= 4 * 998; ++i) {
        ASSERT_TRUE(within(au(kPredelay, i / 4.0f))) << i;
        ASSERT_TRUE(within(vst(kPredelay, i / (4.0f * 998.0f)))) << i;
    }
    const BlockSettings top = vst(kPredelay, 1.0f);
    // Equality keeps the bounds tight; the sweep alone would also accept memories that are far too
    // large.
    EXPECT_EQ(top.diffuserLength1, longestEarlyBounds[0]);
    EXPECT_EQ(top.diffuserLength2, longestEarlyBounds[1]);
    EXPECT_EQ(top.diffuserLength3, longestEarlyBounds[2]);
    EXPECT_EQ(top.predelayLength, longestEarlyBounds[3]);
}

// The cache gives what a fresh derivation gives through a sequence where each step changes one
// input (a value, a NaN repeated, the rate, either precision) or none.
TEST(BlockSettings, CacheFollowsEveryInput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Step {
        int index;  // control changed, or -1
        float value;
        float rate;
        CycleStepPrecision cycle;
        VstEntryPrecision entry;
    };
    using C = CycleStepPrecision;
    using E = VstEntryPrecision;
    // Changes accumulate, so the NaN in Dry/Wet stays for all later steps. Repeating it matters
    // because NaN differs from itself under ordinary comparison. The last two steps place Predlay
    // right at the border between index 0 and 1, where the entry precision can decide the outcome.
    const Step steps[] = {
        {-1, 0, 48000.0f, C::Single, E::Single},
        {-1, 0, 48000.0f, C::Single, E::Single},
        {kDamping, 0.0f, 48000.0f, C::Single, E::Single},
        {kDryWet, nan, 48000.0f, C::Single, E::Single},
        {kDryWet, nan, 48000.0f, C::Single, E::Single},
        {kDistance, 1.0f, 48000.0f, C::Single, E::Single},
        {-1, 0, 96000.0f, C::Single, E::Single},
        {-1, 0, 96000.0f, C::Double, E::Single},
        {kPredelay, 1.0f / 998.0f, 96000.0f, C::Double, E::Single},
        {kPredelay, 1.0f / 998.0f, 96000.0f, C::Double, E::Double},
    };
    float c[6];
    std::copy(vstDefaults, vstDefaults + 6, c);
    // One cache serves the whole sequence; a new one per step could not show a stale result.
    VstSettingsCache cache;
    for (const Step& step : steps) {
        if (step.index >= 0) c[step.index] = step.value;
        const BlockSettings want = vstBlockSettings(c, step.rate, step.cycle, step.entry);
        const BlockSettings& got = cache.settings(c, step.rate, step.cycle, step.entry);
        // A field added to BlockSettings has to be listed here too, or a stale cached value of it
        // would go unnoticed.
        const auto fields = [](const BlockSettings& b) {
            return std::make_tuple(b.cycleStep, b.predelayLength, b.diffuserLength1,
                                   b.diffuserLength2, b.diffuserLength3, b.bypassEarly,
                                   b.dampingValue, b.feedbackGain, b.unsolidStep, b.unreflcStep,
                                   b.wetAmount, b.distanceCount, b.distanceFrac);
        };
        EXPECT_EQ(fields(got), fields(want)) << step.index << " " << step.rate;
    }
}

// A cache that never derived holds no settings: its first call derives even when the stored
// values and the rate are all zero bits, the very bits of its empty record.
TEST(BlockSettings, CacheDerivesOnItsFirstCallWhateverTheValues)
{
    const float zeros[6] = {};
    VstSettingsCache cache;
    // Zero inputs do not give zero settings: Damping 0 yields a feedback gain of 0.0625 and rate 0
    // a cycle step of 1, so returning an empty record would fail below.
    const BlockSettings want =
        vstBlockSettings(zeros, 0.0f, CycleStepPrecision::Single, VstEntryPrecision::Single);
    const BlockSettings& got =
        cache.settings(zeros, 0.0f, CycleStepPrecision::Single, VstEntryPrecision::Single);
    EXPECT_EQ(got.wetAmount, want.wetAmount);
    EXPECT_EQ(got.feedbackGain, want.feedbackGain);
    EXPECT_EQ(got.cycleStep, want.cycleStep);
}

}  // namespace
}  // namespace fenmoor
