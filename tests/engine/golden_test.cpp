// The golden render table: every case through the linked engine gives its recorded digest.
// FENMOOR_UPDATE_GOLDEN=1 rewrites the table with the digests this build computes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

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

}  // namespace
}  // namespace fenmoor
