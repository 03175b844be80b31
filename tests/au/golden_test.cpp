// The engine's golden digests for the Audio Unit form, rendered through the built library:
// one kernel per channel, parameters set per block, rand seeded with 1 before Initialize.
//
// The library draws its seeds from the system's rand: on Linux the test program's (the golden
// table's generator, or macOS's on request), on macOS the C library's, whose digests are the
// second table.
#include <algorithm>
#include <cstdlib>

#include "au_fixture.h"
#include "golden.h"
#include "reference_rand.h"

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

uint64_t expectedDigest(const Case& c)
{
#if defined(__APPLE__)
    return golden::macosDigest(c);
#else
    return c.digest;
#endif
}

TEST(AuGoldenTest, EveryAudioUnitCaseThroughBothEntries)
{
    int cases = 0;
    for (const Case& c : golden::loadCases()) {
        if (c.form != golden::Form::Au) continue;
        ++cases;
        for (EntryKind kind : {EntryKind::Factory, EntryKind::Component})
            EXPECT_EQ(golden::formatDigest(renderThroughUnit(c, kind)),
                      golden::formatDigest(expectedDigest(c)))
                << c.name << (kind == EntryKind::Factory ? " (factory)" : " (component entry)");
    }
    EXPECT_GT(cases, 0) << "the golden table has no Audio Unit case";
}

#if !defined(__APPLE__)
// The library given macOS's rand gives the macOS table: what a Mac build is checked against.
TEST(AuGoldenTest, EveryAudioUnitCaseWithMacosRand)
{
    testhooks::useMacosRand(true);
    for (const Case& c : golden::loadCases()) {
        if (c.form != golden::Form::Au) continue;
        EXPECT_EQ(golden::formatDigest(renderThroughUnit(c, EntryKind::Factory)),
                  golden::formatDigest(golden::macosDigest(c)))
            << c.name;
    }
    testhooks::useMacosRand(false);
}
#endif

}  // namespace
}  // namespace fenmoor::autest
