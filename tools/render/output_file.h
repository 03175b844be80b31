// The output sound file, written safely: into an unnamed file in the output's folder (Linux's
// O_TMPFILE), which is linked under the output's name only when everything is written and
// synced, so even a killed process leaves nothing behind. Where the file system makes no
// unnamed file, into a hidden temporary file that becomes the output by a rename; on any
// failure, on destruction before commit and on SIGINT, SIGTERM or SIGHUP that file (of every
// file being written at once) is removed. A failed render leaves no file behind and never a
// half-written output.
#pragma once

#include <sndfile.h>

#include <memory>
#include <string>

namespace fenmoor::render {

struct FloatWavFile;

// Output files open at once that a signal still cleans up; bounds the parallel jobs.
constexpr int maxOpenOutputs = 256;

class OutputFile {
public:
    OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Creates the temporary file for `path` with `format`. `clip`: integer samples beyond
    // full scale saturate instead of wrapping.
    bool open(const std::string& path, int format, int channels, int sampleRate, bool clip,
              std::string& error);

    // Appends `frames` interleaved frames.
    bool write(const float* samples, sf_count_t frames, std::string& error);

    // Finishes the file and moves it to the output path; `replace`: an existing output is
    // replaced, else its appearance meanwhile is an error.
    bool commit(bool replace, std::string& error);

    // Removes the temporary file (also done by the destructor).
    void discard();

private:
    static int openUnnamed(const std::string& folder);
    bool nameUnnamed(bool replace, std::string& error);

    std::string path_;
    bool unnamed_ = false;
    std::string tempPath_;
    SNDFILE* sound_ = nullptr;
    int fd_ = -1;
    int pendingSlot_ = -1;  // this file's entry for the signal handler
    std::unique_ptr<FloatWavFile> floatWav_;  // float WAV: the header completed on the way
};

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary file before the process ends, and
// a write beyond the file size limit fail instead of ending the process.
void removeTemporaryOnSignal();

}  // namespace fenmoor::render
