/*
 * Loads the plug-in bundle on first use and makes test instances from it, recording failures as
 * gtest failures. startedInstance builds on newInstance, which gets its module from bundle.
 * stateOf and stateValue convert between floats and the little-endian state bytes.
 */
#include "vst3_fixture.h"

#include <cstdlib>

#include "plugin_path.h"

namespace fenmoor::vst3test {

const Vst3Module& bundle()
{
    // The first call loads the module and later calls share it. A failed load aborts, as there is
    // no module to return a reference to.
    static std::unique_ptr<Vst3Module> module = [] {
        std::string error;
        auto m = Vst3Module::open(
            testhooks::pluginPath("FENMOOR_TEST_VST3_BUNDLE", FENMOOR_VST3_BUNDLE), error);
        if (!m) {
            ADD_FAILURE() << error;
            std::abort();
        }
        return m;
    }();
    return *module;
}

std::unique_ptr<Vst3Plugin> newInstance()
{
    const Vst3Module& module = bundle();
    std::string error;
    std::srand(1);
    std::unique_ptr<Vst3Plugin> plugin = Vst3Plugin::create(module, error);
    if (!plugin) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    // Every handler call off the UI thread fails the test that caused it.
    host::ThreadRules& threads = plugin->handler().threads;
    threads.setReporter([](const char* call) { ADD_FAILURE() << call << " off the UI thread"; });
    // The reporter is set only once create has returned, so violations counted during creation are
    // checked here.
    EXPECT_EQ(threads.violations(), 0) << threads.summary();
    return plugin;
}

std::unique_ptr<Vst3Plugin> startedInstance(double rate, int32_t sampleSize, int32_t maxBlock)
{
    auto plugin = newInstance();
    std::string error;
    if (plugin && !plugin->start(rate, maxBlock, sampleSize, error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    return plugin;
}

std::vector<unsigned char> stateOf(const float values[6])
{
    std::vector<unsigned char> bytes(24);
    for (int i = 0; i < 6; ++i) {
        const uint32_t b = bitsOf(values[i]);
        // Shifts make the order independent of the machine's: 1.0f, bits 0x3F800000, is stored as
        // 00 00 80 3F.
        for (int k = 0; k < 4; ++k) bytes[4 * i + k] = static_cast<unsigned char>(b >> (8 * k));
    }
    return bytes;
}

float stateValue(const std::vector<unsigned char>& state, int index)
{
    uint32_t b = 0;
    // at() throws on an index outside the state.
    for (int k = 0; k < 4; ++k) b |= uint32_t(state.at(4 * index + k)) << (8 * k);
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

}  // namespace fenmoor::vst3test
