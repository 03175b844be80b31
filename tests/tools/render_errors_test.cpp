// fenmoor-render's refusals: each one exits with its code, says why in one line on stderr,
// prints nothing on stdout, leaves the input alone and leaves no file behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "render_harness.h"

namespace fenmoor::rendertest {
namespace {

// Gives each test a short stereo input and a copy of its bytes. expectRefusal() compares the input
// with that copy after each run, so a test that rewrites input_ must refresh inputBytes_ too.
class RenderErrors : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        input_ = path("in.wav");
        writeSound(input_, testSignal(2, 44100, 0.05));
        inputBytes_ = contents(input_);
    }

    static std::string contents(const std::string& file)
    {
        std::ifstream stream(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }

    // Runs, then checks the code, the one-line message, the untouched input and folder.
    void expectRefusal(const std::vector<std::string>& args, int code, const std::string& says,
                       long fileSizeLimit = 0)
    {
        // Taken just before the run, so files the test itself has put in the folder are allowed
        // and only what the renderer adds or removes shows up.
        const std::vector<std::string> before = listing();
        const RunResult result = runRender(args, fileSizeLimit);
        EXPECT_EQ(result.exitCode, code) << result.err;
        EXPECT_NE(result.err.find(says), std::string::npos) << result.err;
        // Exactly one line break: a second message, a usage text or a progress line would fail the
        // test even when the expected words are there.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(listing(), before);
        EXPECT_EQ(contents(input_), inputBytes_);
    }

    std::string input_;
    std::string inputBytes_;
};

TEST_F(RenderErrors, BadOptionValuesAreUsageErrorsNamingTheOption)
{
    struct Case {
        std::vector<std::string> options;
        const char* says;
    };
    // Most cases lie just past a limit, such as damping 10 for 0..9. Others give a fraction, nan,
    // too few values or options that contradict each other.
    const Case cases[] = {
        {{"--damping", "10"}, "--damping takes a whole step 0..9"},
        {{"--damping", "2.5"}, "--damping"},
        {{"--unsolid", "5"}, "--unsolid takes a whole step 0..4"},
        {{"--unreflc", "-1"}, "--unreflc"},
        {{"--predelay", "999"}, "--predelay takes a whole step 0..998"},
        {{"--mix", "1.5"}, "--mix takes a number 0..1"},
        {{"--distance=x"}, "--distance"},
        {{"--block", "0"}, "--block"},
        {{"--tail", "-1"}, "--tail"},
        {{"--as", "clap"}, "--as takes vst or au"},
        {{"--vst-values", "0.5,0.5,0.5"}, "--vst-values takes six"},
        {{"--au-values", "6,3,3,3,0.5,nan"}, "--au-values"},
        {{"--vst-values", "0,0,0,0,0,0", "--mix", "1"}, "sets all six"},
        {{"--au-values", "6,3,3,3,0.5,0", "--as", "vst"}, "--au-values needs --as au"},
        {{"--format", "pcm12"}, "--format takes"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back(input_);
        args.push_back(path("out.wav"));
        SCOPED_TRACE(c.options[0]);
        expectRefusal(args, 1, c.says);
    }
    // The option stands last, so there is no argument left to take as its value.
    expectRefusal({input_, path("out.wav"), "--damping"}, 1, "--damping needs a value");
    expectRefusal({input_}, 1, "needs an input and an output");
    // These two fail on the output's name alone: one extension is unknown, the other belongs to a
    // format that cannot hold float samples.
    expectRefusal({input_, path("out.xyz")}, 1, "unknown output format '.xyz'");
    expectRefusal({"--format", "float", input_, path("out.ogg")}, 1, "not available for .ogg");
}

TEST_F(RenderErrors, MissingOrUnreadableInput)
{
    expectRefusal({path("absent.wav"), path("out.wav")}, 2, "cannot open input");
    std::ofstream(path("noise.wav")) << "not a sound file at all";
    expectRefusal({path("noise.wav"), path("out.wav")}, 2, "cannot read");
    // The scratch folder itself serves as the input: it exists, but is no file.
    expectRefusal({folder_, path("out.wav")}, 2, "is a folder");
}

TEST_F(RenderErrors, ExistingOutputNeedsForce)
{
    std::ofstream(path("out.wav")) << "keep me";
    expectRefusal({input_, path("out.wav")}, 2, "exists (--force replaces it)");
    // The listing compares names only, so the content of the kept file needs its own check.
    EXPECT_EQ(contents(path("out.wav")), "keep me");
}

TEST_F(RenderErrors, NeverWritesOverItsInputByAnyPath)
{
    // The symbolic and the hard link reach the input under other names, so comparing path strings
    // would not reveal that input and output are one file.
    ASSERT_EQ(symlink(input_.c_str(), path("link.wav").c_str()), 0);
    ASSERT_EQ(link(input_.c_str(), path("hard.wav").c_str()), 0);
    for (const std::string& output :
         {input_, folder_ + "/./in.wav", path("link.wav"), path("hard.wav")}) {
        // --force is given, so the refusal cannot come from the rule about existing outputs.
        SCOPED_TRACE(output);
        expectRefusal({"--force", input_, output}, 2, "is the input file");
    }
}

TEST_F(RenderErrors, NeverReplacesAnythingButAFile)
{
    // Opening a pipe for writing normally blocks until a reader comes, and none does here, so the
    // output's type has to be found out before such an open.
    ASSERT_EQ(mkfifo(path("pipe.wav").c_str(), 0600), 0);
    expectRefusal({"--force", input_, path("pipe.wav")}, 2, "not a regular file");
    ASSERT_EQ(mkdir(path("folder.wav").c_str(), 0700), 0);
    expectRefusal({"--force", input_, path("folder.wav")}, 2, "is a folder");
}

TEST_F(RenderErrors, UnwritableFolderOrFullDiskLeavesNothing)
{
    // A regular file stands where the path needs a folder, so nothing can be created below it.
    std::ofstream(path("plain")) << "a file, not a folder";
    expectRefusal({input_, path("plain/out.wav")}, 2, "cannot write in folder");
    // /proc takes no new files even from root, so this case also holds where permission bits would
    // not stop the test's user.
    expectRefusal({input_, "/proc/fenmoor-render-out.wav"}, 2, "cannot write in folder");
    EXPECT_NE(access("/proc/fenmoor-render-out.wav", F_OK), 0);

    // Writes past 400 KB fail as on a full disk, in the middle of the render.
    writeSound(input_, testSignal(2, 44100, 1.0));
    // The input was just rewritten, so the old copy would make expectRefusal() report a changed
    // input.
    inputBytes_ = contents(input_);
    // One second of stereo float is 44100 * 2 * 4 = 352800 bytes, below the limit of 409600, so
    // the failing write comes only once the tail is being added.
    expectRefusal({input_, path("out.wav")}, 2, "cannot write", 400 * 1024);
}

// Whether process `pid` holds a file open in `folder` (an unnamed one shows as "#NUMBER").
bool holdsFileIn(pid_t pid, const std::string& folder)
{
    // With an error code the iterator starts out at its end if the process's fd folder cannot be
    // opened, which gives false instead of an exception.
    std::error_code error;
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        // A descriptor may be closed between being listed and being read. The link then reads as
        // an empty path, which does not match.
        const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
        // rfind() from position 0 tests the start of the string only. The added slash keeps a
        // folder whose name merely begins the same from matching.
        if (target.rfind(folder + "/", 0) == 0) return true;
    }
    return false;
}

TEST_F(RenderErrors, KilledRenderLeavesNothing)
{
    // A long render, killed with SIGKILL (no handler runs) while its output is open.
    const std::vector<std::string> before = listing();
    // execv() takes pointers to non-const characters, hence the named strings. They are built
    // before fork(), so the child has nothing to allocate.
    std::string binary = FENMOOR_RENDER_BINARY, tail = "--tail", seconds = "600", in = input_,
                out = path("out.wav");
    char* argv[] = {binary.data(), tail.data(), seconds.data(), in.data(), out.data(), nullptr};
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(argv[0], argv);
        // Reached only if execv() fails. _exit() skips the exit handlers and stream buffers copied
        // from the test process, which would otherwise run or be written twice.
        _exit(127);
    }
    ASSERT_GT(child, 0);
    bool open = false;
    // Polls with a sleep of 1 ms, so it gives up after 10000 tries, about ten seconds or somewhat
    // more.
    for (int wait = 0; wait < 10000 && !open; ++wait) {
        open = holdsFileIn(child, folder_);
        if (!open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Killed and reaped before any check, so that no outcome leaves the child running.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(open);
    // Shows that the signal ended the render; with a tail of 600 s it should be far from finished
    // by then.
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(listing(), before);
}

TEST_F(RenderErrors, MoreThanTwoChannelsPointToTheAudioUnitForm)
{
    // Three channels are one more than the VST form takes, and that form is the one used when --as
    // is absent.
    writeSound(input_, testSignal(3, 48000, 0.05));
    inputBytes_ = contents(input_);
    expectRefusal({input_, path("out.wav")}, 2, "use --as au");
}

TEST_F(RenderErrors, PluginThatIsNoPlugin)
{
    expectRefusal({"--plugin", input_, input_, path("out.wav")}, 2, "cannot load plug-in");
    // This library does load, so the refusal has to come from the search for the entry point,
    // unlike the sound file above.
    expectRefusal({"--plugin", FENMOOR_NOT_A_PLUGIN, input_, path("out.wav")}, 2,
                  "no Fenmoor plug-in");
}

}  // namespace
}  // namespace fenmoor::rendertest
