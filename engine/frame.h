// The per-sample frame: input guard, cycle clock, and on a cycle the early stage, the feedback
// matrix and the output stage; on every frame the interpolation and the noise advance.
//
// Internal to the engine: included by engine.cpp only, instantiated once per fused-operation
// implementation so that the hardware form runs with the fused instruction inlined.
#pragma once

#include <cmath>
#include <cstdint>

#include "block_settings.h"
#include "engine_state.h"
#include "fused.h"

namespace fenmoor::frame {

constexpr float cycleThreshold = 0.9999999f;  // a cycle when the accumulator exceeds this
constexpr double nearSilence = 1.18e-23;      // inputs below this are replaced by noise
constexpr double noiseScale = 1.18e-17;       // noiseState * 1.18e-17 < 5.1e-8
// Inputs beyond this magnitude are held at it: far above any audio level, low enough that
// no stage of the network can overflow.
constexpr float inputBound = 1.0e9f;
// A matrix whose feedback leaves this bound (only possible at Damping below step 1, where
// the matrix is not heard) is cleared before it can overflow.
constexpr float feedbackBound = 1.0e18f;
constexpr uint32_t closeNoiseStates = 1u << 30;

struct HardwareFused {
    __attribute__((target("fma"))) static inline float apply(float x, float y,
                                                                            float z)
    {
#if defined(__x86_64__) || defined(__i386__)
        return __builtin_fmaf(x, y, z);
#else
        return std::fma(x, y, z);
#endif
    }
};
struct SoftwareFused {
    static inline float apply(float x, float y, float z) { return fusedSoftware(x, y, z); }
};
struct DoubleFused {
    static inline float apply(float x, float y, float z) { return fusedViaDouble(x, y, z); }
};

inline int32_t advance(int32_t pos, int32_t bound) { return pos + 1 > bound ? 0 : pos + 1; }

// The read cell of a diffuser before its write: position + 1, wrapped by (bound + 1).
inline int32_t nextRead(int32_t pos, int32_t bound) { return pos + 1 > bound ? pos - bound : pos + 1; }

inline float guardInput(float x, uint32_t noise)
{
    const double magnitude = std::fabs(static_cast<double>(x));
    if (magnitude >= nearSilence && magnitude <= inputBound) return x;
    if (magnitude > inputBound && magnitude <= 3.5e38) return x < 0.0f ? -inputBound : inputBound;
    // Near silence, NaN or infinity.
    return static_cast<float>(static_cast<double>(noise) * noiseScale);
}

inline uint32_t xorshift(uint32_t s)
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// The positions one cycle on, shared by every channel of the state.
struct Positions {
    int32_t a1, a2, a3, a4, b1, b2, b3, b4, c1, c2, c3, c4, d1, d2, d3, d4;
};

template <int N>
inline Positions advancedMatrix(const EngineState<N>& st)
{
    return {advance(st.posA1, boundA1), advance(st.posA2, boundA2), advance(st.posA3, boundA3),
            advance(st.posA4, boundA4), advance(st.posB1, boundB1), advance(st.posB2, boundB2),
            advance(st.posB3, boundB3), advance(st.posB4, boundB4), advance(st.posC1, boundC1),
            advance(st.posC2, boundC2), advance(st.posC3, boundC3), advance(st.posC4, boundC4),
            advance(st.posD1, boundD1), advance(st.posD2, boundD2), advance(st.posD3, boundD3),
            advance(st.posD4, boundD4)};
}

template <int N>
inline void storeMatrix(EngineState<N>& st, const Positions& p)
{
    st.posA1 = p.a1; st.posA2 = p.a2; st.posA3 = p.a3; st.posA4 = p.a4;
    st.posB1 = p.b1; st.posB2 = p.b2; st.posB3 = p.b3; st.posB4 = p.b4;
    st.posC1 = p.c1; st.posC2 = p.c2; st.posC3 = p.c3; st.posC4 = p.c4;
    st.posD1 = p.d1; st.posD2 = p.d2; st.posD3 = p.d3; st.posD4 = p.d4;
}

// One mix between stages: each lane written as 2 * lane + laneSum, fused, at the write
// positions; then the four reads at the advanced positions and their negated sum.
template <class Fused, class M1, class M2, class M3, class M4>
inline void mixStage(EngineChannel& c, M1& m1, M2& m2, M3& m3, M4& m4, int32_t w1, int32_t w2,
                     int32_t w3, int32_t w4, int32_t r1, int32_t r2, int32_t r3, int32_t r4)
{
    m1.cell[w1] = Fused::apply(2.0f, c.laneOut1, c.laneSum);
    m2.cell[w2] = Fused::apply(2.0f, c.laneOut2, c.laneSum);
    m3.cell[w3] = Fused::apply(2.0f, c.laneOut3, c.laneSum);
    m4.cell[w4] = Fused::apply(2.0f, c.laneOut4, c.laneSum);
    c.laneOut1 = m1.cell[r1];
    c.laneOut2 = m2.cell[r2];
    c.laneOut3 = m3.cell[r3];
    c.laneOut4 = m4.cell[r4];
    c.laneSum = -(((c.laneOut1 + c.laneOut2) + c.laneOut3) + c.laneOut4);
}

inline void unsolid(float& feedback, float& state)
{
    const float a = state * 0.25f;
    feedback = feedback - a * 0.125f;
    state = a + feedback;
}

inline void unreflc(float& feedback, float& state)
{
    feedback = (feedback + state) * 0.5f;
    state = feedback;
}

template <class Fused, int N>
inline void matrixStep(EngineState<N>& st, EngineChannel& c, const BlockSettings& s,
                       const Positions& n)
{
    const float in = c.diffuserOut1;
    c.delayA1.cell[st.posA1] = Fused::apply(c.feedback1, s.feedbackGain, in);
    c.delayA2.cell[st.posA2] = Fused::apply(c.feedback2, s.feedbackGain, in);
    c.delayA3.cell[st.posA3] = Fused::apply(c.feedback3, s.feedbackGain, in);
    c.delayA4.cell[st.posA4] = Fused::apply(c.feedback4, s.feedbackGain, in);
    c.laneOut1 = c.delayA1.cell[n.a1];
    c.laneOut2 = c.delayA2.cell[n.a2];
    c.laneOut3 = c.delayA3.cell[n.a3];
    c.laneOut4 = c.delayA4.cell[n.a4];
    c.laneSum = -(((c.laneOut1 + c.laneOut2) + c.laneOut3) + c.laneOut4);

    mixStage<Fused>(c, c.delayB1, c.delayB2, c.delayB3, c.delayB4, st.posB1, st.posB2, st.posB3,
                    st.posB4, n.b1, n.b2, n.b3, n.b4);
    mixStage<Fused>(c, c.delayC1, c.delayC2, c.delayC3, c.delayC4, st.posC1, st.posC2, st.posC3,
                    st.posC4, n.c1, n.c2, n.c3, n.c4);
    mixStage<Fused>(c, c.delayD1, c.delayD2, c.delayD3, c.delayD4, st.posD1, st.posD2, st.posD3,
                    st.posD4, n.d1, n.d2, n.d3, n.d4);

    c.feedback1 = Fused::apply(2.0f, c.laneOut1, c.laneSum);
    c.feedback2 = Fused::apply(2.0f, c.laneOut2, c.laneSum);
    c.feedback3 = Fused::apply(2.0f, c.laneOut3, c.laneSum);
    c.feedback4 = Fused::apply(2.0f, c.laneOut4, c.laneSum);

    // UnSolid treats lanes unsolidStep+1..4, UnReflc lanes 1..4-unreflcStep; steps outside
    // 0..3 treat none.
    const int32_t us = s.unsolidStep;
    if (us >= 0 && us <= 3) {
        if (us <= 0) unsolid(c.feedback1, c.unsolidState1);
        if (us <= 1) unsolid(c.feedback2, c.unsolidState2);
        if (us <= 2) unsolid(c.feedback3, c.unsolidState3);
        unsolid(c.feedback4, c.unsolidState4);
    }
    const int32_t ur = s.unreflcStep;
    if (ur >= 0 && ur <= 3) {
        if (ur <= 0) unreflc(c.feedback4, c.unreflcState4);
        if (ur <= 1) unreflc(c.feedback3, c.unreflcState3);
        if (ur <= 2) unreflc(c.feedback2, c.unreflcState2);
        unreflc(c.feedback1, c.unreflcState1);
    }

    const bool bounded = (std::fabs(c.feedback1) <= feedbackBound) &
                         (std::fabs(c.feedback2) <= feedbackBound) &
                         (std::fabs(c.feedback3) <= feedbackBound) &
                         (std::fabs(c.feedback4) <= feedbackBound);
    if (__builtin_expect(!bounded, 0)) c.clearMatrix();
}

}  // namespace fenmoor::frame

namespace fenmoor::frame {

// Early stage, output stage and interpolation of one frame, for every channel of the state.
// x holds the guarded inputs; y receives the outputs.
template <class Fused, int N>
inline void run(EngineState<N>& st, const BlockSettings& s, const float (&x)[N], float (&y)[N])
{
    st.cycleAccum = st.cycleAccum + s.cycleStep;
    if (st.cycleAccum > cycleThreshold) {
        // Early stage: predelay, then diffusers 3, 2 and 1, each hop one cycle.
        const int32_t r1 = nextRead(st.posDiffuser1, s.diffuserLength1);
        const int32_t r2 = nextRead(st.posDiffuser2, s.diffuserLength2);
        const int32_t r3 = nextRead(st.posDiffuser3, s.diffuserLength3);
        const int32_t n1 = advance(st.posDiffuser1, s.diffuserLength1);
        const int32_t n2 = advance(st.posDiffuser2, s.diffuserLength2);
        const int32_t n3 = advance(st.posDiffuser3, s.diffuserLength3);
        const int32_t np = advance(st.posPredelay, s.predelayLength);
        for (int ch = 0; ch < N; ++ch) {
            EngineChannel& c = st.channel[ch];
            const float d1 = c.diffuserOut2 - 0.5f * c.diffuser1.cell[r1];
            const float d2 = c.diffuserOut3 - 0.5f * c.diffuser2.cell[r2];
            const float d3 = c.predelayOut - 0.5f * c.diffuser3.cell[r3];
            c.diffuser1.cell[st.posDiffuser1] = d1;
            c.diffuser2.cell[st.posDiffuser2] = d2;
            c.diffuser3.cell[st.posDiffuser3] = d3;
            c.predelayLine.cell[st.posPredelay] = x[ch];
            c.diffuserOut1 = Fused::apply(0.5f, d1, c.diffuser1.cell[n1]);
            c.diffuserOut2 = Fused::apply(0.5f, d2, c.diffuser2.cell[n2]);
            c.diffuserOut3 = Fused::apply(0.5f, d3, c.diffuser3.cell[n3]);
            c.predelayOut = c.predelayLine.cell[np];
            if (s.bypassEarly) c.diffuserOut1 = x[ch];
        }
        st.posDiffuser1 = n1;
        st.posDiffuser2 = n2;
        st.posDiffuser3 = n3;
        st.posPredelay = np;

        const Positions next = advancedMatrix(st);
        for (int ch = 0; ch < N; ++ch) matrixStep<Fused>(st, st.channel[ch], s, next);
        storeMatrix(st, next);

        // Output stage: wet signal, mix, distance smoother, newest cycle result.
        const int32_t mark = st.distanceHighWater;
        const int32_t count = s.distanceCount;
        const bool prime = count > mark && mark <= distanceStages;
        for (int ch = 0; ch < N; ++ch) {
            EngineChannel& c = st.channel[ch];
            const float wet = s.dampingValue < 1.0f
                                  ? c.diffuserOut1
                                  : (((c.laneOut1 + c.laneOut2) + c.laneOut3) + c.laneOut4) * 0.0625f;
            c.mixOut = wet * s.wetAmount + (1.0f - s.wetAmount) * x[ch];
            c.distanceLead = (c.mixOut + c.distanceLead) * 0.5f;
            float u = (1.0f - s.distanceFrac) * c.mixOut + c.distanceLead * s.distanceFrac;
            if (prime)
                for (int i = mark; i < distanceStages; ++i) c.distanceTaps[i] = u;
            if (count >= 1 && count <= distanceStages) {
                for (int i = count - 1; i >= 0; --i) {
                    u = (u + c.distanceTaps[i]) * 0.5f;
                    c.distanceTaps[i] = u;
                }
            }
            c.prevCycleOut = c.lastCycleOut;
            c.lastCycleOut = u;
        }
        if (prime) st.distanceHighWater = count;
        st.cycleAccum = 0.0f;
    }
    for (int ch = 0; ch < N; ++ch) {
        const EngineChannel& c = st.channel[ch];
        y[ch] = c.prevCycleOut + (c.lastCycleOut - c.prevCycleOut) * st.cycleAccum;
    }

    // Noise advance; in stereo the right state steps once more when the two are close.
    for (int ch = 0; ch < N; ++ch) st.channel[ch].noiseState = xorshift(st.channel[ch].noiseState);
    if constexpr (N == 2) {
        const uint32_t left = st.channel[0].noiseState;
        const uint32_t right = st.channel[1].noiseState;
        if (left - right < closeNoiseStates || right - left < closeNoiseStates)
            st.channel[1].noiseState = xorshift(right);
    }
}

}  // namespace fenmoor::frame
