// One sound file through the effect into another: the checks that keep the input safe, the
// optional loudness normalisation, and the atomic write.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "render.h"

namespace fenmoor::render {

struct FileOutcome {
    bool ok = false;
    std::string error;  // one line, when not ok
    int sampleRate = 0;
    uint64_t frames = 0;      // frames written
    uint64_t tailFrames = 0;  // of those, after the end of the input
    float peak = 0.0f;        // largest magnitude written, after any loudness gain
    uint64_t overFullScale = 0;  // samples above full scale (an integer encoding clips them)
    bool clips = false;          // the encoding clips at full scale (else keeps what is above)
    std::vector<std::string> warnings;  // one line each, for stderr

    // "N samples clipped", or for a float file "N samples above 0 dBFS (peak ...)".
    std::string overFullScaleText() const;
};

// Renders `input` into `output` as the options say. Never writes over the input, replaces an
// existing output only with --force, and leaves no file behind on failure. `onProgress` (may
// be empty) sees the frames of this file rendered so far, over every pass.
FileOutcome renderFile(const Options& options, const RenderPlan& plan, const std::string& input,
                       const std::string& output,
                       const std::function<void(uint64_t)>& onProgress = {});

// Whether `output` may be written: not the input (`input`, may be null), not a folder or
// anything but a regular file, and absent unless `force`. False and a one-line reason else.
bool checkOutputPath(const std::string& output, bool force, const struct stat* input,
                     std::string& error);

// Frames and rate of a sound file as libsndfile reports them; zeros when it cannot tell.
struct SoundShape {
    uint64_t frames = 0;
    int sampleRate = 0;
};
SoundShape soundShape(const std::string& path);

}  // namespace fenmoor::render
