// The golden render table: every case through the linked engine gives its recorded digest.
// FENMOOR_UPDATE_GOLDEN=1 rewrites the table with the digests this build computes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "golden.h"

namespace fenmoor {
namespace {

TEST(Golden, EngineReproducesEveryCase)
{
    std::vector<golden::Case> cases = golden::loadCases();
    ASSERT_FALSE(cases.empty());
    const char* update = std::getenv("FENMOOR_UPDATE_GOLDEN");
    for (golden::Case& c : cases) {
        const uint64_t digest = golden::renderWithEngine(c);
        if (update && *update == '1') {
            c.digest = digest;
        } else {
            EXPECT_EQ(golden::formatDigest(digest), golden::formatDigest(c.digest)) << c.name;
            // The software fused multiply-add, which CPUs without the instruction run.
            if (c.form == golden::Form::Vst) {
                EXPECT_EQ(golden::formatDigest(golden::renderWithEngine(c, FusedPath::Software)),
                          golden::formatDigest(c.digest))
                    << c.name << ", software path";
            }
        }
    }
    if (update && *update == '1') {
        std::ifstream in(FENMOOR_GOLDEN_FILE);
        std::string header, line;
        while (std::getline(in, line) && (line.empty() || line[0] == '#')) header += line + "\n";
        in.close();
        std::ofstream out(FENMOOR_GOLDEN_FILE);
        out << header;
        for (const golden::Case& c : cases) out << golden::formatCase(c) << "\n";
    }
}

// The Audio Unit cases with the seeds a macOS build draws from the system's rand after
// srand(1): the second table, which the unit's golden test checks on a Mac.
TEST(Golden, EngineReproducesEveryAudioUnitCaseWithMacosSeeds)
{
    const char* update = std::getenv("FENMOOR_UPDATE_GOLDEN");
    std::ostringstream rewritten;
    int cases = 0;
    for (const golden::Case& c : golden::loadCases()) {
        if (c.form != golden::Form::Au) continue;
        ++cases;
        const uint64_t digest =
            golden::renderWithEngine(c, FusedPath::Automatic, golden::Seeds::Macos);
        rewritten << c.name << ' ' << golden::formatDigest(digest) << '\n';
        if (!(update && *update == '1')) {
            EXPECT_EQ(golden::formatDigest(digest), golden::formatDigest(golden::macosDigest(c)))
                << c.name;
        }
    }
    ASSERT_GT(cases, 0);
    if (update && *update == '1') {
        std::ifstream in(FENMOOR_GOLDEN_MACOS_FILE);
        std::string header, line;
        while (std::getline(in, line) && (line.empty() || line[0] == '#')) header += line + "\n";
        in.close();
        std::ofstream(FENMOOR_GOLDEN_MACOS_FILE) << header << rewritten.str();
    }
}

// The generator against the published values of the minimal standard: the first ten results
// from state 1, and the 10000th, 1043618065 (Park and Miller's check value).
TEST(GoldenSeeds, MacosRandIsTheMinimalStandard)
{
    golden::seedMacosRand(1);
    const int first[] = {16807,     282475249, 1622650073, 984943658,  1144108930,
                         470211272, 101027544, 1457850878, 1458777923, 2007237709};
    for (int expected : first) EXPECT_EQ(golden::macosRandDraw(), expected);
    golden::seedMacosRand(1);
    int value = 0;
    for (int i = 0; i < 10000; ++i) value = golden::macosRandDraw();
    EXPECT_EQ(value, 1043618065);
    // srand(1) starts the sequence again; state 0 is never kept (it would stay 0 for ever).
    golden::seedMacosRand(1);
    EXPECT_EQ(golden::macosRandDraw(), 16807);
    golden::seedMacosRand(0);
    EXPECT_NE(golden::macosRandDraw(), 0);
    EXPECT_NE(golden::macosRandDraw(), 0);
}

}  // namespace
}  // namespace fenmoor
