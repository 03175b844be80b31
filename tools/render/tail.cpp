/*
 * Counts the silent frames that follow the input until they reach a limit or, in automatic mode, a
 * long enough quiet run. The caller asks nextBlock for a size, renders that many frames and hands
 * them to accept. Only accept advances the count, so each block has to go through it before the
 * next is asked for. The free functions at the end turn a form's controls into frame counts, the
 * guard among them.
 */
#include "tail.h"

#include <algorithm>
#include <cmath>

#include "block_settings.h"
#include "cycle_clock.h"
#include "matrix_bounds.h"

namespace fenmoor::render {

Tail::Tail(std::optional<double> seconds, double sampleRate, uint64_t guardFrames, float level)
    : automatic_(!seconds),
      level_(level > 0.0f ? level : quietLevel),
      limitFrames_(static_cast<uint64_t>(
          std::llround((seconds ? *seconds : longestAutoTailSeconds) * sampleRate))),
      guardFrames_(guardFrames),
      quietFrames_(static_cast<uint64_t>(std::ceil(quietSeconds * sampleRate))),
      done_(limitFrames_ == 0)
{
}

uint32_t Tail::nextBlock(uint32_t blockFrames) const
{
    if (done_) return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(blockFrames, limitFrames_ - rendered_));
}

uint32_t Tail::accept(const float* samples, uint32_t frames, int channels)
{
    uint32_t kept = frames;
    if (automatic_) {
        for (uint32_t f = 0; f < frames; ++f) {
            bool quiet = true;
            // The negated comparison makes a NaN sample count as loud; one loud channel is enough
            // to break the run.
            for (int c = 0; c < channels; ++c)
                if (!(std::fabs(samples[f * channels + c]) < level_)) quiet = false;
            quietRun_ = quiet && rendered_ + f >= guardFrames_ ? quietRun_ + 1 : 0;
            // The quiet run itself stays in the file and may span blocks: with 4800 quiet frames
            // wanted and a guard of 10000, an output that is quiet throughout ends after 14800
            // frames.
            if (quietRun_ >= quietFrames_) {
                kept = f + 1;
                done_ = true;
                break;
            }
        }
    }
    rendered_ += kept;
    // A quiet run that completes on the last allowed frame has already set done_ and is not
    // reported as capped.
    if (rendered_ >= limitFrames_ && !done_) {
        done_ = true;
        capped_ = automatic_;
    }
    return kept;
}

void Tail::inputWasQuiet()
{
    if (automatic_) done_ = true;
}

namespace {

BlockSettings settingsOf(bool vstForm, const float controls[controlCount], double sampleRate)
{
    return vstForm ? vstBlockSettings(controls, static_cast<float>(sampleRate),
                                      nativeCycleStepPrecision, VstEntryPrecision::Single)
                   : auBlockSettings(controls, sampleRate);
}

}  // namespace

uint64_t framesPerCycle(bool vstForm, const float controls[controlCount], double sampleRate)
{
    return static_cast<uint64_t>(
        fenmoor::framesPerCycle(settingsOf(vstForm, controls, sampleRate).cycleStep));
}

uint64_t tailGuardFrames(bool vstForm, const float controls[controlCount], double sampleRate)
{
    const BlockSettings settings = settingsOf(vstForm, controls, sampleRate);
    const int64_t cycles = int64_t{settings.predelayLength} + settings.diffuserLength1 +
                           settings.diffuserLength2 + settings.diffuserLength3 +
                           longestMatrixPathCycles();
    // A cycle runs on the frame whose accumulated step passes the threshold, at most one per
    // frame: one frame per cycle up to 48000 Hz, more above.
    const int32_t frames = fenmoor::framesPerCycle(settings.cycleStep);
    return static_cast<uint64_t>(cycles) * static_cast<uint64_t>(frames);
}

}  // namespace fenmoor::render
