// Renders: a stream of frames through the chosen processor, with its tail, into a sink.
//
// Every pass makes its own processor and seeds its noise from the C library's rand right
// after srand(1), under one lock: each file of a batch, and each pass over one file, gets the
// seeds of a fresh process, so parallel and serial batches and single renders agree bit for
// bit.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "options.h"

namespace fenmoor::render {

// Exit codes of fenmoor-render.
constexpr int exitSuccess = 0;
constexpr int exitUsage = 1;    // an option or its value is wrong
constexpr int exitFailure = 2;  // a file, plug-in or processing problem

// What the command line settles for every file: the form and its six control values.
struct RenderPlan {
    PluginForm form = PluginForm::Vst;
    float controls[controlCount] = {};
};

// The form and controls the options select. Throws UsageError; false and a reason when a
// --plugin binary cannot be probed.
bool planRender(const Options& options, RenderPlan& plan, std::string& error);

// Where the frames come from: a sound file's frames, then silence for the tail.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual int channels() const = 0;
    virtual int sampleRate() const = 0;
    virtual uint64_t frames() const = 0;  // 0 when unknown
    // Up to `maxFrames` interleaved frames; 0 at the end; -1 and a reason on failure.
    virtual int64_t read(float* interleaved, uint32_t maxFrames, std::string& error) = 0;
};

// Takes the output frames the file keeps (interleaved); false and a reason stops the pass.
using FrameSink = std::function<bool(const float* interleaved, uint32_t frames, std::string&)>;

struct PassSetup {
    RenderPlan plan;
    std::string plugin;  // empty: the linked engine
    uint32_t blockFrames = 512;
    std::optional<double> tailSeconds;  // unset: the automatic tail
    float quietLevel = 0.0f;            // level the automatic tail waits to stay below
};

struct PassCount {
    uint64_t frames = 0;      // frames kept
    uint64_t tailFrames = 0;  // of those, after the end of the input
    // The automatic tail stopped at its bound while its last block still peaked this far
    // below the output's peak (dB, <= 0); unset when it ended on its own.
    std::optional<double> cappedAtDb;
};

// A cut tail above this level relative to the output's peak is worth a warning.
constexpr double cappedTailWarningDb = -60.0;
// Sample rates the engine is made for; others are rendered with a warning.
constexpr int lowestSampleRate = 8000, highestSampleRate = 384000;

// The warning for a rate outside that range; empty inside it.
std::string sampleRateWarning(int sampleRate);

// The warning for a tail the bound cut above cappedTailWarningDb; empty otherwise.
std::string cappedTailWarning(const PassCount& count);

// One pass of `source` through a fresh processor into `sink`. `onProgress` (may be empty)
// sees the frames kept so far. False and a one-line reason on failure.
bool renderPass(const PassSetup& setup, FrameSource& source, const FrameSink& sink,
                PassCount& count, std::string& error,
                const std::function<void(const PassCount&)>& onProgress = {});

// The single render of the command line (INPUT OUTPUT) and its summary line; the exit code.
// Errors go to stderr as one line; a usage error found on the way throws UsageError.
int runRender(const Options& options);

}  // namespace fenmoor::render
