// What a misbehaving or unusual host gets: refusals, never a crash. Entry, factory, instance
// lifecycle, extension lookup and processing calls.
#include <cmath>
#include <limits>

#include "clap_fixture.h"
#include "heap_counter.h"

namespace fenmoor::claptest {
namespace {

// Drives the plug-in through its C tables, from library entry to factory to instance, and checks
// the answer to each wrong or odd call. The two accessors reach the one shared library, while
// every instance test makes its own instance, so refusals in one leave nothing behind for the
// next. Where silence is expected, the output is first filled with a non-zero marker, which tells
// a block the plug-in cleared from one it never touched. Later valid calls on the same instance
// show that a refusal did no lasting harm.
const clap_plugin_entry_t& entry() { return clapLibrary().entry(); }
const clap_plugin_factory_t& factory() { return clapLibrary().factory(); }

TEST(ClapEntry, InitIsCountedAndOnlyThePluginFactoryIsGiven)
{
    const char* path = FENMOOR_CLAP_PLUGIN;
    // The fixture's library holds one init; two more and two deinits leave it initialised.
    ASSERT_TRUE(entry().init(path));
    ASSERT_TRUE(entry().init(path));
    entry().deinit();
    entry().deinit();
    // The same address as before the extra init and deinit pairs: the count went 1, 2, 3, 2, 1 and
    // never reached zero.
    EXPECT_EQ(entry().get_factory(CLAP_PLUGIN_FACTORY_ID), &factory());
    // Ids must match whole. The third one only adds a suffix to the supported id, so a prefix
    // comparison would wrongly accept it.
    for (const char* id : {"clap.preset-discovery-factory/2", "clap.plugin-invalidation-factory/1",
                           "clap.plugin-factory/2", ""})
        EXPECT_EQ(entry().get_factory(id), nullptr) << id;
    EXPECT_EQ(entry().get_factory(nullptr), nullptr);
}

TEST(ClapEntry, FactoryRefusesUnknownIdsAndIncompatibleHosts)
{
    EXPECT_EQ(factory().get_plugin_count(&factory()), 1u);
    // With a count of 1, index 1 is the first one past the end.
    EXPECT_EQ(factory().get_plugin_descriptor(&factory(), 1), nullptr);
    const clap_plugin_descriptor_t* d = factory().get_plugin_descriptor(&factory(), 0);
    ASSERT_TRUE(d);
    EXPECT_STREQ(d->id, "com.larkspire.fenmoor");
    EXPECT_STREQ(d->name, "Fenmoor");
    EXPECT_STREQ(d->vendor, "larkspire");
    std::vector<std::string> features;
    // The feature list has no length; a null pointer ends it, and the comparison below also fixes
    // the order.
    for (const char* const* f = d->features; *f; ++f) features.push_back(*f);
    EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "reverb", "stereo"}));

    // A host whose every call would fail the test: create_plugin must call none of them.
    clap_host_t host{};
    // A compatible version, so that the refusals further down can only come from the id or the
    // null host.
    host.clap_version = CLAP_VERSION_CURRENT;
    host.name = host.version = "strict";
    // ADD_FAILURE is used because the fatal macros need a function returning void. The remaining
    // callbacks stay null.
    host.get_extension = [](const clap_host_t*, const char*) -> const void* {
        ADD_FAILURE() << "host called during create_plugin";
        return nullptr;
    };
    const clap_plugin_t* made = factory().create_plugin(&factory(), &host, d->id);
    ASSERT_TRUE(made);
    made->destroy(made);  // never initialised or activated

    EXPECT_EQ(factory().create_plugin(&factory(), &host, "com.larkspire.other"), nullptr);
    EXPECT_EQ(factory().create_plugin(&factory(), &host, nullptr), nullptr);
    EXPECT_EQ(factory().create_plugin(&factory(), nullptr, d->id), nullptr);
    // Done last because it spoils the host for any later call. CLAP treats versions before 1.0 as
    // incompatible, and the id is valid here, so the version alone causes the refusal.
    host.clap_version = {0, 9, 0};
    EXPECT_EQ(factory().create_plugin(&factory(), &host, d->id), nullptr);
}

TEST(ClapInstanceRules, OnlyTheFiveExtensionsAnswer)
{
    auto clap = newClap();
    ASSERT_TRUE(clap);
    const clap_plugin_t* p = clap->plugin();
    for (const char* id :
         {"clap.audio-ports", "clap.params", "clap.state", "clap.latency", "clap.tail"})
        EXPECT_NE(p->get_extension(p, id), nullptr) << id;
    // Two of these extend a supported id, clap.audio-ports-config and clap.params/2, so matching
    // by prefix would fail here.
    for (const char* id : {"clap.gui", "clap.note-ports", "clap.render", "clap.state-context/2",
                           "clap.audio-ports-config", "clap.params/2", ""})
        EXPECT_EQ(p->get_extension(p, id), nullptr) << id;
    EXPECT_EQ(p->get_extension(p, nullptr), nullptr);
}

TEST(ClapInstanceRules, LifecycleCallsOutOfOrderAreRefused)
{
    auto clap = newClap();
    ASSERT_TRUE(clap);
    const clap_plugin_t* p = clap->plugin();
    StereoBuffer<float> in(16), out(16);
    EventList none;
    // A refused block is silent, whatever the host's buffers held.
    auto expectRefusedInSilence = [&](const char* when) {
        // Refilled on every call; otherwise the zeros left by an earlier refusal would pass for
        // silence written by this one.
        std::fill(out.left.begin(), out.left.end(), 7.0f);
        std::fill(out.right.begin(), out.right.end(), -7.0f);
        EXPECT_EQ(clap->process(in.channels(), out.channels(), 16, none), CLAP_PROCESS_ERROR)
            << when;
        // A fatal assertion inside the lambda leaves only the lambda, so the test goes on to its
        // next step.
        for (uint32_t f = 0; f < 16; ++f)
            ASSERT_TRUE(out.left[f] == 0.0f && out.right[f] == 0.0f) << when << " frame " << f;
    };
    expectRefusedInSilence("before activate");
    EXPECT_FALSE(p->start_processing(p));
    // These three return nothing; what counts is that they come back and that the valid activation
    // below still succeeds.
    p->reset(p);            // inactive: nothing to clear
    p->stop_processing(p);  // not processing
    p->deactivate(p);       // not active
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each bad rate comes with a valid frame range, and the process call after it shows that the
    // instance was not left half active.
    for (double rate : {0.0, -44100.0, nan, std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(p->activate(p, rate, 1, 512)) << rate;
        expectRefusedInSilence("after a refused activation");
    }
    // The rate is good here; the minimum of 512 frames above the maximum of 64 is the reason to
    // refuse.
    EXPECT_FALSE(p->activate(p, 48000.0, 512, 64));
    ASSERT_TRUE(clap->activate(48000.0, 1, 512));
    // The refusal must leave the first activation in force, as the successful block below shows.
    EXPECT_FALSE(p->activate(p, 48000.0, 1, 512));  // already active
    ASSERT_TRUE(clap->startProcessing());
    EXPECT_EQ(clap->process(in.channels(), out.channels(), 16, none), CLAP_PROCESS_CONTINUE);
    // The instance is dropped while processing: destroy without stop or deactivate is safe.
}

TEST(ClapInstanceRules, RepeatedActivationsAtOtherRatesWork)
{
    auto clap = newClap();
    ASSERT_TRUE(clap);
    StereoBuffer<float> in(256), out(256);
    // An impulse gives the reverb something to ring with, so the finite check looks at more than
    // silence.
    in.left[0] = in.right[0] = 1.0f;
    EventList none;
    for (double rate : {44100.0, 96000.0, 22050.0}) {
        ASSERT_TRUE(clap->activate(rate, 32, 256));
        ASSERT_TRUE(clap->startProcessing());
        EXPECT_EQ(clap->process(in.channels(), out.channels(), 256, none), CLAP_PROCESS_CONTINUE);
        for (float v : out.left) ASSERT_TRUE(std::isfinite(v));
        clap->stopProcessing();
        // Needed before the next round: activating an instance that is still active is refused.
        clap->deactivate();
    }
}

// Broken process records: no ports, too few channels, no sample buffers, a null record. The
// output channels the host did hand over are left silent.
TEST(ClapInstanceRules, BrokenProcessRecordsAreRefusedInSilence)
{
    auto clap = runningClap();
    ASSERT_TRUE(clap);
    const clap_plugin_t* p = clap->plugin();
    StereoBuffer<float> in(32), out(32);
    // The port still claims two channels, but the second pointer is null.
    float* oneChannel[2] = {in.left.data(), nullptr};
    enum Fault { NoInputs, NoOutputs, MonoInput, MonoOutput, NullBuffers, NullChannel, NullArrays };
    for (Fault fault :
         {NoInputs, NoOutputs, MonoInput, MonoOutput, NullBuffers, NullChannel, NullArrays}) {
        std::fill(out.left.begin(), out.left.end(), 7.0f);
        std::fill(out.right.begin(), out.right.end(), 7.0f);
        // Rebuilt for every fault so that each record has a single defect. Only the 32-bit
        // pointers are set; the 64-bit ones are null.
        clap_audio_buffer_t ports[2] = {{in.channels(), nullptr, 2, 0, 0},
                                        {out.channels(), nullptr, 2, 0, 0}};
        clap_process_t r{};
        r.frames_count = 32;
        r.audio_inputs = &ports[0];
        r.audio_outputs = &ports[1];
        r.audio_inputs_count = r.audio_outputs_count = 1;
        switch (fault) {
        case NoInputs: r.audio_inputs_count = 0; break;
        // The count stays 1 with a null pointer, the reverse of the case above, so neither field
        // may be trusted alone.
        case NoOutputs: r.audio_outputs = nullptr; break;
        case MonoInput: ports[0].channel_count = 1; break;
        case MonoOutput: ports[1].channel_count = 1; break;
        case NullBuffers: ports[1].data32 = nullptr; break;
        case NullChannel: ports[0].data32 = oneChannel; break;
        case NullArrays:
            r.audio_inputs = nullptr;
            r.audio_outputs = nullptr;
            break;
        }
        EXPECT_EQ(p->process(p, &r), CLAP_PROCESS_ERROR) << fault;
        // Written: the channels of an output port that exists, within its channel count.
        const bool outputs = fault != NoOutputs && fault != NullBuffers && fault != NullArrays;
        // For MonoOutput the left channel becomes 0 and the right keeps its 7, because a channel
        // beyond the port's count must not be written.
        const bool right = outputs && fault != MonoOutput;
        for (uint32_t f = 0; f < 32; ++f) {
            ASSERT_EQ(out.left[f], outputs ? 0.0f : 7.0f) << fault << " frame " << f;
            ASSERT_EQ(out.right[f], right ? 0.0f : 7.0f) << fault << " frame " << f;
        }
    }
    EXPECT_EQ(p->process(p, nullptr), CLAP_PROCESS_ERROR);

    // Zero frames (a host's probe, input and output the same arrays) and no event list at all
    // are fine; a null transport is normal.
    clap_audio_buffer_t same[2] = {{in.channels(), nullptr, 2, 0, 0},
                                   {in.channels(), nullptr, 2, 0, 0}};
    clap_process_t probe{};
    probe.audio_inputs = &same[0];
    probe.audio_outputs = &same[1];
    probe.audio_inputs_count = probe.audio_outputs_count = 1;
    // The same instance has just refused eight calls and must still work.
    EXPECT_EQ(p->process(p, &probe), CLAP_PROCESS_CONTINUE);
    probe.frames_count = 32;
    EXPECT_EQ(p->process(p, &probe), CLAP_PROCESS_CONTINUE);
}

TEST(ClapInstanceRules, NoHeapCallWhileProcessing)
{
    // Without a working counter the zero below would prove nothing and the last check would fail.
    if (!testhooks::HeapCounter::available())
        GTEST_SKIP() << "heap calls are not visible in this build";
    auto clap = runningClap();
    ASSERT_TRUE(clap);
    StereoBuffer<float> in(4096), out(4096);
    StereoBuffer<double> inD(4096), outD(4096);
    for (uint32_t f = 0; f < 4096; ++f) in.left[f] = inD.right[f] = noise(0, f);
    EventList events;
    // The events sit at frames 0, 1 and 2, so the 3-frame block is the shortest that holds them
    // all, and the empty block holds none.
    events.add({0, 0, 3.0});
    events.add({1, 3, 0.9});
    events.add({2, 4, 0.2});
    // Buffers and events are built before the measured region, since their own allocations would
    // be counted too.
    EXPECT_EQ(testhooks::heapCallsDuring([&] {
                  for (uint32_t frames : {0u, 3u, 37u, 512u, 4096u}) {
                      clap->process(in.channels(), out.channels(), frames, events);
                      clap->process(inD.channels(), outD.channels(), frames, events);
                      clap->flush(events);
                  }
                  clap->plugin()->reset(clap->plugin());
              }),
              0);
    // The counter does see the plug-in's heap calls.
    EXPECT_GT(testhooks::heapCallsDuring([] { newClap().reset(); }), 0);
}

}  // namespace
}  // namespace fenmoor::claptest
