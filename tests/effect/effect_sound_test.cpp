// What a user hears from the effect object: the tail bound against the measured decay, and the
// factory presets' characters.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "impulse_response.h"
#include "presets.h"

namespace fenmoor {
namespace {

TEST(EffectSound, TailBoundCoversTheMeasuredTail)
{
    struct Case {
        float damping, unsolid, rate;
    };
    // Short and long tails, the UnSolid filter on and off, one cycle per frame and two.
    const Case cases[] = {{0.95f, 0.75f, 48000.0f},
                          {0.35f, 0.75f, 44100.0f},
                          {0.15f, 0.0f, 96000.0f},
                          {0.15f, 1.0f, 48000.0f},
                          {0.65f, 1.0f, 192000.0f}};
    for (const Case& c : cases) {
        float values[controlCount];
        testing::defaultValues(values);
        values[kDamping] = c.damping;
        values[kUnSolid] = c.unsolid;
        StereoEffect effect;
        effect.setSampleRate(c.rate);
        for (int i = 0; i < controlCount; ++i) effect.setValue(i, values[i]);
        const double bound = effect.tailSeconds();
        ASSERT_LT(bound, maxTailSeconds);
        const testing::ImpulseResponse r = testing::impulseResponse(values, c.rate, bound * 1.25);
        // After the bound the wet signal of a full-scale impulse stays below -100 dB ...
        EXPECT_LT(testing::peakAfter(r, bound), 1.0e-5f) << c.damping << " " << c.rate;
        // ... and is not many times where the level first stays below it (the filters lose
        // more than the bound counts on, most with every lane filtered at long decays).
        EXPECT_GT(testing::peakAfter(r, bound / 6.0), 1.0e-5f) << c.damping << " " << c.rate;
    }
}

TEST(EffectSound, TailBoundIsTheMaximumWhileTheLoopHolds)
{
    StereoEffect effect;
    effect.setSampleRate(48000.0f);
    effect.setValue(kDamping, 0.05f);  // step 0: the loop does not decay
    EXPECT_EQ(effect.tailSeconds(), maxTailSeconds);
    effect.setValue(kDamping, 0.65f);
    effect.setSampleRate(0.0f);
    EXPECT_EQ(effect.tailSeconds(), maxTailSeconds);
}

const FactoryPreset& preset(const char* name)
{
    for (const FactoryPreset& p : factoryPresets)
        if (std::string(p.name) == name) return p;
    ADD_FAILURE() << "no preset " << name;
    return factoryPresets[0];
}

TEST(EffectSound, PresetsAreStoredValuesWithDistinctNames)
{
    EXPECT_STREQ(factoryPresets[0].name, "Default");
    for (int i = 0; i < controlCount; ++i)
        EXPECT_EQ(factoryPresets[0].values[i], controlSpecs[i].vstDefault) << i;
    std::set<std::string> names;
    for (const FactoryPreset& p : factoryPresets) {
        EXPECT_TRUE(names.insert(p.name).second) << p.name;
        for (float v : p.values) {
            EXPECT_GE(v, 0.0f) << p.name;
            EXPECT_LE(v, 1.0f) << p.name;
        }
    }
    EXPECT_EQ(static_cast<int>(names.size()), factoryPresetCount);
}

TEST(EffectSound, PresetsHaveTheirCharacters)
{
    auto measure = [](const char* name, double seconds) {
        return testing::impulseResponse(preset(name).values, 48000.0f, seconds);
    };
    const double room = testing::decaySeconds(measure("Small Room", 3.0));
    const double standard = testing::decaySeconds(measure("Default", 5.0));
    const double hall = testing::decaySeconds(measure("Concert Hall", 10.0));
    const double darkLong = testing::decaySeconds(measure("Dark Long", 40.0));
    EXPECT_LT(room, 1.0);
    EXPECT_LT(room, standard);
    EXPECT_LT(standard, hall);
    EXPECT_GT(hall, 2.0);
    EXPECT_GT(darkLong, 2.0 * hall);

    // Distant starts latest; Small Room and Bright Plate early.
    const double distantOnset = testing::onsetSeconds(measure("Distant", 0.5));
    EXPECT_GT(distantOnset, 0.12);
    EXPECT_LT(testing::onsetSeconds(measure("Small Room", 0.5)), 0.02);
    EXPECT_LT(testing::onsetSeconds(measure("Bright Plate", 0.5)), 0.02);
}

}  // namespace
}  // namespace fenmoor
