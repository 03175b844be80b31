/*
 * Opens the CLAP and VST binaries on first use and hands tests ready instances of them. The
 * running variants build on the plain ones and add the sample rate and the start of processing. A
 * null return has already been recorded as a test failure, so callers need only stop; a binary
 * that will not open ends the whole program.
 */
#include "clap_fixture.h"

#include <cstdlib>
#include <string>

#include "clap_processor.h"
#include "plugin_path.h"

namespace fenmoor::claptest {

const claphost::ClapLibrary& clapLibrary()
{
    static std::unique_ptr<claphost::ClapLibrary> library = [] {
        std::string error;
        auto lib = claphost::ClapLibrary::open(
            testhooks::pluginPath("FENMOOR_TEST_CLAP_PLUGIN", FENMOOR_CLAP_PLUGIN), error);
        if (!lib) {
            ADD_FAILURE() << error;
            // The function returns a reference, so there is no null to hand back to the caller.
            std::abort();
        }
        return lib;
    }();
    return *library;
}

std::unique_ptr<ClapInstance> newClap()
{
    std::string error;
    std::srand(1);
    auto instance = ClapInstance::create(clapLibrary(), error);
    if (!instance) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    // Every host call on a thread its rule forbids fails the test that caused it.
    host::ThreadRules& threads = instance->threads();
    threads.setReporter([](const char* call) { ADD_FAILURE() << call << " on the wrong thread"; });
    // The reporter is set only after creation, so the count catches violations made while the
    // instance was being created.
    EXPECT_EQ(threads.violations(), 0) << threads.summary();
    return instance;
}

std::unique_ptr<ClapInstance> runningClap(double rate, uint32_t maxFrames)
{
    auto instance = newClap();
    if (!instance) return nullptr;
    if (!instance->activate(rate, 1, maxFrames) || !instance->startProcessing()) {
        ADD_FAILURE() << "the instance did not start";
        return nullptr;
    }
    return instance;
}

std::unique_ptr<vsthost::VstPlugin> newVst()
{
    static std::unique_ptr<host::DynamicLibrary> library = [] {
        std::string error;
        auto lib = vsthost::openVstLibrary(
            testhooks::pluginPath("FENMOOR_TEST_VST_PLUGIN", FENMOOR_VST_PLUGIN), error);
        if (!lib) {
            ADD_FAILURE() << error;
            std::abort();
        }
        return lib;
    }();
    std::string error;
    // Seeded after the library is open, so numbers drawn during loading cannot shift the
    // instance's sequence.
    std::srand(1);
    auto plugin = vsthost::VstPlugin::create(*library, vsthost::HostConfig{}, error);
    if (!plugin) ADD_FAILURE() << error;
    if (plugin) plugin->open();
    return plugin;
}

std::unique_ptr<vsthost::VstPlugin> runningVst(float rate)
{
    auto plugin = newVst();
    if (!plugin) return nullptr;
    plugin->setSampleRate(rate);
    // newVst only opens the plug-in; it is resumed here, once the rate is set.
    plugin->resume();
    return plugin;
}

// Depends on channel and frame alone, so any split into blocks gets the same samples.
float noise(int channel, uint32_t frame)
{
    uint32_t x = frame * 2654435761u + static_cast<uint32_t>(channel) * 40503u + 12345u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    // The signed reading spans -0.25 to 0.25: 0x40000000 gives 0.125, 0x80000000 gives -0.25.
    return static_cast<float>(static_cast<int32_t>(x)) * (0.25f / 2147483648.0f);
}

Bytes stateOf(const float (&values)[6]) { return claphost::stateOf(values); }

}  // namespace fenmoor::claptest
