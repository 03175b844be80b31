// How much silence follows the input: a fixed length, or the automatic tail that ends once
// the output has stayed below -100 dBFS for 100 ms (at most 30 s).
//
// The quiet run of the automatic tail is counted only after the signal's longest way through
// the network (predelay, the three diffusers and the longest memory of each matrix stage) has
// passed since the end of the input, so a long predelay on a fully wet mix cannot end the
// file before the reverb starts.
#pragma once

#include <cstdint>
#include <optional>

#include "controls.h"

namespace fenmoor::render {

constexpr float quietLevel = 1.0e-5f;    // -100 dBFS
constexpr float impulseFloor = 1.0e-6f;  // -120 dBFS: where an impulse response is cut
constexpr double quietSeconds = 0.1;
constexpr double longestAutoTailSeconds = 30.0;

class Tail {
public:
    // `seconds`: a fixed tail, unset for the automatic one. `guardFrames`: frames after the end
    // of the input before the quiet run counts. `level`: what counts as quiet (0: quietLevel).
    Tail(std::optional<double> seconds, double sampleRate, uint64_t guardFrames,
         float level = 0.0f);

    // Frames to render in the next tail block of at most `blockFrames`; 0 when the tail is done.
    uint32_t nextBlock(uint32_t blockFrames) const;

    // Takes a rendered tail block (interleaved) and returns how many of its frames belong to
    // the file; the tail is done after the last of them.
    uint32_t accept(const float* samples, uint32_t frames, int channels);

    bool done() const { return done_; }

    // The input never rose above the quiet level: the engine holds nothing but its own noise
    // floor, so the automatic tail ends at once (a 0-frame input gives a 0-frame output).
    void inputWasQuiet();

    // The automatic tail ended at its 30 s bound, not on a quiet run.
    bool capped() const { return capped_; }

private:
    bool automatic_;
    float level_;
    uint64_t limitFrames_;  // fixed length, or the 30 s bound
    uint64_t guardFrames_;
    uint64_t quietFrames_;
    uint64_t rendered_ = 0;
    uint64_t quietRun_ = 0;
    bool done_ = false;
    bool capped_ = false;
};

// Frames from one engine cycle to the next for the form's cycle step at the chosen controls
// and rate, which is also the number of frames up to and including the first cycle frame
// after a reset (the clock starts at 0).
uint64_t framesPerCycle(bool vstForm, const float controls[controlCount], double sampleRate);

// The guard of the automatic tail for the chosen controls (in the form's own domain).
uint64_t tailGuardFrames(bool vstForm, const float controls[controlCount], double sampleRate);

}  // namespace fenmoor::render
