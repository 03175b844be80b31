// The LV2 plug-in through its library: sample rates, missing ports, the port mapping, the state,
// reactivation and the heap while running.
#include <cmath>
#include <limits>

#include <lv2/atom/atom.h>

#include "dry_latency.h"
#include "heap_counter.h"
#include "lv2_fixture.h"
#include "non_finite.h"
#include "stereo_effect.h"

namespace fenmoor::lv2test {
namespace {

constexpr uint32_t blockFrames = 512;

void impulse(Rig& rig)
{
    std::fill(rig.inLeft.begin(), rig.inLeft.end(), 0.0f);
    std::fill(rig.inRight.begin(), rig.inRight.end(), 0.0f);
    rig.inLeft[0] = 1.0f;
    rig.inRight[1] = 0.5f;
}

void silence(Rig& rig)
{
    std::fill(rig.inLeft.begin(), rig.inLeft.end(), 0.0f);
    std::fill(rig.inRight.begin(), rig.inRight.end(), 0.0f);
}

// The stereo effect itself, seeded like a Rig, with these stored values, on the rig's present
// input in the first block and silence after it.
std::vector<float> effectOutput(const float stored[controlCount], const Rig& input, uint32_t frames,
                                int blocks)
{
    std::srand(1);
    StereoEffect effect;
    effect.setSampleRate(48000.0f);
    for (int i = 0; i < controlCount; ++i) effect.setValue(i, stored[i]);
    std::vector<float> left(input.inLeft.begin(), input.inLeft.begin() + frames);
    std::vector<float> right(input.inRight.begin(), input.inRight.begin() + frames);
    std::vector<float> all;
    for (int b = 0; b < blocks; ++b) {
        std::vector<float> l = b == 0 ? left : std::vector<float>(frames);
        std::vector<float> r = b == 0 ? right : std::vector<float>(frames);
        const float* in[2] = {l.data(), r.data()};
        float* out[2] = {l.data(), r.data()};
        effect.process(in, out, frames);
        all.insert(all.end(), l.begin(), l.end());
        all.insert(all.end(), r.begin(), r.end());
    }
    return all;
}

// The rig's output for its present input in the first block and silence after it.
std::vector<float> rigOutput(Rig& rig, uint32_t frames, int blocks)
{
    std::vector<float> all;
    for (int b = 0; b < blocks; ++b) {
        if (b == 1) silence(rig);
        rig.run(frames);
        all.insert(all.end(), rig.outLeft.begin(), rig.outLeft.begin() + frames);
        all.insert(all.end(), rig.outRight.begin(), rig.outRight.begin() + frames);
    }
    return all;
}

TEST(Lv2Plugin, OneDescriptorUnderThePluginUri)
{
    EXPECT_STREQ(bundleLibrary().at(0)->URI, lv2::pluginUri);
    EXPECT_EQ(bundleLibrary().at(1), nullptr);
}

TEST(Lv2Plugin, RefusesRatesTheEngineCannotUse)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double rate : {0.0, -44100.0, 0.5, nan, inf, 1.0e12})
        EXPECT_EQ(lv2host::Instance::create(descriptor(), rate, FENMOOR_LV2_BUNDLE), nullptr)
            << rate;
    for (double rate : {8000.0, 44100.0, 192000.0, 384000.0})
        EXPECT_NE(lv2host::Instance::create(descriptor(), rate, FENMOOR_LV2_BUNDLE), nullptr)
            << rate;
}

TEST(Lv2Plugin, MissingPortsGiveSilenceNeverACrash)
{
    {  // nothing connected at all
        std::srand(1);
        auto bare = lv2host::Instance::create(descriptor(), 48000.0, FENMOOR_LV2_BUNDLE);
        ASSERT_TRUE(bare);
        bare->activate();
        bare->run(blockFrames);
    }
    for (uint32_t missing : {lv2::kInLeft, lv2::kInRight}) {
        Rig rig;
        impulse(rig);
        std::fill(rig.outLeft.begin(), rig.outLeft.end(), 7.0f);
        std::fill(rig.outRight.begin(), rig.outRight.end(), 7.0f);
        rig.instance->connect(missing, nullptr);
        rig.run(blockFrames);
        for (uint32_t f = 0; f < blockFrames; ++f) {
            ASSERT_EQ(rig.outLeft[f], 0.0f) << "port " << missing << " frame " << f;
            ASSERT_EQ(rig.outRight[f], 0.0f) << "port " << missing << " frame " << f;
        }
    }
    Rig rig;  // one output missing: the other stays silent, nothing is written through null
    impulse(rig);
    rig.instance->connect(lv2::kOutRight, nullptr);
    rig.run(blockFrames);
    for (uint32_t f = 0; f < blockFrames; ++f) ASSERT_EQ(rig.outLeft[f], 0.0f) << f;
    // An unconnected control port keeps the value the control had.
    Rig controlless;
    for (int i = 0; i < controlCount; ++i)
        controlless.instance->connect(lv2::kFirstControl + i, nullptr);
    impulse(controlless);
    controlless.run(blockFrames);
    Rig defaults;
    impulse(defaults);
    defaults.run(blockFrames);
    EXPECT_EQ(controlless.outLeft, defaults.outLeft);
}

// Port value -> stored value, through the plug-in (its saved state shows the stored value),
// from the defaults.
struct MappingCase {
    int control;
    float port;
    float stored;
};

TEST(Lv2Plugin, PortValuesSetTheseStoredValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const MappingCase cases[] = {
        {kDamping, 6.0f, 0.65f},  // the default's own step: the default stays
        {kDamping, 5.0f, vstValueForStep(kDamping, 5)},
        {kDamping, 2.6f, vstValueForStep(kDamping, 3)},  // nearest step
        {kDamping, 2.4f, vstValueForStep(kDamping, 2)},
        {kDamping, 40.0f, vstValueForStep(kDamping, 9)},  // clamped into the range
        {kDamping, nan, controlSpecs[kDamping].vstDefault},
        {kUnSolid, 0.0f, vstValueForStep(kUnSolid, 0)},
        {kUnReflc, -3.0f, vstValueForStep(kUnReflc, 0)},
        {kUnReflc, 4.0f, vstValueForStep(kUnReflc, 4)},
        {kPredelay, 0.54f, 0.54f},  // the stored value itself, any bits
        {kPredelay, 0.53957915f, 0.53957915f},
        {kPredelay, std::nextafter(0.54f, 1.0f), std::nextafter(0.54f, 1.0f)},
        {kPredelay, 1.5f, 1.0f},
        {kPredelay, nan, controlSpecs[kPredelay].vstDefault},
        {kDryWet, 0.3f, 0.3f},
        {kDistance, 1.0e-30f, 1.0e-30f},
        {kDistance, -0.0f, -0.0f},
    };
    for (const MappingCase& c : cases) {
        Rig rig;
        rig.controls[c.control] = c.port;
        rig.run(1);
        std::vector<lv2host::StateProperty> state;
        ASSERT_EQ(rig.instance->save(state), LV2_STATE_SUCCESS);
        ASSERT_EQ(state.size(), 1u);
        ASSERT_EQ(state[0].value.size(), StereoEffect::stateBytes);
        float stored;
        std::memcpy(&stored, state[0].value.data() + 4 * c.control, sizeof stored);
        EXPECT_EQ(bitsOf(stored), bitsOf(c.stored))
            << controlSpecs[c.control].name << " port " << c.port << " stored " << stored;
    }
}

std::vector<lv2host::StateProperty> stateOf(Rig& rig, const float stored[controlCount])
{
    std::vector<lv2host::StateProperty> state(1);
    state[0].key = rig.instance->urids().map(lv2::stateValuesUri);
    state[0].type = rig.instance->urids().map(LV2_ATOM__Chunk);
    state[0].flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    state[0].value.resize(StereoEffect::stateBytes);
    std::memcpy(state[0].value.data(), stored, StereoEffect::stateBytes);  // little-endian machine
    return state;
}

std::vector<float> savedValues(Rig& rig)
{
    std::vector<lv2host::StateProperty> saved;
    EXPECT_EQ(rig.instance->save(saved), LV2_STATE_SUCCESS);
    std::vector<float> values(controlCount);
    if (saved.size() == 1 && saved[0].value.size() == StereoEffect::stateBytes)
        std::memcpy(values.data(), saved[0].value.data(), StereoEffect::stateBytes);
    else
        ADD_FAILURE() << "not one 24-byte property";
    return values;
}

TEST(Lv2Plugin, TheStateRestoresTheExactStoredValuesWhileThePortsAgree)
{
    // Values no step port shows exactly (the VST defaults, UnReflc 0.15 of step 0) and a Predlay
    // one bit below the default; the ports show them as a host restoring its session does.
    const float stored[controlCount] = {0.65f, 0.75f, 0.15f, std::nextafter(0.54f, 0.0f),
                                        0.35f, 0.7f};
    Rig rig;
    for (int i = 0; i < controlCount; ++i) rig.controls[i] = portValueFor(i, stored[i]);
    const auto state = stateOf(rig, stored);
    ASSERT_EQ(rig.instance->restore(state), LV2_STATE_SUCCESS);
    impulse(rig);
    // Sound: the restored values, bit for bit, as the effect itself gives them.
    const std::vector<float> expected = effectOutput(stored, rig, blockFrames, 3);
    EXPECT_EQ(rigOutput(rig, blockFrames, 3), expected);
    std::vector<lv2host::StateProperty> saved;
    ASSERT_EQ(rig.instance->save(saved), LV2_STATE_SUCCESS);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].value, state[0].value);
    EXPECT_EQ(saved[0].key, state[0].key);
    EXPECT_EQ(saved[0].type, state[0].type);
    EXPECT_EQ(saved[0].flags, state[0].flags);

    // A moved port replaces its control alone.
    rig.controls[kDryWet] = 0.9f;
    rig.controls[kDamping] = 6.4f;  // still step 6: 0.65 stays
    rig.run(1);
    const std::vector<float> after = savedValues(rig);
    for (int i = 0; i < controlCount; ++i)
        EXPECT_EQ(bitsOf(after[i]), bitsOf(i == kDryWet ? 0.9f : stored[i])) << i;
}

TEST(Lv2Plugin, PortsThatDisagreeWithARestoredStateDecideTheSound)
{
    const float stored[controlCount] = {0.65f, 0.75f, 0.75f, 0.54f, 0.5f, 0.0f};
    Rig rig;  // ports: the defaults but for these two
    rig.controls[kDamping] = 4.0f;
    rig.controls[kPredelay] = 0.3149f;
    ASSERT_EQ(rig.instance->restore(stateOf(rig, stored)), LV2_STATE_SUCCESS);
    rig.run(1);
    const std::vector<float> after = savedValues(rig);
    EXPECT_EQ(bitsOf(after[kDamping]), bitsOf(vstValueForStep(kDamping, 4)));
    EXPECT_EQ(bitsOf(after[kPredelay]), bitsOf(0.3149f));
    EXPECT_EQ(bitsOf(after[kUnSolid]), bitsOf(0.75f));
}

TEST(Lv2Plugin, RestoreRefusesWhatIsNotItsState)
{
    Rig rig;
    const LV2_URID key = rig.instance->urids().map(lv2::stateValuesUri);
    const LV2_URID chunk = rig.instance->urids().map(LV2_ATOM__Chunk);
    std::vector<lv2host::StateProperty> none;
    EXPECT_EQ(rig.instance->restore(none), LV2_STATE_ERR_NO_PROPERTY);
    std::vector<lv2host::StateProperty> shortState{{key, chunk, 0, std::vector<unsigned char>(20)}};
    EXPECT_EQ(rig.instance->restore(shortState), LV2_STATE_ERR_BAD_TYPE);
    std::vector<lv2host::StateProperty> wrongType{
        {key, rig.instance->urids().map(LV2_ATOM__String), 0, std::vector<unsigned char>(24)}};
    EXPECT_EQ(rig.instance->restore(wrongType), LV2_STATE_ERR_BAD_TYPE);

    // A NaN or an infinity anywhere refuses the whole state, also between running blocks: the
    // next save holds the last good values.
    const float good[controlCount] = {0.65f, 0.75f, 0.15f, 0.3f, 0.35f, 0.7f};
    for (int i = 0; i < controlCount; ++i) rig.controls[i] = portValueFor(i, good[i]);
    ASSERT_EQ(rig.instance->restore(stateOf(rig, good)), LV2_STATE_SUCCESS);
    const std::vector<unsigned char> goodBytes = stateOf(rig, good)[0].value;
    for (int i = 0; i < controlCount; ++i)
        for (uint32_t bits : test::nonFiniteBits) {
            auto bad = stateOf(rig, good);
            bad[0].value = test::withBitsAt(bad[0].value, i, bits);
            EXPECT_NE(rig.instance->restore(bad), LV2_STATE_SUCCESS) << i << " " << bits;
            rig.run(16);
        }
    std::vector<lv2host::StateProperty> kept;
    ASSERT_EQ(rig.instance->save(kept), LV2_STATE_SUCCESS);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].value, goodBytes);

    // A host without the URID map gets no state, but a working plug-in.
    std::srand(1);
    auto unmapped = lv2host::Instance::create(descriptor(), 48000.0, FENMOOR_LV2_BUNDLE, false);
    ASSERT_TRUE(unmapped);
    std::vector<lv2host::StateProperty> saved;
    EXPECT_EQ(unmapped->save(saved), LV2_STATE_ERR_NO_FEATURE);
    EXPECT_TRUE(saved.empty());
}

// The latency port shows, from the first run, when the dry signal leaves: one engine cycle.
// Of the impulses at the frames of one cycle, exactly one meets a cycle and is heard.
TEST(Lv2Plugin, TheLatencyPortIsWhenTheDrySignalLeaves)
{
    for (const auto [rate, expected] : test::latencyRates) {
        float latency = 0.0f;
        int heard = 0;
        for (size_t at = 0; at == 0 || at < latency; ++at) {
            Rig rig(rate, 64);
            rig.instance->connect(lv2::kLatency, &latency);
            rig.controls[kDryWet] = 0.0f;
            silence(rig);
            rig.inLeft[at] = rig.inRight[at] = 1.0f;
            rig.run(64);
            ASSERT_GE(latency, 1.0f);
            heard += test::impulseHeardAfter(rig.outLeft, at, static_cast<uint32_t>(latency));
        }
        EXPECT_EQ(heard, 1) << rate;
        EXPECT_EQ(latency, static_cast<float>(expected)) << rate;
    }
}

TEST(Lv2Plugin, ReactivationStartsANewTailFirstActivationKeepsTheSeeds)
{
    Rig rig;
    impulse(rig);
    rig.run(blockFrames);
    rig.instance->deactivate();
    std::srand(1);  // the new tail draws its seeds as a fresh instance does
    rig.instance->activate();
    silence(rig);
    rig.run(blockFrames);
    Rig fresh;  // seeded from 1 at instantiation, not again at its first activation
    silence(fresh);
    fresh.run(blockFrames);
    EXPECT_EQ(rig.outLeft, fresh.outLeft);
    EXPECT_EQ(rig.outRight, fresh.outRight);
}

TEST(Lv2Plugin, NoHeapCallWhileRunning)
{
    if (!testhooks::HeapCounter::available())
        GTEST_SKIP() << "heap calls are not visible in this build";
    Rig rig;
    impulse(rig);
    testhooks::HeapCounter::start();
    for (int block = 0; block < 8; ++block) {
        rig.controls[block % controlCount] = block % 2 ? 0.0f : 1.0f;
        rig.run(blockFrames);
    }
    EXPECT_EQ(testhooks::HeapCounter::stop(), 0);
    testhooks::HeapCounter::start();  // the counter sees the plug-in's heap calls
    Rig another;
    EXPECT_GT(testhooks::HeapCounter::stop(), 0);
}

}  // namespace
}  // namespace fenmoor::lv2test
