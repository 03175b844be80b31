// The shipped dry example is exactly what the project's own synthesizer makes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A file that cannot be opened gives an empty string, not an error, so callers must check the
// size.
std::string contents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(ExampleSound, SynthesizerRebuildsTheShippedFile)
{
    const std::string made = testing::TempDir() + "fenmoor-dry-rebuilt.wav";
    const std::string command = std::string(FENMOOR_SYNTH_DRY) + " " + made;
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string shipped = contents(FENMOOR_SHIPPED_DRY);
    // Two unreadable files would both read as empty and compare equal; the lower bound rules that
    // out.
    EXPECT_GT(shipped.size(), 100000u);
    EXPECT_LT(shipped.size(), 1000000u);
    // EXPECT_TRUE on == keeps a mismatch from printing both binary files.
    EXPECT_TRUE(contents(made) == shipped) << "examples/dry.wav differs from synth_dry's output";
    std::remove(made.c_str());
}

}  // namespace
