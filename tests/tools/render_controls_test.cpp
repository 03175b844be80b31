// Controls in their own units: each step becomes a stored VST value that the engine's block
// setup truncates to exactly that step, in both VST entry points; unnamed controls keep the
// chosen form's defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "block_settings.h"
#include "controls.h"
#include "controls_cli.h"
#include "prime_table.h"

namespace fenmoor::render {
namespace {

BlockSettings settingsWith(int index, float value, VstEntryPrecision entry)
{
    float values[6] = {0.65f, 0.75f, 0.75f, 0.54f, 0.5f, 0.0f};
    values[index] = value;
    return vstBlockSettings(values, 44100.0f, nativeCycleStepPrecision, entry);
}

TEST(RenderControls, EveryStepSelectsItself)
{
    constexpr auto primes = detail::makePrimes();
    for (VstEntryPrecision entry : {VstEntryPrecision::Single, VstEntryPrecision::Double}) {
        for (int step = 0; step <= 9; ++step)
            EXPECT_EQ(settingsWith(kDamping, vstValueForStep(kDamping, step), entry).dampingValue,
                      static_cast<float>(step));
        for (int step = 0; step <= 4; ++step) {
            // The step users see is trunc(v * 4.99); the engine's lane step counts down from 4.
            EXPECT_EQ(settingsWith(kUnSolid, vstValueForStep(kUnSolid, step), entry).unsolidStep,
                      4 - step);
            EXPECT_EQ(settingsWith(kUnReflc, vstValueForStep(kUnReflc, step), entry).unreflcStep,
                      4 - step);
        }
        for (int step = 0; step <= 998; ++step) {
            const BlockSettings settings =
                settingsWith(kPredelay, vstValueForStep(kPredelay, step), entry);
            ASSERT_EQ(settings.predelayLength, primes[step]) << step;
            ASSERT_EQ(settings.bypassEarly, step == 0) << step;
        }
    }
}

TEST(RenderControls, StoredValueLiesInsideTheStep)
{
    // Away from both edges: one float step either way still selects the same step.
    for (int step = 1; step <= 997; ++step) {
        const float value = vstValueForStep(kPredelay, step);
        EXPECT_EQ(static_cast<int>(std::nextafter(value, 0.0f) * 998.0f), step);
        EXPECT_EQ(static_cast<int>(std::nextafter(value, 1.0f) * 998.0f), step);
    }
    EXPECT_FLOAT_EQ(vstValueForStep(kDamping, 6), 6.5f / 9.99f);
    // Steps beyond the range take the nearest step.
    EXPECT_EQ(vstValueForStep(kDamping, 12), vstValueForStep(kDamping, 9));
    EXPECT_EQ(vstValueForStep(kPredelay, -3), vstValueForStep(kPredelay, 0));
}

TEST(RenderControls, UnnamedControlsKeepTheFormsDefaults)
{
    const char* args[] = {"fenmoor-render", "--mix", "0.25", "in.wav", "out.wav"};
    const Options options = parseOptions(5, args);
    float vst[6], au[6];
    resolveControls(options, PluginForm::Vst, vst);
    resolveControls(options, PluginForm::Au, au);
    for (int i = 0; i < controlCount; ++i) {
        EXPECT_EQ(vst[i], i == kDryWet ? 0.25f : controlSpecs[i].vstDefault) << i;
        EXPECT_EQ(au[i], i == kDryWet ? 0.25f : controlSpecs[i].auDefault) << i;
    }
}

TEST(RenderControls, ValuesAreTakenBitForBit)
{
    const char* args[] = {"fenmoor-render", "--vst-values", "0x1.fffffep-1,1e-45,-0,2.5,0.1,7",
                          "in.wav", "out.wav"};
    const Options options = parseOptions(5, args);
    float values[6];
    resolveControls(options, PluginForm::Vst, values);
    const float expected[6] = {0x1.fffffep-1f, 1e-45f, -0.0f, 2.5f, 0.1f, 7.0f};
    for (int i = 0; i < controlCount; ++i)
        EXPECT_EQ(std::memcmp(&values[i], &expected[i], sizeof(float)), 0) << i;
    EXPECT_THROW(resolveControls(options, PluginForm::Au, values), UsageError);
}

}  // namespace
}  // namespace fenmoor::render
