// The output sound file, written safely: into a temporary file in the output's folder, which
// becomes the output by a rename only when everything is written and synced. On any failure,
// on destruction before commit and on SIGINT, SIGTERM or SIGHUP the temporary file (of every
// file being written at once) is removed, so a failed render leaves no file behind and never
// a half-written output.
#pragma once

#include <sndfile.h>

#include <string>

namespace fenmoor::render {

// Output files open at once that a signal still cleans up; bounds the parallel jobs.
constexpr int maxOpenOutputs = 256;

class OutputFile {
public:
    OutputFile() = default;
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
    std::string path_;
    std::string tempPath_;
    SNDFILE* sound_ = nullptr;
    int fd_ = -1;
    int pendingSlot_ = -1;  // this file's entry for the signal handler
};

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary file before the process ends, and
// a write beyond the file size limit fail instead of ending the process.
void removeTemporaryOnSignal();

}  // namespace fenmoor::render
