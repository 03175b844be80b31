// The feedback matrix of one cycle: four stages (A to D) of four lane memories, the lanes of
// each stage mixed into the next (2 * lane - sum of the four), the mix after stage D fed back
// into stage A with the block's gain, through the lane filters; and the runaway bound.
// Internal to the engine.
#pragma once

#include <cstdint>

#include "engine_state.h"
#include "frame_values.h"
#include "lanes.h"
#include "matrix_bounds.h"

namespace fenmoor::frame {

// A channel's matrix whose feedback leaves this bound (only possible below Damping step 1,
// where the matrix is not heard) is cleared before it can overflow.
constexpr float feedbackBound = 1.0e18f;
// Below Damping step 1 the matrix is not heard, but it keeps running with a loop gain of one
// (above one where the UnSolid filter lifts the highs), so its content can grow for as long as
// the setting stays, and all of it is heard the moment Damping reaches step 1. While the matrix
// is not heard, every cycle compares what it would put out, the sum of its four stage-D reads
// (the wet signal is that sum / 16), with this bound, and a channel whose sum leaves it has its
// matrix cleared; nothing of it is heard then. The sum is the check because it is what a
// listener would get: it follows the released peak more closely than the lane values do, so
// the bound can sit between the two limits that matter. Wet 6 (+15.6 dBFS) keeps a moderate
// stay exact (a second of -6 dBFS noise with no lane filtered builds a sum of 70 to 78), and
// what is heard after the switch stays near it: up to +17 dBFS from full-scale noise held for
// seconds to an hour at any filter steps. (Input still in the early stage at the switch comes
// on top of that, as the ordinary reverb of that input.)
constexpr float unheardSumBound = 96.0f;

// The four lane values read from one stage, and their negated sum.
template <class L>
struct LaneValues {
    typename L::V lane[matrixLanes];
    typename L::V sum;
};

// Stage k: each lane's memory gives up its oldest value (written `bound` cycles ago) and takes
// in[lane] in its place. `cells` is the matrix's block of cells moved on by the run, so that a
// memory's cell is found from its run's start position. The positions are read once, before
// the stage writes anything.
template <class L, int N>
inline LaneValues<L> stage(float (*cells)[N], int k, const int32_t (&positions)[matrixLanes],
                           const typename L::V (&in)[matrixLanes])
{
    float* cell[matrixLanes];
#pragma GCC unroll 4
    for (int l = 0; l < matrixLanes; ++l) cell[l] = (cells + matrixOffsets.at[k][l])[positions[l]];
    LaneValues<L> out;
#pragma GCC unroll 4
    for (int l = 0; l < matrixLanes; ++l) out.lane[l] = L::load(cell[l]);
#pragma GCC unroll 4
    for (int l = 0; l < matrixLanes; ++l) L::store(cell[l], in[l]);
    out.sum = L::neg(L::add(L::add(L::add(out.lane[0], out.lane[1]), out.lane[2]), out.lane[3]));
    return out;
}

// The mix after a stage, lane by lane: 2 * lane + laneSum, fused.
template <class L>
inline void mixed(const LaneValues<L>& v, typename L::V (&out)[matrixLanes])
{
#pragma GCC unroll 4
    for (int l = 0; l < matrixLanes; ++l) out[l] = L::twicePlus(v.lane[l], v.sum);
}

template <class L>
inline void unsolid(typename L::V& feedback, float* state)
{
    const typename L::V a = L::mul(L::load(state), L::splat(0.25f));
    feedback = L::sub(feedback, L::mul(a, L::splat(0.125f)));
    L::store(state, L::add(a, feedback));
}

template <class L>
inline void unreflc(typename L::V& feedback, float* state)
{
    feedback = L::mul(L::add(feedback, L::load(state)), L::splat(0.5f));
    L::store(state, feedback);
}

// The lane filters of the block: UnSolid on the last lanes, then UnReflc on the first (a lane
// that both treat passes UnSolid first).
template <class L, int N>
inline void laneFilters(EngineState<N>& st, const FrameValues<L>& f,
                        typename L::V (&fb)[matrixLanes])
{
    switch (f.unsolidStep) {
    case 0: unsolid<L>(fb[0], st.unsolidState[0]); [[fallthrough]];
    case 1: unsolid<L>(fb[1], st.unsolidState[1]); [[fallthrough]];
    case 2: unsolid<L>(fb[2], st.unsolidState[2]); [[fallthrough]];
    case 3: unsolid<L>(fb[3], st.unsolidState[3]); break;
    default: break;
    }
    switch (f.unreflcStep) {
    case 0: unreflc<L>(fb[3], st.unreflcState[3]); [[fallthrough]];
    case 1: unreflc<L>(fb[2], st.unreflcState[2]); [[fallthrough]];
    case 2: unreflc<L>(fb[1], st.unreflcState[1]); [[fallthrough]];
    case 3: unreflc<L>(fb[0], st.unreflcState[0]); break;
    default: break;
    }
}

// The matrix step for every channel: stages A to D at positions p + run, feedback, lane
// filters. `early` is the early stage's output; the result holds the four values read from
// stage D.
template <class L, int N>
inline LaneValues<L> matrixStep(EngineState<N>& st, const FrameValues<L>& f,
                                const MatrixPositions& p, int32_t run, typename L::V early)
{
    using V = typename L::V;
    float(*const cells)[N] = st.matrixMemory.cell + run;
    V in[matrixLanes];
#pragma GCC unroll 4
    for (int l = 0; l < matrixLanes; ++l)
        in[l] = L::fused(L::load(st.feedback[l]), f.feedbackGain, early);
    LaneValues<L> d = stage<L>(cells, 0, p.at[0], in);
#pragma GCC unroll 3
    for (int k = 1; k < matrixStages; ++k) {
        mixed<L>(d, in);
        d = stage<L>(cells, k, p.at[k], in);
    }

    V fb[matrixLanes];
    mixed<L>(d, fb);
    laneFilters<L>(st, f, fb);
#pragma GCC unroll 4
    for (int l = 0; l < matrixLanes; ++l) L::store(st.feedback[l], fb[l]);

    // While the matrix is heard its loop gain is below one and the runaway bound is only a
    // safety net, checked once per pass of the shortest memory (every 40 cycles): a pass of the
    // loop takes hundreds of cycles, so the content cannot grow far between two checks. While it
    // is not heard, every cycle also checks what it would put out against the audio-level
    // bound, so no peak between two checks escapes (a tone with a 40-cycle period would).
    if (((p.at[0][1] + run) & f.boundCheckMask) == 0) {
        unsigned runaway = L::beyond(fb[0], fb[1], fb[2], fb[3], feedbackBound);
        if (f.wetFromEarly) runaway |= L::beyond(d.sum, d.sum, d.sum, d.sum, unheardSumBound);
        if (__builtin_expect(runaway != 0, 0))
            for (int ch = 0; ch < N; ++ch)
                if (runaway & (1u << ch)) st.clearMatrix(ch);
    }
    return d;
}

}  // namespace fenmoor::frame
