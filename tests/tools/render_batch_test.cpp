// Many files in one call: every file the same bytes as its single render, on any number of
// jobs; a failed file among good ones fails the call but not the others; the summary table.
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "render_harness.h"

namespace fenmoor::rendertest {
namespace {

std::string bytesOf(const std::string& file)
{
    std::ifstream stream(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

class RenderBatch : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // Different lengths, rates and channel counts, so the jobs finish out of order.
        const struct {
            const char* name;
            int channels, rate;
            double seconds;
        } inputs[] = {{"a.wav", 2, 44100, 0.4},
                      {"b.wav", 1, 48000, 0.1},
                      {"c.flac", 2, 96000, 0.2},
                      {"d.wav", 2, 22050, 0.05}};
        for (const auto& input : inputs) {
            Sound sound = testSignal(input.channels, input.rate, input.seconds);
            if (std::string(input.name).find(".flac") != std::string::npos)
                sound.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
            writeSound(path(input.name), sound);
            inputs_.push_back(path(input.name));
        }
    }

    // The batch's arguments: the options, every input, -o FOLDER.
    std::vector<std::string> batch(std::vector<std::string> options, const std::string& folder)
    {
        options.insert(options.end(), inputs_.begin(), inputs_.end());
        options.insert(options.end(), {"-o", path(folder)});
        return options;
    }

    std::vector<std::string> inputs_;
};

TEST_F(RenderBatch, EveryFileEqualsItsSingleRenderOnAnyNumberOfJobs)
{
    for (const char* jobs : {"1", "3", "8"}) {
        SCOPED_TRACE(jobs);
        const std::string folder = std::string("out-") + jobs;
        const RunResult result = runRender(batch({"-q", "-j", jobs, "--mix", "0.7"}, folder));
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out + result.err, "");
    }
    for (const char* name : {"a.wav", "b.wav", "c.flac", "d.wav"}) {
        SCOPED_TRACE(name);
        const RunResult single =
            runRender({"-q", "--mix", "0.7", path(name), path(std::string("single-") + name)});
        ASSERT_EQ(single.exitCode, 0) << single.err;
        const std::string expected = bytesOf(path(std::string("single-") + name));
        ASSERT_FALSE(expected.empty());
        for (const char* folder : {"out-1", "out-3", "out-8"})
            EXPECT_TRUE(bytesOf(path(std::string(folder) + "/" + name)) == expected) << folder;
    }
}

TEST_F(RenderBatch, AFailedFileFailsTheCallWhileTheOthersFinish)
{
    std::ofstream(path("broken.wav")) << "no sound in here";
    inputs_.insert(inputs_.begin() + 1, path("broken.wav"));
    // An output already there is kept, and that file fails too.
    ASSERT_EQ(mkdir(path("out").c_str(), 0700), 0);
    std::ofstream(path("out/d.wav")) << "keep me";

    const RunResult result = runRender(batch({"-j", "4"}, "out"));
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("cannot read '" + path("broken.wav") + "'"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("exists (--force replaces it)"), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2) << result.err;
    EXPECT_EQ(bytesOf(path("out/d.wav")), "keep me");
    for (const char* name : {"a.wav", "b.wav", "c.flac"})
        EXPECT_EQ(readSound(path(std::string("out/") + name)).channels > 0, true) << name;
    EXPECT_NE(result.out.find("broken.wav  failed"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("3 of 5 files rendered"), std::string::npos) << result.out;

    // Nothing half written: only the finished outputs (and the kept file) are in the folder.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path("out")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.wav", "b.wav", "c.flac", "d.wav"}));
}

TEST_F(RenderBatch, SummaryTableGivesLengthTailPeakAndClipping)
{
    const RunResult result = runRender(batch({"--tail", "0.5", "--format", "pcm24"}, "out"));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // a.wav: 0.4 s of input and the fixed 0.5 s tail.
    EXPECT_NE(result.out.find("a.wav      0.900 s     0.500 s"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("file        length  tail added       peak  over 0 dBFS"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("4 of 4 files rendered"), std::string::npos) << result.out;
}

TEST_F(RenderBatch, NeverWritesOverAnInputAndRefusesClashingNames)
{
    // The folder of the inputs: every output would be its own input.
    const RunResult same = runRender(batch({"--force"}, ""));
    EXPECT_EQ(same.exitCode, 2);
    EXPECT_EQ(std::count(same.err.begin(), same.err.end(), '\n'), 4) << same.err;
    EXPECT_NE(same.err.find("is the input file"), std::string::npos) << same.err;

    // Two inputs of one name from different folders would write one output.
    ASSERT_EQ(mkdir(path("other").c_str(), 0700), 0);
    writeSound(path("other/a.wav"), testSignal(1, 44100, 0.05));
    inputs_.push_back(path("other/a.wav"));
    const RunResult clash = runRender(batch({"-q"}, "out"));
    EXPECT_EQ(clash.exitCode, 2);
    EXPECT_NE(clash.err.find("would both be written to"), std::string::npos) << clash.err;
    // The table's two rows of that name say which input each is.
    const RunResult table = runRender(batch({"-f"}, "out"));
    EXPECT_NE(table.out.find("a.wav (from " + path("a.wav") + ")"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("a.wav (from " + path("other/a.wav") + ")"), std::string::npos)
        << table.out;
}

TEST_F(RenderBatch, UsageErrors)
{
    const RunResult none = runRender({"-o", path("out")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("-o needs at least one input"), std::string::npos);
    const RunResult jobs = runRender(batch({"-j", "0"}, "out"));
    EXPECT_EQ(jobs.exitCode, 1);
    EXPECT_NE(jobs.err.find("-j takes a job count"), std::string::npos);
}

}  // namespace
}  // namespace fenmoor::rendertest
