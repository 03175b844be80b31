// The reverb engine: one EngineState and the per-sample frame that runs on it.
//
//   StereoEngine  the VST effect's engine: two channels sharing positions and the cycle clock,
//                 the single-precision fused multiply-add (hardware when the CPU has it, else a
//                 correctly rounded software form with the same results).
//   MonoEngine    one Audio Unit kernel's engine: one channel, the fused operation evaluated in
//                 double and rounded to single.
//   KernelPair    two Audio Unit kernels side by side: their memories and registers in one
//                 state, both channels in one SSE register, and each channel exactly the bits of
//                 a MonoEngine of its own (its own noise state and seed, its own input guard and
//                 runaway clearing). The kernels of one unit always run the same frames with the
//                 same settings, so they share positions and the cycle clock. KernelBank
//                 (kernel_bank.h) runs any number of kernels this way.
//
// The fused form decides how two channels relate: with the single-precision form they are the
// VST effect's coupled stereo pair (its right noise state steps once more when close to the
// left), with the double-rounded form two separate kernels.
//
// Threads: reset and process run on the caller's processing thread and must not overlap.
// Nothing here allocates, locks or calls the platform.
#pragma once

#include <cstdint>

#include "block_settings.h"
#include "engine_state.h"
#include "fused.h"

namespace fenmoor {

// Working memory of one processing call when whole smoothing stages are in use: the frames run
// in chunks, the network first, then the distance chain over all cycles of the chunk, then the
// interpolation. Nothing here carries over from one chunk to the next.
template <int Channels>
struct ChunkScratch {
    static constexpr int frames = 256;
    float chainInput[frames][Channels];   // u of each cycle of the chunk
    float results[frames + 2][Channels];  // the two results before the chunk, then each cycle's
    float weight[frames];                 // the cycle accumulator after each frame
    int32_t cyclesSoFar[frames];          // cycles of the chunk up to and including each frame
};

template <int Channels, FusedForm Form>
class Engine {
public:
    static constexpr int channels = Channels;

    // The state is zeroed here; reset() must run before the first process call.
    Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // [audio-thread or while not processing] Defined start state, fresh noise seeds.
    void reset(RandomDraw draw) { state_.reset(draw); }
    // [audio-thread or while not processing] One kernel of a KernelPair back to its start: its
    // memories and registers cleared, a fresh seed drawn for it, and the shared positions and
    // cycle clock at their start (the unit resets all its kernels together).
    void resetChannel(int channel, RandomDraw draw) { state_.resetChannel(channel, draw); }

    // [audio-thread] Runs `frames` frames. in[c] and out[c] point to channel c's samples,
    // `stride` samples apart; an output may be the same memory as its input. Double samples
    // are narrowed to single precision on reading and the result widened on writing.
    void process(const BlockSettings& settings, const float* const* in, float* const* out,
                 uint32_t frames, uint32_t stride = 1);
    void process(const BlockSettings& settings, const double* const* in, double* const* out,
                 uint32_t frames, uint32_t stride = 1);

    // Which implementation of the single-precision fused multiply-add runs (tests and
    // benchmarks force one; the default is hardware when present). The double-rounded form has
    // one implementation; on x86 Hardware runs it in the encoding of CPUs with the fused
    // instruction, Software in plain SSE2, with the same results.
    void setFusedPath(FusedPath path) { path_ = resolveFusedPath(path); }
    FusedPath fusedPath() const { return path_; }

    EngineState<Channels>& state() { return state_; }
    const EngineState<Channels>& state() const { return state_; }

private:
    EngineState<Channels> state_;
    ChunkScratch<Channels> scratch_;
    FusedPath path_ = resolveFusedPath(FusedPath::Automatic);
};

using StereoEngine = Engine<2, FusedForm::Single>;
using MonoEngine = Engine<1, FusedForm::DoubleRounded>;
using KernelPair = Engine<2, FusedForm::DoubleRounded>;

extern template class Engine<2, FusedForm::Single>;
extern template class Engine<1, FusedForm::DoubleRounded>;
extern template class Engine<2, FusedForm::DoubleRounded>;
// The single-precision form on one channel exists so that it can be tested on its own.
extern template class Engine<1, FusedForm::Single>;

}  // namespace fenmoor
