// Every VST case of the engine's golden table, rendered through the plug-in binary the way a
// host runs it, gives the table's digest.
#include "golden.h"
#include "plugin_fixture.h"

namespace fenmoor::vsttest {
namespace {

// Renders the whole case on one instance, block after block, so the tail runs on between blocks.
// Sample picks the entry point: float goes through processFloat, double through processDouble.
template <typename Sample>
uint64_t renderCase(VstPlugin& plugin, const golden::Case& c)
{
    golden::Digest digest;
    for (const golden::Block& block : golden::blocksOf(c)) {
        // All six controls are set ahead of each block, since a case may change them from block to
        // block.
        for (int i = 0; i < 6; ++i) plugin.setParameter(i, block.controls[i]);
        StereoBuffer<Sample> in(block.frames), out(block.frames);
        for (uint32_t f = 0; f < block.frames; ++f) {
            // The input is indexed by position in the case, not in the block, so the signal
            // continues across block borders.
            in.left[f] = golden::inputSample(c, 0, block.start + f);
            in.right[f] = golden::inputSample(c, 1, block.start + f);
        }
        if constexpr (sizeof(Sample) == sizeof(float))
            plugin.processFloat(in.channels(), out.channels(), static_cast<VstInt32>(block.frames));
        else
            plugin.processDouble(in.channels(), out.channels(),
                                 static_cast<VstInt32>(block.frames));
        for (uint32_t f = 0; f < block.frames; ++f) {
            // Double output is narrowed to float first, and samples go in as left, right per
            // frame; the digest depends on that order.
            digest.add(static_cast<float>(out.left[f]));
            digest.add(static_cast<float>(out.right[f]));
        }
    }
    return digest.value;
}

TEST(VstGolden, EveryVstCaseMatchesTheEngineTable)
{
    int checked = 0;
    for (const golden::Case& c : golden::loadCases()) {
        if (c.form != golden::Form::Vst) continue;
        // A new instance per case, so no tail or setting carries over.
        auto plugin = newInstance();
        ASSERT_TRUE(plugin);
        plugin->open();
        plugin->setSampleRate(static_cast<float>(c.sampleRate));
        plugin->resume();
        const uint64_t digest = c.entry == golden::Entry::Single ? renderCase<float>(*plugin, c)
                                                                 : renderCase<double>(*plugin, c);
        EXPECT_EQ(golden::formatDigest(digest), golden::formatDigest(c.digest)) << c.name;
        ++checked;
    }
    // Without this, a table with no matching case would pass without rendering anything.
    EXPECT_GT(checked, 0) << "the table has no VST cases";
}

}  // namespace
}  // namespace fenmoor::vsttest
