// Every VST case of the engine's golden table, rendered through Fenmoor.clap the way a host
// runs it (32-bit buffers for the f32 cases, 64-bit buffers for the f64 ones), gives the
// table's digest. The values of each block arrive as the 24-byte state. A state refuses a
// non-finite value, so the table's NaN and infinite values arrive as the values the block setup
// takes them for (the default, the nearer end); out-of-range ones arrive as they are.
#include <cmath>

#include "controls.h"
#include "golden.h"
#include "clap_fixture.h"

namespace fenmoor::claptest {
namespace {

template <typename Sample>
uint64_t renderCase(ClapInstance& clap, const golden::Case& c)
{
    golden::Digest digest;
    const EventList none;
    for (const golden::Block& block : golden::blocksOf(c)) {
        float values[6];
        for (int i = 0; i < controlCount; ++i)
            values[i] = std::isfinite(block.controls[i]) ? block.controls[i]
                                                         : usableVstValue(i, block.controls[i]);
        EXPECT_TRUE(clap.loadState(stateOf(values)));
        StereoBuffer<Sample> in(block.frames), out(block.frames);
        for (uint32_t f = 0; f < block.frames; ++f) {
            in.left[f] = golden::inputSample(c, 0, block.start + f);
            in.right[f] = golden::inputSample(c, 1, block.start + f);
        }
        EXPECT_EQ(clap.process(in.channels(), out.channels(), block.frames, none),
                  CLAP_PROCESS_CONTINUE);
        for (uint32_t f = 0; f < block.frames; ++f) {
            digest.add(static_cast<float>(out.left[f]));
            digest.add(static_cast<float>(out.right[f]));
        }
    }
    return digest.value;
}

TEST(ClapGolden, EveryVstCaseMatchesTheEngineTable)
{
    int checked = 0;
    for (const golden::Case& c : golden::loadCases()) {
        if (c.form != golden::Form::Vst) continue;
        uint32_t largest = 1;
        for (uint32_t b : c.blockSizes) largest = std::max(largest, b);
        auto clap = runningClap(c.sampleRate, largest);
        ASSERT_TRUE(clap);
        const uint64_t digest = c.entry == golden::Entry::Single ? renderCase<float>(*clap, c)
                                                                 : renderCase<double>(*clap, c);
        EXPECT_EQ(golden::formatDigest(digest), golden::formatDigest(c.digest)) << c.name;
        ++checked;
    }
    EXPECT_GT(checked, 0) << "the table has no VST cases";
}

}  // namespace
}  // namespace fenmoor::claptest
