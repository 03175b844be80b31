// Every single-precision VST case of the engine's golden table, rendered through the LV2
// bundle's library with the port values that select the case's stored values, gives the
// table's digest. (LV2 audio is single precision only, so the double-entry cases have no
// counterpart.) Step ports carry the case's step; the other ports its value, raw, out-of-range
// values included, which the plug-in clamps as the block setup would.
#include "golden.h"
#include "lv2_fixture.h"

namespace fenmoor::lv2test {
namespace {

TEST(Lv2Golden, EverySinglePrecisionVstCaseMatchesTheEngineTable)
{
    int checked = 0;
    for (const golden::Case& c : golden::loadCases()) {
        if (c.form != golden::Form::Vst || c.entry != golden::Entry::Single) continue;
        uint32_t largest = 0;
        for (uint32_t size : c.blockSizes) largest = std::max(largest, size);
        Rig rig(c.sampleRate, largest);
        ASSERT_TRUE(rig.instance) << c.name;
        golden::Digest digest;
        for (const golden::Block& block : golden::blocksOf(c)) {
            for (int i = 0; i < controlCount; ++i)
                rig.controls[i] = portValueFor(i, block.controls[i]);
            for (uint32_t f = 0; f < block.frames; ++f) {
                rig.inLeft[f] = golden::inputSample(c, 0, block.start + f);
                rig.inRight[f] = golden::inputSample(c, 1, block.start + f);
            }
            rig.run(block.frames);
            for (uint32_t f = 0; f < block.frames; ++f) {
                digest.add(rig.outLeft[f]);
                digest.add(rig.outRight[f]);
            }
        }
        EXPECT_EQ(golden::formatDigest(digest.value), golden::formatDigest(c.digest)) << c.name;
        ++checked;
    }
    EXPECT_GT(checked, 0) << "the table has no single-precision VST cases";
}

}  // namespace
}  // namespace fenmoor::lv2test
