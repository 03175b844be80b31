// The per-sample frame: input guard, cycle clock, and on a cycle the early stage, the feedback
// matrix and the output stage; on every frame the interpolation and the noise advance.
//
// Internal to the engine: written once over a lanes type (lanes.h) that does each operation for
// every channel at once, and instantiated by engine_impl.h per fused-operation implementation.
#pragma once

#include <cmath>
#include <cstdint>

#include "block_settings.h"
#include "cycle_clock.h"
#include "engine_state.h"
#include "lanes.h"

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

inline float guardInput(float x, uint32_t noise)
{
    const double magnitude = std::fabs(static_cast<double>(x));
    if (magnitude >= nearSilence && magnitude <= inputBound) return x;
    if (magnitude > inputBound && magnitude <= 3.5e38) return x < 0.0f ? -inputBound : inputBound;
    // Near silence, NaN or infinity.
    return static_cast<float>(static_cast<double>(noise) * noiseScale);
}

// Block values the frame uses in the form it uses them, derived once per block. The two
// complements are the same single-precision subtractions the frame would do each cycle.
struct FrameValues {
    bool wetFromEarly;  // dampingValue below 1: the matrix is not heard
    // The matrix bound is checked on the cycles whose lane-A2 position has no bit of this in
    // common with it: every 40th cycle (position 0) while the matrix is heard, every cycle while
    // it is not.
    int32_t boundCheckMask;
    bool unsolidAny, unsolid1, unsolid2, unsolid3;  // lane 4 is treated whenever any is
    bool unreflcAny, unreflc2, unreflc3, unreflc4;  // lane 1 is treated whenever any is
    float dryAmount;                                // 1 - wetAmount
    float directAmount;                             // 1 - distanceFrac
    int32_t earlyBounds[4];                         // diffusers 1 to 3, predelay
};

inline FrameValues frameValues(const BlockSettings& s)
{
    FrameValues f;
    f.wetFromEarly = s.dampingValue < 1.0f;
    f.boundCheckMask = f.wetFromEarly ? 0 : -1;
    f.unsolidAny = s.unsolidStep >= 0 && s.unsolidStep <= 3;
    f.unsolid1 = f.unsolidAny && s.unsolidStep <= 0;
    f.unsolid2 = f.unsolidAny && s.unsolidStep <= 1;
    f.unsolid3 = f.unsolidAny && s.unsolidStep <= 2;
    f.unreflcAny = s.unreflcStep >= 0 && s.unreflcStep <= 3;
    f.unreflc4 = f.unreflcAny && s.unreflcStep <= 0;
    f.unreflc3 = f.unreflcAny && s.unreflcStep <= 1;
    f.unreflc2 = f.unreflcAny && s.unreflcStep <= 2;
    f.dryAmount = 1.0f - s.wetAmount;
    f.directAmount = 1.0f - s.distanceFrac;
    f.earlyBounds[0] = s.diffuserLength1;
    f.earlyBounds[1] = s.diffuserLength2;
    f.earlyBounds[2] = s.diffuserLength3;
    f.earlyBounds[3] = s.predelayLength;
    return f;
}

// The four lane values between two stages, and their negated sum.
template <class L>
struct LaneValues {
    typename L::V l1, l2, l3, l4, sum;
};

template <class L>
inline typename L::V negatedSum(typename L::V l1, typename L::V l2, typename L::V l3,
                                typename L::V l4)
{
    return L::neg(L::add(L::add(L::add(l1, l2), l3), l4));
}

// Stage k of the matrix: each lane's memory gives up its oldest value (written `bound` cycles
// ago) and takes in[lane] in its place.
template <class L, class M1, class M2, class M3, class M4>
inline LaneValues<L> stage(M1& m1, M2& m2, M3& m3, M4& m4, int32_t p1, int32_t p2, int32_t p3,
                           int32_t p4, typename L::V in1, typename L::V in2, typename L::V in3,
                           typename L::V in4)
{
    LaneValues<L> out;
    out.l1 = L::load(m1.cell[p1]);
    out.l2 = L::load(m2.cell[p2]);
    out.l3 = L::load(m3.cell[p3]);
    out.l4 = L::load(m4.cell[p4]);
    L::store(m1.cell[p1], in1);
    L::store(m2.cell[p2], in2);
    L::store(m3.cell[p3], in3);
    L::store(m4.cell[p4], in4);
    out.sum = negatedSum<L>(out.l1, out.l2, out.l3, out.l4);
    return out;
}

// The mix between stages: 2 * lane + laneSum, fused.
template <class L>
inline typename L::V mixed(typename L::V lane, typename L::V sum)
{
    return L::twicePlus(lane, sum);
}

template <class L, class M1, class M2, class M3, class M4>
inline LaneValues<L> mixStage(const LaneValues<L>& in, M1& m1, M2& m2, M3& m3, M4& m4, int32_t p1,
                              int32_t p2, int32_t p3, int32_t p4)
{
    return stage<L>(m1, m2, m3, m4, p1, p2, p3, p4, mixed<L>(in.l1, in.sum),
                    mixed<L>(in.l2, in.sum), mixed<L>(in.l3, in.sum), mixed<L>(in.l4, in.sum));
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

// The matrix step for every channel: stages A to D at positions p, feedback, lane filters.
// `early` is the early stage's output; the result holds the four values read from stage D.
template <class L, int N>
inline LaneValues<L> matrixStep(EngineState<N>& st, const BlockSettings& s, const FrameValues& f,
                                const MatrixPositions& p, typename L::V early)
{
    using V = typename L::V;
    const V gain = L::splat(s.feedbackGain);
    const LaneValues<L> a = stage<L>(
        st.delayA1, st.delayA2, st.delayA3, st.delayA4, p.posA1, p.posA2, p.posA3, p.posA4,
        L::fused(L::load(st.feedback1), gain, early), L::fused(L::load(st.feedback2), gain, early),
        L::fused(L::load(st.feedback3), gain, early), L::fused(L::load(st.feedback4), gain, early));
    const LaneValues<L> b = mixStage<L>(a, st.delayB1, st.delayB2, st.delayB3, st.delayB4, p.posB1,
                                        p.posB2, p.posB3, p.posB4);
    const LaneValues<L> c = mixStage<L>(b, st.delayC1, st.delayC2, st.delayC3, st.delayC4, p.posC1,
                                        p.posC2, p.posC3, p.posC4);
    const LaneValues<L> d = mixStage<L>(c, st.delayD1, st.delayD2, st.delayD3, st.delayD4, p.posD1,
                                        p.posD2, p.posD3, p.posD4);

    V fb1 = mixed<L>(d.l1, d.sum);
    V fb2 = mixed<L>(d.l2, d.sum);
    V fb3 = mixed<L>(d.l3, d.sum);
    V fb4 = mixed<L>(d.l4, d.sum);

    // UnSolid treats the last lanes, UnReflc the first; a lane passes UnSolid first.
    if (f.unsolidAny) {
        if (f.unsolid1) unsolid<L>(fb1, st.unsolidState1);
        if (f.unsolid2) unsolid<L>(fb2, st.unsolidState2);
        if (f.unsolid3) unsolid<L>(fb3, st.unsolidState3);
        unsolid<L>(fb4, st.unsolidState4);
    }
    if (f.unreflcAny) {
        if (f.unreflc4) unreflc<L>(fb4, st.unreflcState4);
        if (f.unreflc3) unreflc<L>(fb3, st.unreflcState3);
        if (f.unreflc2) unreflc<L>(fb2, st.unreflcState2);
        unreflc<L>(fb1, st.unreflcState1);
    }
    L::store(st.feedback1, fb1);
    L::store(st.feedback2, fb2);
    L::store(st.feedback3, fb3);
    L::store(st.feedback4, fb4);

    // While the matrix is heard its loop gain is below one and the runaway bound is only a
    // safety net, checked once per pass of the shortest memory (every 40 cycles): a pass of the
    // loop takes hundreds of cycles, so the content cannot grow far between two checks. While it
    // is not heard, every cycle also checks what it would put out against the audio-level
    // bound, so no peak between two checks escapes (a tone with a 40-cycle period would).
    if ((p.posA2 & f.boundCheckMask) == 0) {
        unsigned runaway = L::beyond(fb1, fb2, fb3, fb4, feedbackBound);
        if (f.wetFromEarly) runaway |= L::beyond(d.sum, d.sum, d.sum, d.sum, unheardSumBound);
        if (__builtin_expect(runaway != 0, 0))
            for (int ch = 0; ch < N; ++ch)
                if (runaway & (1u << ch)) st.clearMatrix(ch);
    }
    return d;
}

// The input guard for every channel: a sample below 1.18e-23 in magnitude (zero included), NaN
// or infinite is replaced by the channel's noise value; one beyond the input bound is held at it.
template <class L, int N>
inline typename L::V guarded(const EngineState<N>& st, const float (&x)[N])
{
    typename L::V v = L::load(x);
    if (__builtin_expect(L::guardQuiet(v, st.noiseState, nearSilenceFloat, inputBound, noiseScale),
                         1))
        return v;
    alignas(8) float safe[N];
    for (int ch = 0; ch < N; ++ch) safe[ch] = guardInput(x[ch], st.noiseState[ch]);
    return L::load(safe);
}

// One hop of an early-stage diffuser, an allpass of gain one half: what enters its memory is
// the input less half the value read; its output is half of what entered plus the value at the
// position one cycle on, fused. The two halves are apart so that a cycle reads all three
// diffusers before it writes any: a write at a run-time position would otherwise make the
// compiler load the next diffuser's cell again.
template <class L>
struct AllpassHop {
    using V = typename L::V;
    static V entering(V in, const float* readCell)
    {
        return L::sub(in, L::mul(L::splat(0.5f), L::load(readCell)));
    }
    static V output(V entered, const float* nextCell)
    {
        return L::fused(L::splat(0.5f), entered, L::load(nextCell));
    }
};

// The network of one cycle for every channel: early stage, matrix, and the output stage up to
// the distance chain. Returns u, the value that enters the whole smoothing stages.
template <class L, int N>
inline typename L::V cycleNetwork(EngineState<N>& st, const BlockSettings& s, const FrameValues& f,
                                  typename L::V dry)
{
    using V = typename L::V;
    const V half = L::splat(0.5f);

    // Early stage: predelay, then diffusers 3, 2 and 1, each hop one cycle: each diffuser takes
    // the value the one before it gave in the previous cycle.
    const EarlyStep e = L::earlyStep(st.early, f.earlyBounds);
    const EarlyPositions& w = st.early;
    using Hop = AllpassHop<L>;
    const V d1 = Hop::entering(L::load(st.diffuserOut2), st.diffuser1.cell[e.read.posDiffuser1]);
    const V d2 = Hop::entering(L::load(st.diffuserOut3), st.diffuser2.cell[e.read.posDiffuser2]);
    const V d3 = Hop::entering(L::load(st.predelayOut), st.diffuser3.cell[e.read.posDiffuser3]);
    L::store(st.diffuser1.cell[w.posDiffuser1], d1);
    L::store(st.diffuser2.cell[w.posDiffuser2], d2);
    L::store(st.diffuser3.cell[w.posDiffuser3], d3);
    L::store(st.predelayLine.cell[w.posPredelay], dry);
    st.early = e.next;
    const V early = s.bypassEarly ? dry : Hop::output(d1, st.diffuser1.cell[e.next.posDiffuser1]);
    L::store(st.diffuserOut2, Hop::output(d2, st.diffuser2.cell[e.next.posDiffuser2]));
    L::store(st.diffuserOut3, Hop::output(d3, st.diffuser3.cell[e.next.posDiffuser3]));
    L::store(st.predelayOut, L::load(st.predelayLine.cell[e.next.posPredelay]));

    const LaneValues<L> d = matrixStep<L>(st, s, f, st.matrix, early);
    st.matrix = L::advanced(st.matrix);

    // Output stage: wet signal, mix, fractional smoothing stage.
    const V wet = f.wetFromEarly
                      ? early
                      : L::mul(L::add(L::add(L::add(d.l1, d.l2), d.l3), d.l4), L::splat(0.0625f));
    const V mix = L::add(L::mul(wet, L::splat(s.wetAmount)), L::mul(L::splat(f.dryAmount), dry));
    const V lead = L::mul(L::add(mix, L::load(st.distanceLead)), half);
    L::store(st.distanceLead, lead);
    return L::add(L::mul(L::splat(f.directAmount), mix), L::mul(lead, L::splat(s.distanceFrac)));
}

// Priming: a count above every count used since the reset fills the cells from the mark up
// with u, for every channel from the same mark.
template <class L, int N>
inline void prime(EngineState<N>& st, int32_t count, typename L::V u)
{
    const int32_t mark = st.distanceHighWater;
    if (count > mark && mark <= distanceStages) {
        for (int i = mark; i < distanceStages; ++i) L::store(st.distanceTaps[i], u);
        st.distanceHighWater = count;
    }
}

// One frame for every channel of the state, the cycle's result formed at once (no whole
// smoothing stage is in use). x holds the inputs, y receives the outputs.
template <class L, int N>
inline void run(EngineState<N>& st, const BlockSettings& s, const FrameValues& f,
                const float (&x)[N], float (&y)[N])
{
    using V = typename L::V;
    st.cycleAccum = st.cycleAccum + s.cycleStep;
    if (st.cycleAccum > cycleThreshold) {
        const V u = cycleNetwork<L>(st, s, f, guarded<L>(st, x));
        prime<L>(st, s.distanceCount, u);
        L::store(st.prevCycleOut, L::load(st.lastCycleOut));
        L::store(st.lastCycleOut, u);
        st.cycleAccum = 0.0f;
    }
    const V prev = L::load(st.prevCycleOut);
    L::store(y,
             L::add(prev, L::mul(L::sub(L::load(st.lastCycleOut), prev), L::splat(st.cycleAccum))));

    // Noise advance; in stereo the right state steps once more when the two are close.
    L::advanceNoise(st.noiseState);
}

}  // namespace fenmoor::frame
