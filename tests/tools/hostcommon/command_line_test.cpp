// The hosts' shared command line: options with values, bounded numbers, the two commands and
// the one line every refusal prints.
#include <gtest/gtest.h>

#include <vector>

#include "command_line.h"

namespace fenmoor::host {
namespace {

// What one run of parse() leaves behind. The numbers start at 0 and the name empty, so an option
// that was not given shows as such.
struct Outcome {
    bool ok = false;
    Command command;
    double block = 0.0, rate = 0.0;
    std::string name, error;  // error: what was printed on stderr
};

// A host's loop in little: --block, --rate, --name take values.
Outcome parse(std::vector<std::string> args)
{
    // Stands where a real argv has the program's name. parse() takes args by value, so this
    // insertion stays out of the caller's list.
    args.insert(args.begin(), "fenmoor-testhost");
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not grow or change from here on.
    for (std::string& a : args) argv.push_back(a.data());
    Outcome out;
    ::testing::internal::CaptureStderr();
    // Built with the capture already running, so that a message printed during construction would
    // land in out.error too.
    CommandLine cli(ErrorLine{"fenmoor-testhost"}, static_cast<int>(argv.size()), argv.data());
    // The lambda lets a refusal leave the loop early and still reach the end of the capture below.
    // Returning from parse() itself would leave stderr captured, and googletest aborts when a
    // second capture starts.
    out.ok = [&] {
        while (cli.next()) {
            // Only the chosen branch runs. An option's reader also takes the argument after it:
            // with "--name -x" the -x becomes the name and is not looked at as an option.
            const bool step = cli.arg() == "--block"  ? cli.blockFrames(out.block)
                              : cli.arg() == "--rate" ? cli.sampleRate(out.rate)
                              : cli.arg() == "--name" ? cli.value(out.name)
                                                      : cli.positional();
            if (!step) return false;
        }
        // Reached only when no step refused, so a bad option is reported before a wrong number of
        // words. PLUGIN is the word the usage line shows for the target.
        return cli.command("PLUGIN", out.command);
    }();
    out.error = ::testing::internal::GetCapturedStderr();
    return out;
}

TEST(CommandLine, ReadsCommandsAndOptionsInAnyOrder)
{
    Outcome info = parse({"info", "--block", "64", "fm.so"});
    ASSERT_TRUE(info.ok) << info.error;
    EXPECT_EQ(info.command.name, "info");
    EXPECT_EQ(info.command.target, "fm.so");
    EXPECT_EQ(info.block, 64.0);
    EXPECT_EQ(info.error, "");

    Outcome render =
        parse({"render", "fm.so", "in.wav", "out.wav", "--rate", "44100", "--name", "-x"});
    ASSERT_TRUE(render.ok) << render.error;
    EXPECT_EQ(render.command.name, "render");
    EXPECT_EQ(render.command.target, "fm.so");
    EXPECT_EQ(render.command.input, "in.wav");
    EXPECT_EQ(render.command.output, "out.wav");
    EXPECT_EQ(render.rate, 44100.0);
    EXPECT_EQ(render.name, "-x");  // a value may start with a dash
}

TEST(CommandLine, RefusesWithOneLineNamingTheProgram)
{
    // Shared by the four cases whose words don't add up to a command.
    const std::string usage =
        "fenmoor-testhost: usage: fenmoor-testhost info PLUGIN | render "
        "PLUGIN IN.wav OUT.wav [options]\n";
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{}, "fenmoor-testhost: usage: fenmoor-testhost info|render PLUGIN ...\n"},
        {{"info"}, usage},
        {{"render", "fm.so", "in.wav"}, usage},
        {{"info", "fm.so", "extra"}, usage},
        {{"play", "fm.so"}, usage},
        {{"render", "fm.so", "a.wav", "a.wav"},
         "fenmoor-testhost: the output would overwrite the input a.wav\n"},
        {{"info", "fm.so", "--bogus"}, "fenmoor-testhost: unknown option --bogus\n"},
        {{"info", "fm.so", "--block"}, "fenmoor-testhost: missing value after --block\n"},
        {{"--block", "0", "info", "fm.so"},
         "fenmoor-testhost: --block wants 1 to 1048576 frames, not 0\n"},
        {{"--block", "1048577", "info", "fm.so"},
         "fenmoor-testhost: --block wants 1 to 1048576 frames, not 1048577\n"},
        {{"--block", "64k", "info", "fm.so"},
         "fenmoor-testhost: --block wants 1 to 1048576 frames, not 64k\n"},
        {{"--rate", "", "info", "fm.so"},
         "fenmoor-testhost: --rate wants a sample rate in Hz, not \n"},
        {{"--rate", "nan", "info", "fm.so"},
         "fenmoor-testhost: --rate wants a sample rate in Hz, not nan\n"},
        {{"--rate", "1e8", "info", "fm.so"},
         "fenmoor-testhost: --rate wants a sample rate in Hz, not 1e8\n"},
    };
    for (const auto& c : cases) {
        const Outcome out = parse(c.args);
        EXPECT_FALSE(out.ok) << c.error;
        // The whole text is compared, so a second line or a missing newline fails as well.
        EXPECT_EQ(out.error, c.error);
    }
}

TEST(CommandLine, BoundsAreInclusive)
{
    EXPECT_EQ(parse({"--block", "1", "info", "p"}).block, 1.0);
    // One frame more, 1048577, is refused in the table above.
    EXPECT_EQ(parse({"--block", "1048576", "info", "p"}).block, 1048576.0);
    EXPECT_EQ(parse({"--rate", "1e7", "info", "p"}).rate, 1.0e7);
}

TEST(CommandLine, ReadsSettingsWithAndWithoutAFrame)
{
    // The defaults let a refused row give just its text and false.
    const struct {
        const char* text;
        bool ok, timed = false;
        double frame = 0, id = 0, value = 0;
    } cases[] = {
        {"3=0.25", true, false, 0, 3, 0.25},
        {"128:5=-1e3", true, true, 128, 5, -1000},
        {"0:0=0", true, true, 0, 0, 0},
        {"1:2:3=4", false},  // one frame at most
        {"3=0.5:1", false},  // a colon after the = is part of no number
        {"3", false},
        {"=1", false},
        {"3=", false},
        {":3=1", false},
        {"x:3=1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Made anew for each row, so no field can carry over from the row before.
        Setting s;
        ASSERT_EQ(parseSetting(c.text, s), c.ok);
        if (!c.ok) continue;
        // Tells "0:0=0", timed at frame 0, from a setting without a frame, whose expected frame is
        // 0 too.
        EXPECT_EQ(s.timed, c.timed);
        EXPECT_EQ(s.frame, c.frame);
        EXPECT_EQ(s.id, c.id);
        EXPECT_EQ(s.value, c.value);
    }
}

}  // namespace
}  // namespace fenmoor::host
