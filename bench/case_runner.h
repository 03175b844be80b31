// Runs one render case block by block: owns the engine, its input and its output buffers.
//
// Construction resets the engine from a fixed seed and, for a silent-tail case, feeds it one
// second of noise first, so every run of a case renders the same samples. Each processing call
// takes its BlockSettings from the controls and the sample rate as the plug-in entry points do:
// the stereo effect through its settings cache, an Audio Unit slice derived afresh.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "bench_cases.h"
#include "block_settings.h"
#include "controls.h"
#include "engine.h"
#include "kernel_bank.h"

namespace fenmoor::bench {

// Frames of one benchmark iteration, in processing calls of the case's block size (512, the
// block size hosts commonly use, unless the case says otherwise).
constexpr uint32_t blockFrames = 512;

class CaseRunner {
public:
    explicit CaseRunner(const BenchCase& c);
    CaseRunner(const CaseRunner&) = delete;
    CaseRunner& operator=(const CaseRunner&) = delete;

    // blockFrames frames in processing calls of the case's block size.
    void renderBlock();

    // `frames` frames in calls of the case's block size, the last one shorter when needed.
    void render(uint64_t frames);

    // The fused path the engine runs (Software when the CPU lacks the instruction).
    FusedPath fusedPath() const;

    // The last output sample of channel 0, to keep the work observable.
    float lastOutput() const { return lastOutput_; }

private:
    void renderFrames(uint32_t frames);
    // What the plug-in does in one processing call: the block's settings as its entry point
    // takes them, then the engine's frames. Out of line, so that instruction counts can be
    // taken of the plug-in's own work alone (scripts/callgrind-engine.sh).
    __attribute__((noinline)) void processBlock(const float* const* in, float* const* out,
                                                uint32_t frames);

    BenchCase case_;
    float controls_[controlCount];
    int channels_ = 2;
    std::unique_ptr<StereoEngine> stereo_;
    std::unique_ptr<KernelBank> kernels_;  // Audio Unit cases: one or two kernels
    VstSettingsCache settingsCache_;       // the stereo effect's
    BlockSettings sliceSettings_;          // an Audio Unit slice's
    std::vector<float> noise_[2];          // a ring of noise per channel
    std::vector<float> silence_;
    std::vector<float> output_[2];
    uint32_t noiseCursor_ = 0;
    bool silent_ = false;
    float lastOutput_ = 0.0f;
};

}  // namespace fenmoor::bench
