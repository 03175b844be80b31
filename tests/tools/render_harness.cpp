/*
 * Runs the renderer as a child process and handles the sound files the tests feed it and read
 * back. A run captures stdout and stderr in files outside the test's scratch folder, waits for the
 * child, then loads both texts into the result and deletes them. Signals are generated from a
 * fixed state, so a test can build the same input again for a reference render. The fixture's
 * folder must exist before paths or listings are used, and it is removed after the test.
 */
#include "render_harness.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fenmoor::rendertest {
namespace {

std::string slurp(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

RunResult runRender(const std::vector<std::string>& args, long fileSizeLimit)
{
    // Captured output goes to a folder of its own, so the test's folder listing stays exact.
    char pattern[] = "/tmp/fenmoor-render-run-XXXXXX";
    // mkdtemp fills in the X's in place and returns a pointer into pattern, which must therefore
    // outlive capture.
    const char* capture = mkdtemp(pattern);
    if (!capture) {
        ADD_FAILURE() << "mkdtemp failed";
        return {};
    }
    const std::string outPath = std::string(capture) + "/out";
    const std::string errPath = std::string(capture) + "/err";

    std::vector<std::string> argvText = {FENMOOR_RENDER_BINARY};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers refer into argvText, which must not change until execv; the closing null
    // marks the end of the list.
    for (std::string& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // 127 differs from the renderer's own codes 1 and 2. _exit skips the stdio flush and exit
        // handlers inherited from the test process, which could print its buffered output twice.
        if (out < 0 || err < 0) _exit(127);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        if (fileSizeLimit > 0) {
            // The limit survives execv and also covers the two capture files.
            const rlimit limit{static_cast<rlim_t>(fileSizeLimit),
                               static_cast<rlim_t>(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    RunResult result;
    int status = 0;
    // A child killed by a signal leaves exitCode at -1, so an uncaught file size signal fails a
    // test that expects 2.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    std::filesystem::remove_all(capture);
    return result;
}

void writeSound(const std::string& path, const Sound& sound)
{
    SF_INFO info{};
    info.samplerate = sound.sampleRate;
    info.channels = sound.channels;
    info.format = sound.format ? sound.format : SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    // EXPECT lets the function go on to close the file even after a short write.
    EXPECT_EQ(sf_writef_float(file, sound.samples.data(), static_cast<sf_count_t>(sound.frames())),
              static_cast<sf_count_t>(sound.frames()));
    EXPECT_EQ(sf_close(file), 0);
}

Sound readSound(const std::string& path)
{
    Sound sound;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    // ASSERT cannot be used in a function that returns a value; the caller gets an empty Sound
    // with frames() 0.
    if (!file) return sound;
    sound.sampleRate = info.samplerate;
    sound.channels = info.channels;
    sound.format = info.format;
    sound.samples.resize(static_cast<size_t>(info.frames) * info.channels);
    EXPECT_EQ(sf_readf_float(file, sound.samples.data(), info.frames), info.frames);
    sf_close(file);
    return sound;
}

Sound testSignal(int channels, int sampleRate, double seconds)
{
    Sound sound;
    sound.sampleRate = sampleRate;
    sound.channels = channels;
    const size_t frames = static_cast<size_t>(seconds * sampleRate);
    sound.samples.resize(frames * channels);
    uint32_t state = 12345u;
    for (size_t f = 0; f < frames; ++f) {
        const float decay = 1.0f - static_cast<float>(f) / static_cast<float>(frames);
        for (int c = 0; c < channels; ++c) {
            state = state * 1664525u + 1013904223u;
            // The upper 24 bits, 0..16777215, fit a float exactly and map to -1 up to just under
            // 1.
            const float noise = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
            // Channel c clicks at frame 100 x c, so channel 2 clicks at frame 200 and swapped
            // channels show.
            const bool click = f == static_cast<size_t>(c) * 100;
            sound.samples[f * channels + c] = click ? 0.9f : 0.3f * decay * decay * noise;
        }
    }
    return sound;
}

void RenderTest::SetUp()
{
    char pattern[] = "/tmp/fenmoor-render-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    folder_ = made;
}

void RenderTest::TearDown()
{
    // folder_ stays empty when SetUp could not make the folder, and then there is nothing to
    // remove.
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
}

std::vector<std::string> RenderTest::listing() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets two listings be compared with ==.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace fenmoor::rendertest
