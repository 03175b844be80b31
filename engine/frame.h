// The per-sample frame: input guard, cycle clock, and on a cycle the network (early stage,
// feedback matrix, output stage); on every frame the interpolation and the noise advance.
//
// Internal to the engine: written once over a lanes type (lanes.h) that does each operation for
// every channel at once, and instantiated by engine_impl.h per fused-operation implementation.
// The frame loops (engine_impl.h) carry the cycle accumulator and the noise states from frame
// to frame in registers and keep them in the state between calls.
#pragma once

#include <cmath>
#include <cstdint>

#include "block_settings.h"
#include "cycle_clock.h"
#include "early_stage.h"
#include "engine_state.h"
#include "frame_values.h"
#include "lanes.h"
#include "matrix.h"
#include "output_stage.h"

namespace fenmoor::frame {

using ::fenmoor::cycleThreshold;
constexpr double nearSilence = 1.18e-23;  // inputs below this are replaced by noise
// The smallest float whose double is at least 1.18e-23: |x| >= nearSilenceFloat exactly when
// the widened |x| >= 1.18e-23.
constexpr float nearSilenceFloat = 0x1.c87d8cp-77f;
constexpr double noiseScale = 1.18e-17;  // noiseState * 1.18e-17 < 5.1e-8
// Inputs beyond this magnitude are held at it: far above any audio level, low enough that
// no stage of the network can overflow.
constexpr float inputBound = 1.0e9f;

inline float guardInput(float x, uint32_t noise)
{
    const double magnitude = std::fabs(static_cast<double>(x));
    if (magnitude >= nearSilence && magnitude <= inputBound) return x;
    if (magnitude > inputBound && magnitude <= 3.5e38) return x < 0.0f ? -inputBound : inputBound;
    // Near silence, NaN or infinity.
    return static_cast<float>(static_cast<double>(noise) * noiseScale);
}

// The input guard for every channel: a sample below 1.18e-23 in magnitude (zero included), NaN
// or infinite is replaced by the channel's noise value; one beyond the input bound is held at it.
template <class L, int N>
inline typename L::V guarded(typename L::Noise noise, typename L::V input)
{
    typename L::V v = input;
    if (__builtin_expect(L::guardQuiet(v, noise, nearSilenceFloat, inputBound, noiseScale), 1))
        return v;
    uint32_t states[N];
    L::noiseStates(noise, states);
    alignas(8) float safe[N];
    L::store(safe, input);
    for (int ch = 0; ch < N; ++ch) safe[ch] = guardInput(safe[ch], states[ch]);
    return L::load(safe);
}

// The clock, noise and matrix run a frame loop carries from frame to frame: loaded from the
// state at the start of a call, stored back at its end.
template <class L, int N>
struct FrameClock {
    float accum;
    typename L::Noise noise;
    int32_t matrixRun;
    int32_t matrixRunLeft;

    explicit FrameClock(const EngineState<N>& st)
        : accum(st.cycleAccum),
          noise(L::loadNoise(st.noiseState)),
          matrixRun(st.matrixRun),
          matrixRunLeft(st.matrixRunLeft)
    {
    }
    // The noise from elsewhere (the lanes take it from states formed ahead).
    FrameClock(const EngineState<N>& st, typename L::Noise n)
        : accum(st.cycleAccum), noise(n), matrixRun(st.matrixRun), matrixRunLeft(st.matrixRunLeft)
    {
    }
    void storeTo(EngineState<N>& st) const
    {
        st.cycleAccum = accum;
        L::storeNoise(st.noiseState, noise);
        st.matrixRun = matrixRun;
        st.matrixRunLeft = matrixRunLeft;
    }
    // A cycle's step of the matrix positions, as EngineState::stepMatrix, on the copy.
    void stepMatrix(EngineState<N>& st)
    {
        if (EngineState<N>::countMatrixRun(matrixRun, matrixRunLeft)) return;
        st.matrixRun = matrixRun;
        st.endMatrixRun();
        matrixRun = st.matrixRun;
        matrixRunLeft = st.matrixRunLeft;
    }
};

// The network of one cycle for every channel: early stage, matrix, and the output stage up to
// the distance chain. Returns u, the value that enters the whole smoothing stages.
template <class L, int N>
inline typename L::V cycleNetwork(EngineState<N>& st, const FrameValues<L>& f,
                                  FrameClock<L, N>& clock, typename L::V dry)
{
    const typename L::V early = earlyStage<L>(st, f, dry);
    const LaneValues<L> d = matrixStep<L>(st, f, st.matrixStart, clock.matrixRun, early);
    clock.stepMatrix(st);
    return outputStage<L>(st, f, d, early, dry);
}

// One frame for every channel of the state, the cycle's result formed at once (no whole
// smoothing stage is in use). input() gives the frame's samples (read on a cycle only),
// output(y) takes its outputs; prev and last are the results of the two cycles before. Prime:
// the frame primes the distance cells, as every frame must while primeDue() holds.
template <class L, bool Prime, int N, class Input, class Output>
inline void run(EngineState<N>& st, const FrameValues<L>& f, FrameClock<L, N>& clock,
                typename L::V& prev, typename L::V& last, Input input, Output output)
{
    clock.accum = clock.accum + f.cycleStep;
    if (clock.accum > cycleThreshold) {
        const typename L::V u = cycleNetwork<L>(st, f, clock, guarded<L, N>(clock.noise, input()));
        if constexpr (Prime) prime<L>(st, f.distanceCount, u);
        prev = last;
        last = u;
        clock.accum = 0.0f;
    }
    output(L::add(prev, L::mul(L::sub(last, prev), L::broadcast(clock.accum))));

    // Noise advance; in stereo the right state steps once more when the two are close.
    clock.noise = L::advancedNoise(clock.noise);
}

}  // namespace fenmoor::frame
