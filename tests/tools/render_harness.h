// Running fenmoor-render from the tests: a scratch folder per test, sound files written and
// read with libsndfile, and the renderer run as a child process with its exit code and output.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fenmoor::rendertest {

struct RunResult {
    int exitCode = -1;  // the child's exit status; -1 when it did not exit normally
    std::string out;    // stdout
    std::string err;    // stderr
};

// Runs fenmoor-render with `args`. `fileSizeLimit` > 0 caps the size of any file the child
// writes (RLIMIT_FSIZE, which binds root too): a full disk, seen from the program, which
// must catch the signal that a write past the limit raises.
RunResult runRender(const std::vector<std::string>& args, long fileSizeLimit = 0);

struct Sound {
    int sampleRate = 0;
    int channels = 0;
    int format = 0;
    std::vector<float> samples;  // interleaved
    size_t frames() const { return channels ? samples.size() / channels : 0; }
};

// Writes `sound` with its libsndfile format (float WAV when 0); fails the test on error.
void writeSound(const std::string& path, const Sound& sound);

// Reads a sound file; fails the test on error.
Sound readSound(const std::string& path);

// A deterministic test signal: a click, then decaying noise, each channel different.
Sound testSignal(int channels, int sampleRate, double seconds);

// A fresh folder for one test, removed afterwards with everything in it.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string path(const std::string& name) const { return folder_ + "/" + name; }
    // Names in the scratch folder, sorted (hidden temporary files included).
    std::vector<std::string> listing() const;

    std::string folder_;
};

}  // namespace fenmoor::rendertest
