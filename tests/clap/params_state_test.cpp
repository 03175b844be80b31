// Parameters as a host sees them, the state as the same 24 bytes as the VST chunk (in both
// directions, through streams that move few bytes at a time), and the tail as it follows
// the controls.
#include <cmath>
#include <limits>
#include <thread>

#include "clap_fixture.h"
#include "controls.h"
#include "dry_latency.h"
#include "non_finite.h"
#include "tail_bound.h"

namespace fenmoor::claptest {
namespace {

// Predlay at values that are not whole prime indices: they must survive every round trip.
const float odd[6] = {0.123f, 0.999f, 0.01f, 0x1.0p-11f, 0.7777f, 0.3333f};

TEST(ClapParams, SixAutomatableParametersStepsForTheStepOnlyControls)
{
    auto clap = newClap();
    ASSERT_TRUE(clap);
    const std::vector<claphost::ParamInfo> params = clap->params();
    ASSERT_EQ(params.size(), 6u);
    // What a user sees: the names, and the highest step of a stepped control (0 for the
    // continuous ones, whose values run 0..1).
    const struct {
        const char* name;
        int steps;
    } shown[] = {{"Damping", 9}, {"UnSolid", 4}, {"UnReflc", 4},
                 {"Predlay", 0}, {"Dry/Wet", 0}, {"Distnce", 0}};
    for (int i = 0; i < controlCount; ++i) {
        const claphost::ParamInfo& p = params[i];
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.id, static_cast<clap_id>(i));
        EXPECT_EQ(p.name, shown[i].name);
        const bool stepped = shown[i].steps > 0;
        EXPECT_EQ(p.flags, CLAP_PARAM_IS_AUTOMATABLE | (stepped ? CLAP_PARAM_IS_STEPPED : 0u));
        EXPECT_EQ(p.minimum, 0.0);
        EXPECT_EQ(p.maximum, stepped ? shown[i].steps : 1.0);
        double value = -1.0;
        ASSERT_TRUE(clap->value(p.id, value));
        EXPECT_EQ(value, p.defaultValue);  // a fresh instance holds its defaults
        EXPECT_FALSE(clap->text(p.id, value).empty());
    }
    const auto* params_ = clap->extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    clap_param_info_t info;
    double v;
    char text[8];
    EXPECT_FALSE(params_->get_info(clap->plugin(), 6, &info));
    EXPECT_FALSE(params_->get_value(clap->plugin(), 6, &v));
    EXPECT_FALSE(params_->value_to_text(clap->plugin(), 6, 0.5, text, sizeof text));
    EXPECT_FALSE(params_->value_to_text(clap->plugin(), 3, 0.5, text, 0));
    EXPECT_FALSE(params_->text_to_value(clap->plugin(), 4, "wet", &v));
    EXPECT_FALSE(params_->text_to_value(clap->plugin(), 4, nullptr, &v));
}

TEST(ClapParams, TextsFitTheBufferAndParseBack)
{
    auto clap = newClap();
    ASSERT_TRUE(clap);
    ASSERT_TRUE(clap->activate(44100.0, 1, 64));
    const auto* params = clap->extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    for (const claphost::ParamInfo& p : clap->params()) {
        for (double value : {p.minimum, p.defaultValue, p.maximum}) {
            char small[4];
            std::memset(small, 'x', sizeof small);
            if (params->value_to_text(clap->plugin(), p.id, value, small, sizeof small)) {
                EXPECT_NE(std::memchr(small, '\0', sizeof small), nullptr) << p.name;
            }
            const std::string text = clap->text(p.id, value);
            double back = -1.0;
            ASSERT_TRUE(params->text_to_value(clap->plugin(), p.id, text.c_str(), &back))
                << p.name << " '" << text << "'";
            if (p.flags & CLAP_PARAM_IS_STEPPED)
                EXPECT_EQ(back, value) << p.name << " '" << text << "'";
            else
                EXPECT_NEAR(back, value, 0.01) << p.name << " '" << text << "'";
        }
    }
}

TEST(ClapState, BytesAreTheVstChunkInBothDirections)
{
    // VST -> CLAP: the chunk loads, reads back through the parameters and saves unchanged.
    auto vst = newVst();
    auto clap = runningClap();
    ASSERT_TRUE(vst && clap);
    for (int i = 0; i < controlCount; ++i) vst->setParameter(i, odd[i]);
    const Bytes chunk = vst->getChunk(false);
    ASSERT_EQ(chunk, stateOf(odd));
    for (size_t step : {0, 1, 5, 23}) {  // streams moving at most `step` bytes per call
        ASSERT_TRUE(clap->loadState(chunk, step)) << step;
        Bytes saved;
        ASSERT_TRUE(clap->saveState(saved, step)) << step;
        EXPECT_EQ(saved, chunk) << step;
    }
    double predelay = 0.0;
    ASSERT_TRUE(clap->value(kPredelay, predelay));
    EXPECT_EQ(bitsOf(static_cast<float>(predelay)), bitsOf(odd[kPredelay]));

    // CLAP -> VST: the fresh CLAP state is the fresh VST chunk, and it loads there.
    auto fresh = newClap();
    ASSERT_TRUE(fresh);
    Bytes freshState;
    ASSERT_TRUE(fresh->saveState(freshState));
    EXPECT_EQ(freshState, newVst()->getChunk(false));
    Bytes saved;
    ASSERT_TRUE(clap->saveState(saved));
    auto other = newVst();
    other->setChunk(saved, false);
    EXPECT_EQ(other->getChunk(false), chunk);
}

// A host that reads a value and writes it back as an event changes nothing, for any stored
// value: the stepped ones keep their step (all they sound by), the others keep every bit.
TEST(ClapState, ParameterRoundTripKeepsTheSound)
{
    auto clap = runningClap();
    ASSERT_TRUE(clap);
    ASSERT_TRUE(clap->loadState(stateOf(odd)));
    EventList events;
    for (int i = 0; i < controlCount; ++i) {
        double value = 0.0;
        ASSERT_TRUE(clap->value(i, value));
        events.add({0, static_cast<clap_id>(i), static_cast<double>(static_cast<float>(value))});
    }
    clap->flush(events);
    Bytes saved;
    ASSERT_TRUE(clap->saveState(saved));
    float back[6];
    for (int i = 0; i < controlCount; ++i) {
        uint32_t b = 0;
        for (int k = 0; k < 4; ++k) b |= static_cast<uint32_t>(saved[4 * i + k]) << (8 * k);
        std::memcpy(&back[i], &b, sizeof b);
        if (controlSpecs[i].steps > 0 && i != kPredelay)
            EXPECT_EQ(vstStep(i, back[i]), vstStep(i, odd[i])) << i;
        else
            EXPECT_EQ(bitsOf(back[i]), bitsOf(odd[i])) << i;
    }
}

// Short, failing or empty streams are refused and leave the values as they were.
TEST(ClapState, BrokenStreamsAreRefused)
{
    auto clap = runningClap();
    ASSERT_TRUE(clap);
    const Bytes good = stateOf(odd);
    ASSERT_TRUE(clap->loadState(good));
    const float other[6] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    Bytes shortState = stateOf(other);
    shortState.resize(23);
    EXPECT_FALSE(clap->loadState(shortState));
    EXPECT_FALSE(clap->loadState(Bytes{}));
    const auto* state = clap->extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    const clap_istream_t failing = {
        nullptr, [](const clap_istream_t*, void*, uint64_t) -> int64_t { return -1; }};
    EXPECT_FALSE(state->load(clap->plugin(), &failing));
    EXPECT_FALSE(state->load(clap->plugin(), nullptr));
    const clap_ostream_t full = {
        nullptr, [](const clap_ostream_t*, const void*, uint64_t) -> int64_t { return 0; }};
    const clap_ostream_t broken = {
        nullptr, [](const clap_ostream_t*, const void*, uint64_t) -> int64_t { return -1; }};
    EXPECT_FALSE(state->save(clap->plugin(), &full));
    EXPECT_FALSE(state->save(clap->plugin(), &broken));
    EXPECT_FALSE(state->save(clap->plugin(), nullptr));
    Bytes saved;
    ASSERT_TRUE(clap->saveState(saved));
    EXPECT_EQ(saved, good);
}

// A state holding a NaN or an infinity anywhere is refused whole, also between the blocks of a
// running instance: the values, the next save and the sound stay those of the last good state.
TEST(ClapState, NonFiniteValuesRefuseTheWholeState)
{
    auto clap = runningClap();
    auto reference = runningClap();
    ASSERT_TRUE(clap && reference);
    const Bytes good = stateOf(odd);
    ASSERT_TRUE(clap->loadState(good));
    ASSERT_TRUE(reference->loadState(good));
    StereoBuffer<float> in(64), out(64), expected(64);
    for (uint32_t f = 0; f < 64; ++f) in.left[f] = in.right[f] = noise(0, f);
    const EventList none;
    for (int i = 0; i < controlCount; ++i)
        for (uint32_t bits : test::nonFiniteBits) {
            EXPECT_FALSE(clap->loadState(test::withBitsAt(good, i, bits))) << i << " " << bits;
            ASSERT_EQ(clap->process(in.channels(), out.channels(), 64, none),
                      CLAP_PROCESS_CONTINUE);
            reference->process(in.channels(), expected.channels(), 64, none);
            ASSERT_EQ(out.left, expected.left) << i << " " << bits;
            ASSERT_EQ(out.right, expected.right) << i << " " << bits;
        }
    Bytes saved;
    ASSERT_TRUE(clap->saveState(saved));
    EXPECT_EQ(saved, good);
}

// The latency reported at each rate is when the dry signal leaves: one engine cycle. Of the
// impulses at the frames of one cycle, exactly one meets a cycle and is heard.
TEST(ClapLatency, IsWhenTheDrySignalLeaves)
{
    for (const auto [rate, expected] : test::latencyRates) {
        uint32_t latency = 0;
        int heard = 0;
        for (size_t at = 0; at == 0 || at < latency; ++at) {
            auto clap = runningClap(rate);
            ASSERT_TRUE(clap);
            latency = clap->latency();
            ASSERT_GE(latency, 1u);
            StereoBuffer<float> in(64), out(64);
            in.left[at] = in.right[at] = 1.0f;
            EventList dry;
            dry.add({0, kDryWet, 0.0});
            ASSERT_EQ(clap->process(in.channels(), out.channels(), 64, dry), CLAP_PROCESS_CONTINUE);
            heard += test::impulseHeardAfter(out.left, at, latency);
        }
        EXPECT_EQ(heard, 1) << rate;
        EXPECT_EQ(latency, expected) << rate;
    }
}

TEST(ClapTail, FollowsTheControlsAndTellsTheHost)
{
    auto clap = runningClap(48000.0);
    ASSERT_TRUE(clap);
    const uint32_t before = clap->tail();
    EXPECT_GT(before, 0u);
    StereoBuffer<float> in(64), out(64);
    EventList wet;
    wet.add({10, kDryWet, 0.9});  // no effect on how long the reverb rings
    clap->process(in.channels(), out.channels(), 64, wet);
    EXPECT_EQ(clap->tailChanges(), 0);
    EXPECT_EQ(clap->tail(), before);
    EventList shorter;
    shorter.add({10, kDamping, 9.0});
    clap->process(in.channels(), out.channels(), 64, shorter);
    EXPECT_EQ(clap->tailChanges(), 1);
    EXPECT_LT(clap->tail(), before);
    EventList endless;
    endless.add({0, kDamping, 0.0});  // below step 1 the loop does not decay: the longest tail
    clap->process(in.channels(), out.channels(), 64, endless);
    EXPECT_EQ(clap->tailChanges(), 2);
    EXPECT_EQ(clap->tail(), static_cast<uint32_t>(maxTailSeconds * 48000.0));
    // A state loaded on the main thread: the next block tells the host.
    const float shortTail[6] = {1.0f, 0.75f, 0.75f, 0.0f, 0.5f, 0.0f};
    ASSERT_TRUE(clap->loadState(stateOf(shortTail)));
    const EventList none;
    clap->process(in.channels(), out.channels(), 64, none);
    EXPECT_EQ(clap->tailChanges(), 3);
    EXPECT_LT(clap->tail(), before);
}

TEST(ClapParamsState, TheHostAnswersWhichThreadAsksAndRecordsCallsOnTheWrongOne)
{
    auto clap = runningClap(48000.0);
    ASSERT_TRUE(clap);
    const clap_host_t* host = clap->host();
    const auto* check = static_cast<const clap_host_thread_check_t*>(
        host->get_extension(host, CLAP_EXT_THREAD_CHECK));
    const auto* tail =
        static_cast<const clap_host_tail_t*>(host->get_extension(host, CLAP_EXT_TAIL));
    ASSERT_TRUE(check && tail);
    EXPECT_TRUE(check->is_main_thread(host));
    EXPECT_FALSE(check->is_audio_thread(host));
    // Blocks on a worker: the tail change the plug-in reports comes from the audio thread.
    StereoBuffer<float> in(64), out(64);
    EventList shorter;
    shorter.add({0, kDamping, 9.0});
    bool workerMain = true, workerAudio = true;
    std::thread([&] {
        workerMain = check->is_main_thread(host);
        workerAudio = check->is_audio_thread(host);
        clap->process(in.channels(), out.channels(), 64, shorter);
    }).join();
    EXPECT_FALSE(workerMain);
    EXPECT_FALSE(workerAudio);
    EXPECT_EQ(clap->tailChanges(), 1);
    EXPECT_EQ(clap->threads().violations(), 0);
    // A tail change told from the main thread breaks the rule, and the host says so.
    clap->threads().setReporter(nullptr);
    tail->changed(host);
    EXPECT_EQ(clap->threads().violations(), 1);
    EXPECT_EQ(clap->threads().summary(), "tail.changed");
}

}  // namespace
}  // namespace fenmoor::claptest
