// Rendering through the built plug-in binaries gives the linked engine's bits.
#include "render_harness.h"

namespace fenmoor::rendertest {
namespace {

// Compares two runs of the renderer with each other, so it shows that plug-in and linked engine
// agree; whether the linked engine's output is right is left to other tests.
class RenderPlugin : public RenderTest {
protected:
    // Renders with `options` once through `plugin` and once through the linked engine and
    // expects the same samples.
    void expectSameAsLinked(const char* plugin, const Sound& input,
                            std::vector<std::string> options)
    {
        writeSound(path("in.wav"), input);
        options.insert(options.end(), {"-q", "--force", path("in.wav")});
        // Both lists start from the same options, so the runs differ only in --plugin and the
        // output name.
        std::vector<std::string> viaPlugin = options, linked = options;
        viaPlugin.insert(viaPlugin.begin(), {"--plugin", plugin});
        viaPlugin.push_back(path("plugin.wav"));
        linked.push_back(path("linked.wav"));
        const RunResult pluginRun = runRender(viaPlugin);
        // A failed run leaves this helper at once, before it would read a file that was not
        // written.
        ASSERT_EQ(pluginRun.exitCode, 0) << pluginRun.err;
        ASSERT_EQ(runRender(linked).exitCode, 0);
        const Sound a = readSound(path("plugin.wav")), b = readSound(path("linked.wav"));
        EXPECT_EQ(a.channels, b.channels);
        // Vector equality covers the length too, and a failure prints no samples. It compares
        // float values, so +0 and -0 count as equal here.
        EXPECT_TRUE(a.samples == b.samples);
        // More frames than the input shows that a tail was rendered and that the two results are
        // not merely both empty.
        EXPECT_GT(a.frames(), input.frames());
    }
};

TEST_F(RenderPlugin, VstBinaryEqualsTheLinkedVstForm)
{
#ifdef FENMOOR_VST_PLUGIN
    // 300 does not divide the 8820 input frames, so the input ends inside a block.
    expectSameAsLinked(FENMOOR_VST_PLUGIN, testSignal(2, 44100, 0.2), {"--block", "300"});
    expectSameAsLinked(FENMOOR_VST_PLUGIN, testSignal(1, 96000, 0.1),
                       {"--damping", "9", "--predelay", "0", "--mix", "1", "--tail", "0.3"});
    // 0x1.0p-11 is exactly 1/2048, so no decimal rounding comes between the option and the
    // plug-in.
    expectSameAsLinked(FENMOOR_VST_PLUGIN, testSignal(2, 48000, 0.1),
                       {"--vst-values", "1,0,0.33,0x1.0p-11,0.7,0.9"});

    writeSound(path("in.wav"), testSignal(2, 44100, 0.05));
    // Asking for a form the plug-in does not have is a usage error with code 1, while a plug-in
    // that cannot be loaded gives 2.
    const RunResult wrongForm =
        runRender({"--plugin", FENMOOR_VST_PLUGIN, "--as", "au", path("in.wav"), path("x.wav")});
    EXPECT_EQ(wrongForm.exitCode, 1);
    EXPECT_NE(wrongForm.err.find("does not match the plug-in"), std::string::npos);
#else
    GTEST_SKIP() << "no VST plug-in in this build";
#endif
}

TEST_F(RenderPlugin, ClapFileEqualsTheLinkedVstForm)
{
#ifdef FENMOOR_CLAP_PLUGIN
    expectSameAsLinked(FENMOOR_CLAP_PLUGIN, testSignal(2, 44100, 0.2), {"--block", "300"});
    // The list leaves the block size and the tail at the renderer's defaults.
    expectSameAsLinked(FENMOOR_CLAP_PLUGIN, testSignal(2, 48000, 0.1),
                       {"--vst-values", "1,0,0.33,0x1.0p-11,0.7,0.9"});
#else
    GTEST_SKIP() << "no CLAP plug-in in this build";
#endif
}

TEST_F(RenderPlugin, AuBinaryEqualsTheLinkedAuForm)
{
#ifdef FENMOOR_AU_PLUGIN
    // One, two and six channels reuse the same file names, which works because the helper passes
    // --force.
    for (int channels : {1, 2, 6})
        expectSameAsLinked(FENMOOR_AU_PLUGIN, testSignal(channels, 48000, 0.1),
                           {"--as", "au", "--predelay", "100", "--tail", "0.3"});
    // Here the tail is automatic, so both runs must also stop at the same frame.
    expectSameAsLinked(FENMOOR_AU_PLUGIN, testSignal(2, 44100, 0.1),
                       {"--au-values", "2.5,1,4,81.5,0.75,0.3", "--block", "77"});
#elif defined(FENMOOR_AU_PLUGIN_WITHOUT_HOST)
    // The library is there but this build has no host for it: a clear refusal.
    writeSound(path("in.wav"), testSignal(2, 44100, 0.05));
    const RunResult result =
        runRender({"--plugin", FENMOOR_AU_PLUGIN_WITHOUT_HOST, path("in.wav"), path("out.wav")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("without the Audio Unit host"), std::string::npos) << result.err;
    // The refusal must leave only the input that this test wrote.
    EXPECT_EQ(listing(), std::vector<std::string>{"in.wav"});
#else
    GTEST_SKIP() << "no Audio Unit library in this build";
#endif
}

}  // namespace
}  // namespace fenmoor::rendertest
