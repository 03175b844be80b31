// The engine's golden digests for the Audio Unit form, rendered through the built library:
// one kernel per channel, parameters set per block, rand seeded with 1 before Initialize.
#include <algorithm>
#include <cstdlib>

#include "au_fixture.h"
#include "golden.h"

namespace fenmoor::autest {
namespace {

using golden::Case;

uint64_t renderThroughUnit(const Case& c, EntryKind kind)
{
    const std::vector<golden::Block> blocks = golden::blocksOf(c);
    UInt32 largest = 1;
    for (const auto& b : blocks) largest = std::max(largest, b.frames);
    auto unit = openUnit(kind);
    if (!unit) return 0;
    Session session(*unit);
    EXPECT_EQ(session.configure(StreamSetup{UInt32(c.channels), c.sampleRate, false, largest}),
              noErr);
    srand(1);
    EXPECT_EQ(unit->initialize(), noErr);

    golden::Digest digest;
    Audio in(UInt32(c.channels), largest), out(UInt32(c.channels), largest);
    for (const auto& b : blocks) {
        EXPECT_EQ(session.setParameters(b.controls), noErr);
        for (int ch = 0; ch < c.channels; ++ch)
            for (UInt32 i = 0; i < b.frames; ++i)
                in.channel[ch][i] = golden::inputSample(c, ch, b.start + i);
        EXPECT_EQ(session.render(in.in().data(), out.out().data(), b.frames), noErr);
        for (UInt32 i = 0; i < b.frames; ++i)
            for (int ch = 0; ch < c.channels; ++ch) digest.add(out.channel[ch][i]);
    }
    return digest.value;
}

TEST(AuGoldenTest, EveryAudioUnitCaseThroughBothEntries)
{
    int cases = 0;
    for (const Case& c : golden::loadCases()) {
        if (c.form != golden::Form::Au) continue;
        ++cases;
        for (EntryKind kind : {EntryKind::Factory, EntryKind::Component})
            EXPECT_EQ(golden::formatDigest(renderThroughUnit(c, kind)),
                      golden::formatDigest(c.digest))
                << c.name << (kind == EntryKind::Factory ? " (factory)" : " (component entry)");
    }
    EXPECT_GT(cases, 0) << "the golden table has no Audio Unit case";
}

}  // namespace
}  // namespace fenmoor::autest
