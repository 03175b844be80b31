// The control table's step mapping agrees with the block setup and with the VST display's
// double-precision step, for every step and at the edges of the range.
#include <gtest/gtest.h>

#include <cmath>

#include "block_settings.h"
#include "controls.h"

namespace fenmoor {
namespace {

// The step the block setup actually runs with, read back from its settings.
int32_t settingsStep(int index, float value)
{
    float values[controlCount];
    for (int i = 0; i < controlCount; ++i) values[i] = controlSpecs[i].vstDefault;
    values[index] = value;
    const BlockSettings s =
        vstBlockSettings(values, 48000.0f, CycleStepPrecision::Single, VstEntryPrecision::Single);
    switch (index) {
    case kDamping: return static_cast<int32_t>(s.dampingValue);
    case kUnSolid: return controlSpecs[kUnSolid].steps - s.unsolidStep;
    case kUnReflc: return controlSpecs[kUnReflc].steps - s.unreflcStep;
    default: return s.bypassEarly ? 0 : -1;  // Predlay: checked through the bypass only
    }
}

TEST(Controls, EveryStepMapsToOneStoredValueThatTakesIt)
{
    for (int index : {kDamping, kUnSolid, kUnReflc, kPredelay}) {
        const ControlSpec& entry = controlSpecs[index];
        for (int32_t step = 0; step <= entry.steps; ++step) {
            const float v = vstValueForStep(index, step);
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 1.0f);
            ASSERT_EQ(vstStep(index, v), step) << entry.name << " " << step;
            // The display multiplies in double; the middle of a step shows the same step.
            ASSERT_EQ(static_cast<int32_t>(static_cast<double>(v) * entry.vstScale), step)
                << entry.name << " " << step;
            if (index != kPredelay) {
                ASSERT_EQ(settingsStep(index, v), step) << entry.name;
            }
            ASSERT_EQ(vstValueForStep(index, step), v) << "the same value every time";
        }
        EXPECT_EQ(vstValueForStep(index, entry.steps + 5), vstValueForStep(index, entry.steps));
        EXPECT_EQ(vstValueForStep(index, -1), vstValueForStep(index, 0));
    }
    EXPECT_EQ(settingsStep(kPredelay, vstValueForStep(kPredelay, 0)), 0);
}

TEST(Controls, StepOfStoredValuesAsTheBlockSetupTakesThem)
{
    struct Case {
        int index;
        float value;
        int32_t step;
    };
    const Case cases[] = {
        {kDamping, 0.65f, 6},    {kDamping, 0.1001f, 0},  {kDamping, 0.1001002f, 1},
        {kDamping, 1.0f, 9},     {kDamping, 7.0f, 9},     {kDamping, -1.0f, 0},
        {kDamping, NAN, 6},      {kUnSolid, 1.0f, 4},     {kUnSolid, 0.75f, 3},
        {kUnReflc, 0.0f, 0},     {kPredelay, 0.54f, 538}, {kPredelay, 1.0f, 998},
        {kPredelay, 0.0005f, 0}, {kPredelay, 2.0f, 998},  {kDryWet, 0.5f, 0},
        {kDistance, 1.0f, 0},    {-1, 0.5f, 0},           {controlCount, 0.5f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vstStep(c.index, c.value), c.step) << c.index << " " << c.value;
        if (c.index >= kDamping && c.index <= kUnReflc) {
            EXPECT_EQ(settingsStep(c.index, c.value), c.step) << c.index << " " << c.value;
        }
    }
}

TEST(Controls, ContinuousControlsHaveNoSteps)
{
    for (int index : {kDryWet, kDistance}) EXPECT_EQ(vstValueForStep(index, 3), 0.0f);
    EXPECT_EQ(vstValueForStep(-1, 3), 0.0f);
}

}  // namespace
}  // namespace fenmoor
