// Channel-parallel arithmetic for the frame: a value per channel, one operation for all.
//
// Every operation is the single IEEE 754 operation of its name, done per channel, so the
// results are the same bits whichever implementation runs:
//   PortableLanes    plain loops over the channels, any fused-operation form;
//   StereoLanes      both channels of a stereo state in the low half of an SSE register, with the
//                    hardware fused multiply-add (compiled only into code built for it);
//   KernelPairLanes  two Audio Unit kernels side by side in the same way, the fused operation
//                    widened to double in SSE2.
// All also step the early stage's shared write positions.
//
// Noise: the VST effect's stereo pair couples its two states (the right one steps once more when
// the two are close); channels that are separate kernels run side by side each step their own
// state once per frame, exactly as a one-channel engine does. Internal to the engine.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine_state.h"
#include "fused.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace fenmoor::frame {

struct HardwareFused {
    FENMOOR_FMA_TARGET static inline float apply(float x, float y, float z)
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

inline int32_t advance(int32_t pos, int32_t last) { return pos + 1 > last ? 0 : pos + 1; }

// The early stage's read cells (before its writes: position + 1, wrapped by bound + 1) and its
// positions one cycle on, for the bounds of this block: diffusers 1 to 3, then the predelay.
// Positions and bounds are far below 2^31, so signed vector comparisons serve.
struct EarlyStep {
    EarlyPositions read;
    EarlyPositions next;
};

inline EarlyStep earlyStepScalar(const EarlyPositions& p, const uint32_t (&bounds)[4])
{
    const auto nextRead = [](uint32_t pos, uint32_t bound) {
        return pos + 1 > bound ? pos - bound : pos + 1;
    };
    const auto advance = [](uint32_t pos, uint32_t bound) { return pos + 1 > bound ? 0 : pos + 1; };
    EarlyStep e;
    e.read.posDiffuser1 = nextRead(p.posDiffuser1, bounds[0]);
    e.read.posDiffuser2 = nextRead(p.posDiffuser2, bounds[1]);
    e.read.posDiffuser3 = nextRead(p.posDiffuser3, bounds[2]);
    e.read.posPredelay = nextRead(p.posPredelay, bounds[3]);
    e.next.posDiffuser1 = advance(p.posDiffuser1, bounds[0]);
    e.next.posDiffuser2 = advance(p.posDiffuser2, bounds[1]);
    e.next.posDiffuser3 = advance(p.posDiffuser3, bounds[2]);
    e.next.posPredelay = advance(p.posPredelay, bounds[3]);
    return e;
}

constexpr uint32_t xorshift(uint32_t s)
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

constexpr uint32_t closeNoiseStates = 1u << 30;

// One xorshift step per channel; for a stereo pair the right state steps once more when the
// two new states lie within 2^30 of each other in either direction.
template <int N, bool StereoPair>
inline void advanceNoiseScalar(uint32_t* state)
{
    for (int ch = 0; ch < N; ++ch) state[ch] = xorshift(state[ch]);
    if constexpr (StereoPair) {
        static_assert(N == 2, "a stereo pair has two channels");
        const uint32_t left = state[0], right = state[1];
        if (left - right < closeNoiseStates || right - left < closeNoiseStates)
            state[1] = xorshift(right);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The early stage's four positions in one integer vector.
inline EarlyStep earlyStepPositions(const EarlyPositions& p, const uint32_t (&bounds)[4])
{
    static_assert(sizeof(EarlyPositions) == 16, "four packed positions");
    const __m128i bound = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bounds));
    const __m128i one = _mm_set1_epi32(1);
    const __m128i v = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&p)), one);
    const __m128i wraps = _mm_cmpgt_epi32(v, bound);
    EarlyStep e;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&e.next), _mm_andnot_si128(wraps, v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&e.read),
                     _mm_sub_epi32(v, _mm_and_si128(wraps, _mm_add_epi32(bound, one))));
    return e;
}

inline __m128i xorshiftVector(__m128i s)
{
    s = _mm_xor_si128(s, _mm_slli_epi32(s, 13));
    s = _mm_xor_si128(s, _mm_srli_epi32(s, 17));
    return _mm_xor_si128(s, _mm_slli_epi32(s, 5));
}

// Both states of a stereo state at once (SSE2), in the low half of the vector; the right one's
// extra step is chosen without a branch. Two states lie within 2^30 of each other in either
// direction exactly when right - left + 2^30, as a signed 32-bit number, is above zero.
inline __m128i advancedNoisePair(__m128i state)
{
    const __m128i s = xorshiftVector(state);
    const __m128i swapped = _mm_shuffle_epi32(s, _MM_SHUFFLE(3, 2, 0, 1));
    // (Only the low half counts: a constant of two lanes is a memory operand, not built in code.)
    const __m128i distance =
        _mm_add_epi32(_mm_sub_epi32(s, swapped), _mm_setr_epi32(1 << 30, 1 << 30, 0, 0));
    const __m128i close = _mm_cmpgt_epi32(distance, _mm_setzero_si128());
    const __m128i rightOnly = _mm_and_si128(close, _mm_setr_epi32(0, -1, 0, 0));
    return _mm_xor_si128(s, _mm_and_si128(rightOnly, _mm_xor_si128(s, xorshiftVector(s))));
}

inline __m128i loadNoiseVector(const uint32_t* state)
{
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(state));
}
inline void storeNoiseVector(uint32_t* state, __m128i s)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(state), s);
}

#else
inline EarlyStep earlyStepPositions(const EarlyPositions& p, const uint32_t (&bounds)[4])
{
    return earlyStepScalar(p, bounds);
}
#endif

// StereoPair: the channels are the VST effect's coupled stereo pair (two channels), not
// separate kernels.
template <int N, class Fused, bool StereoPair = N == 2>
struct PortableLanes {
    static_assert(!StereoPair || N == 2, "a stereo pair has two channels");
    static constexpr int channels = N;
    struct V {
        float v[N];
    };
    // The noise states, carried in the frame loop.
    struct Noise {
        uint32_t s[N];
    };
    static Noise loadNoise(const uint32_t (&state)[N])
    {
        Noise n;
        for (int i = 0; i < N; ++i) n.s[i] = state[i];
        return n;
    }
    static void storeNoise(uint32_t (&state)[N], Noise n)
    {
        for (int i = 0; i < N; ++i) state[i] = n.s[i];
    }
    static void noiseStates(Noise n, uint32_t (&out)[N]) { storeNoise(out, n); }
    static Noise advancedNoise(Noise n)
    {
#if defined(__x86_64__) || defined(__i386__)
        if constexpr (N == 2) {
            const __m128i s = loadNoiseVector(n.s);
            storeNoiseVector(n.s, StereoPair ? advancedNoisePair(s) : xorshiftVector(s));
            return n;
        }
#endif
        advanceNoiseScalar<N, StereoPair>(n.s);
        return n;
    }
    static EarlyStep earlyStep(const EarlyPositions& p, const uint32_t (&bounds)[4])
    {
        return earlyStepPositions(p, bounds);
    }
    static V load(const float* p)
    {
        V r;
        for (int i = 0; i < N; ++i) r.v[i] = p[i];
        return r;
    }
    static void store(float* p, V a)
    {
        for (int i = 0; i < N; ++i) p[i] = a.v[i];
    }
    // A frame's samples, one per channel, from where they lie.
    template <class Sample>
    static V gather(const Sample* const (&at)[N])
    {
        V r;
        for (int i = 0; i < N; ++i) r.v[i] = static_cast<float>(at[i][0]);
        return r;
    }
    // A frame's outputs, one per channel, to where they go.
    template <class Sample>
    static void scatter(Sample* const (&to)[N], V a)
    {
        for (int i = 0; i < N; ++i) to[i][0] = static_cast<Sample>(a.v[i]);
    }
    static V splat(float s)
    {
        V r;
        for (int i = 0; i < N; ++i) r.v[i] = s;
        return r;
    }
    static V broadcast(float s) { return splat(s); }
    static V add(V a, V b)
    {
        for (int i = 0; i < N; ++i) a.v[i] = a.v[i] + b.v[i];
        return a;
    }
    static V sub(V a, V b)
    {
        for (int i = 0; i < N; ++i) a.v[i] = a.v[i] - b.v[i];
        return a;
    }
    static V mul(V a, V b)
    {
        for (int i = 0; i < N; ++i) a.v[i] = a.v[i] * b.v[i];
        return a;
    }
    static V neg(V a)
    {
        for (int i = 0; i < N; ++i) a.v[i] = -a.v[i];
        return a;
    }
    static V fused(V x, V y, V z)
    {
        for (int i = 0; i < N; ++i) x.v[i] = Fused::apply(x.v[i], y.v[i], z.v[i]);
        return x;
    }
    // 0.5 * x + z by the fused operation (an early-stage diffuser's output).
    static V halfPlus(V x, V z) { return fused(splat(0.5f), x, z); }
    // 2 * x + z by the fused operation (the matrix's mix).
    static V twicePlus(V x, V z)
    {
        for (int i = 0; i < N; ++i) {
            if constexpr (std::is_same_v<Fused, DoubleFused>)
                x.v[i] = twicePlusViaDouble(x.v[i], z.v[i]);
            else
                x.v[i] = Fused::apply(2.0f, x.v[i], z.v[i]);
        }
        return x;
    }
    // The input guard's common cases for every channel at once: false when some channel is NaN,
    // infinite or beyond `high` in magnitude (the caller then guards each channel itself);
    // otherwise the channels below `low` in magnitude take their noise value.
    static bool guardQuiet(V& a, Noise noise, float low, float high, double scale)
    {
        bool ordinary = true;
        for (int i = 0; i < N; ++i)
            ordinary &= low <= std::fabs(a.v[i]) && std::fabs(a.v[i]) <= high;
        if (ordinary) return true;
        for (int i = 0; i < N; ++i)
            if (!(std::fabs(a.v[i]) <= high)) return false;
        for (int i = 0; i < N; ++i)
            if (std::fabs(a.v[i]) < low)
                a.v[i] = static_cast<float>(static_cast<double>(noise.s[i]) * scale);
        return true;
    }
    // Bit i set when channel i of a, b, c or d is above `bound` in magnitude. The values are
    // finite (the state never holds anything else), so the largest magnitude decides.
    static unsigned beyond(V a, V b, V c, V d, float bound)
    {
        unsigned mask = 0;
        for (int i = 0; i < N; ++i) {
            // One branch-free test of all four: each comparison counts as 0 or 1.
            const int inside = int(std::fabs(a.v[i]) <= bound) & int(std::fabs(b.v[i]) <= bound) &
                               int(std::fabs(c.v[i]) <= bound) & int(std::fabs(d.v[i]) <= bound);
            mask |= inside ? 0u : 1u << i;
        }
        return mask;
    }
};

#if defined(__x86_64__) || defined(__i386__)
#define FENMOOR_HAVE_STEREO_LANES 1
// Two channels in the low half of an SSE register: everything but the fused operation and the
// noise advance, in SSE2. Inlined into code built for the fused instruction, these compile to
// its encoding there.
struct PairLanes {
    static constexpr int channels = 2;
    struct V {
        __m128 x;
    };
    static EarlyStep earlyStep(const EarlyPositions& p, const uint32_t (&bounds)[4])
    {
        return earlyStepPositions(p, bounds);
    }
    // Both noise states in the low half of an integer vector, carried in the frame loop.
    using Noise = __m128i;
    static Noise loadNoise(const uint32_t (&state)[2]) { return loadNoiseVector(state); }
    static void storeNoise(uint32_t (&state)[2], Noise n) { storeNoiseVector(state, n); }
    static void noiseStates(Noise n, uint32_t (&out)[2]) { storeNoiseVector(out, n); }
    static inline V load(const float* p)
    {
        return {_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)))};
    }
    // (A store of two floats, not of a 64-bit integer: a value stored on either side of a
    // branch then stays in its vector register.)
    static inline void store(float* p, V a) { _mm_storel_pi(reinterpret_cast<__m64*>(p), a.x); }
    // The channels' samples of a frame, each taken alone (the upper half zero).
    template <class Sample>
    static inline V gather(const Sample* const (&at)[2])
    {
        if constexpr (std::is_same_v<Sample, float>)
            return {_mm_unpacklo_ps(_mm_load_ss(at[0]), _mm_load_ss(at[1]))};
        else
            return {_mm_unpacklo_ps(_mm_set_ss(static_cast<float>(at[0][0])),
                                    _mm_set_ss(static_cast<float>(at[1][0])))};
    }
    template <class Sample>
    static inline void scatter(Sample* const (&to)[2], V a)
    {
        to[0][0] = static_cast<Sample>(_mm_cvtss_f32(a.x));
        to[1][0] = static_cast<Sample>(_mm_cvtss_f32(_mm_shuffle_ps(a.x, a.x, 1)));
    }
    // The upper half is never read: zero there lets a constant be an operand in memory instead
    // of a broadcast in code.
    static inline V splat(float s) { return {_mm_setr_ps(s, s, 0.0f, 0.0f)}; }
    // A value known only at run time, in every lane: one broadcast.
    static inline V broadcast(float s) { return {_mm_set1_ps(s)}; }
    static inline V add(V a, V b) { return {_mm_add_ps(a.x, b.x)}; }
    static inline V sub(V a, V b) { return {_mm_sub_ps(a.x, b.x)}; }
    static inline V mul(V a, V b) { return {_mm_mul_ps(a.x, b.x)}; }
    static inline V neg(V a) { return {_mm_xor_ps(a.x, _mm_setr_ps(-0.0f, -0.0f, 0.0f, 0.0f))}; }
    // One test passes the common case, every channel within low..high; the substitute is formed
    // only when a channel is quiet, for both channels then, from the states `states()` gives.
    // The upper half of `a` is zero (gather), and so are the bounds' upper halves: those lanes
    // pass every test, and the bounds are operands in memory.
    template <class States>
    static inline bool guardQuietWith(V& a, States states, float low, float high, double scale)
    {
        const __m128 lows = _mm_setr_ps(low, low, 0.0f, 0.0f);
        const __m128 highs = _mm_setr_ps(high, high, 0.0f, 0.0f);
        const __m128 m =
            _mm_and_ps(a.x, _mm_castsi128_ps(_mm_setr_epi32(0x7FFFFFFF, 0x7FFFFFFF, 0, 0)));
        const __m128 ordinary = _mm_and_ps(_mm_cmpge_ps(m, lows), _mm_cmple_ps(m, highs));
        if (_mm_movemask_ps(ordinary) == 15) return true;
        if (_mm_movemask_ps(_mm_cmple_ps(m, highs)) != 15) return false;  // NaN too
        const __m128 quiet = _mm_cmplt_ps(m, lows);
        // The unsigned states as doubles, exactly: 2^52 + s built in the bits, less 2^52.
        const __m128i bits =
            _mm_unpacklo_epi32(states(), _mm_setr_epi32(0x43300000, 0x43300000, 0, 0));
        const __m128d widened = _mm_sub_pd(_mm_castsi128_pd(bits), _mm_set1_pd(4503599627370496.0));
        const __m128 values = _mm_cvtpd_ps(_mm_mul_pd(widened, _mm_set1_pd(scale)));
        a.x = _mm_or_ps(_mm_andnot_ps(quiet, a.x), _mm_and_ps(quiet, values));
        return true;
    }
    static inline bool guardQuiet(V& a, Noise noise, float low, float high, double scale)
    {
        return guardQuietWith(
            a, [noise] { return noise; }, low, high, scale);
    }
    static inline unsigned beyond(V a, V b, V c, V d, float bound)
    {
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        const __m128 largest =
            _mm_max_ps(_mm_max_ps(_mm_and_ps(a.x, magnitude), _mm_and_ps(b.x, magnitude)),
                       _mm_max_ps(_mm_and_ps(c.x, magnitude), _mm_and_ps(d.x, magnitude)));
        return static_cast<unsigned>(_mm_movemask_ps(_mm_cmpgt_ps(largest, _mm_set1_ps(bound)))) &
               3u;
    }
};

// The VST effect's stereo pair with the hardware fused multiply-add.
struct StereoLanes : PairLanes {
    // The frame's two samples: one load, one insert from memory (the upper half zero).
    template <class Sample>
    FENMOOR_FMA_TARGET static inline V gather(const Sample* const (&at)[2])
    {
        if constexpr (std::is_same_v<Sample, float>)
            return {_mm_insert_ps(_mm_load_ss(at[0]), _mm_load_ss(at[1]), 0x10)};
        else
            return PairLanes::gather(at);
    }
    template <class Sample>
    FENMOOR_FMA_TARGET static inline void scatter(Sample* const (&to)[2], V a)
    {
        if constexpr (std::is_same_v<Sample, float>) {
            _mm_store_ss(to[0], a.x);
            const int right = _mm_extract_ps(a.x, 1);  // the bits, stored as they are
            std::memcpy(to[1], &right, sizeof right);
        } else {
            PairLanes::scatter(to, a);
        }
    }
    FENMOOR_FMA_TARGET static inline V fused(V x, V y, V z)
    {
        return {_mm_fmadd_ps(x.x, y.x, z.x)};
    }
    FENMOOR_FMA_TARGET static inline V halfPlus(V x, V z) { return fused(splat(0.5f), x, z); }
    FENMOOR_FMA_TARGET static inline V twicePlus(V x, V z) { return fused(splat(2.0f), x, z); }
    // As advancedNoisePair, the extra step taken by one blend (for blocks with a cycle on every
    // frame, where the network's work, not this chain of two steps and the blend, sets the pace).
    // The left lane is compared with the largest value, so never chosen; the upper lanes hold
    // zero states, never above it either.
    FENMOOR_FMA_TARGET static inline Noise advancedNoise(Noise n)
    {
        const __m128i s = xorshiftVector(n);
        const __m128i swapped = _mm_shuffle_epi32(s, _MM_SHUFFLE(3, 2, 0, 1));
        const __m128i distance =
            _mm_add_epi32(_mm_sub_epi32(s, swapped), _mm_setr_epi32(0, 1 << 30, 0, 0));
        const __m128i rightOnly =
            _mm_cmpgt_epi32(distance, _mm_setr_epi32(0x7FFFFFFF, 0, 0x7FFFFFFF, 0x7FFFFFFF));
        return _mm_blendv_epi8(s, xorshiftVector(s), rightOnly);
    }
};

// The same for blocks whose cycles are two or more frames apart, where the noise step's
// chain from frame to frame bounds the frames between two cycles: the step arranged for a short
// chain. A step is x = (1 + L5)(1 + R17)(1 + L13) s over GF(2), Lk and Rk the shifts. The loop
// carries w with s = (1 + L5) w: then each group of left shifts between two right shifts,
// (1 + L13)(1 + L5) = 1 + L5 + L13 + L18, is one level of four terms (the right state's two
// steps are two such levels, two right shifts and the blend), and the last factor (1 + L5) of
// either outcome is left to the next step: 11 operations from frame to frame instead of 13, at
// the cost of about two more instructions per frame and eight per call.
struct StereoGapLanes : StereoLanes {
    struct Noise {
        __m128i w;
    };
    // s from w, and w from s: (1 + L5) is undone by 1 + L5 + L10 + ... + L30.
    static inline __m128i noiseBits(Noise n) { return _mm_xor_si128(n.w, _mm_slli_epi32(n.w, 5)); }
    static inline Noise loadNoise(const uint32_t (&state)[2])
    {
        __m128i w = loadNoiseVector(state);
        w = _mm_xor_si128(w, _mm_slli_epi32(w, 5));
        w = _mm_xor_si128(w, _mm_slli_epi32(w, 10));
        w = _mm_xor_si128(w, _mm_slli_epi32(w, 20));
        return {w};
    }
    static inline void storeNoise(uint32_t (&state)[2], Noise n)
    {
        storeNoiseVector(state, noiseBits(n));
    }
    static inline void noiseStates(Noise n, uint32_t (&out)[2]) { storeNoise(out, n); }
    static inline bool guardQuiet(V& a, Noise noise, float low, float high, double scale)
    {
        return guardQuietWith(
            a, [noise] { return noiseBits(noise); }, low, high, scale);
    }
    // (1 + R17)(1 + L13)(1 + L5) w: the step's value before its last factor (1 + L5).
    static inline __m128i stepBeforeLast(__m128i w, __m128i wL5)
    {
        const __m128i u = _mm_xor_si128(
            _mm_xor_si128(w, wL5), _mm_xor_si128(_mm_slli_epi32(w, 13), _mm_slli_epi32(w, 18)));
        return _mm_xor_si128(u, _mm_srli_epi32(u, 17));
    }
    FENMOOR_FMA_TARGET static inline Noise advancedNoise(Noise n)
    {
        const __m128i once = stepBeforeLast(n.w, _mm_slli_epi32(n.w, 5));
        const __m128i onceL5 = _mm_slli_epi32(once, 5);
        const __m128i s = _mm_xor_si128(once, onceL5);  // both states after one step
        const __m128i twice = stepBeforeLast(once, onceL5);
        // Close: right - left + 2^30 above zero as a signed number; the 2^30 is added before
        // the subtraction (off the chain), and the left lane is compared with the largest
        // value, so never chosen. (Only the low half counts.)
        __m128i biased = _mm_add_epi32(s, _mm_setr_epi32(0, 1 << 30, 0, 0));
        __asm__("" : "+x"(biased));  // formed beside the shuffle, not regrouped after it
        const __m128i distance =
            _mm_sub_epi32(biased, _mm_shuffle_epi32(s, _MM_SHUFFLE(3, 2, 0, 1)));
        const __m128i rightOnly =
            _mm_cmpgt_epi32(distance, _mm_setr_epi32(0x7FFFFFFF, 0, 0x7FFFFFFF, 0x7FFFFFFF));
        return {_mm_blendv_epi8(once, twice, rightOnly)};
    }
};

#if defined(__x86_64__)
#define FENMOOR_HAVE_STEREO_NOISE_AHEAD 1
// The frames a part of the noise formed ahead holds, and the least it is formed for where
// cycles are three or more frames apart (forming the orbits costs about what the chain of the
// step in the frame loop costs over 70 frames there, over 200 where cycles are two apart).
constexpr uint32_t noiseAheadFrames = 256;
constexpr uint32_t noiseAheadLeast = 128;

// The stereo noise of a part of up to noiseAheadFrames frames, formed ahead of its frames: the
// left state before each frame and after the last, and the orbit the right one walks.
struct NoiseAhead {
    uint32_t left[noiseAheadFrames + 1];
    // The right state before the part, then its steps (and six places read, never chosen).
    uint32_t orbit[2 * noiseAheadFrames + 7];
    uint32_t bias[noiseAheadFrames];  // 2^30 less the left state after each frame
};

// The xorshift step is linear over GF(2): `steps` steps at once are a 32 x 32 bit matrix, here
// as four tables of 256 words, one per byte of the state.
struct NoiseJump {
    uint32_t byte[4][256];
};
constexpr NoiseJump noiseJump(int steps)
{
    uint32_t column[32] = {};
    for (int b = 0; b < 32; ++b) {
        uint32_t x = 1u << b;
        for (int i = 0; i < steps; ++i) x = xorshift(x);
        column[b] = x;
    }
    NoiseJump j{};
    for (int p = 0; p < 4; ++p)
        for (uint32_t v = 0; v < 256; ++v) {
            uint32_t r = 0;
            for (int b = 0; b < 8; ++b)
                if ((v >> b) & 1u) r ^= column[8 * p + b];
            j.byte[p][v] = r;
        }
    return j;
}

// The noise ahead in runs of this many steps per lane.
constexpr int noiseRun = 32;
inline constexpr NoiseJump noiseJumpRun = noiseJump(noiseRun);

inline uint32_t jumpedNoise(uint32_t x)
{
    const auto& t = noiseJumpRun.byte;
    return (t[0][x & 255u] ^ t[1][(x >> 8) & 255u]) ^ (t[2][(x >> 16) & 255u] ^ t[3][x >> 24]);
}

// The stereo noise of a part, as StereoGapLanes steps it, without a long chain from frame to
// frame. Each state walks its own orbit of the xorshift step: the left one a step a frame, the
// right one one or two (two when the states are close). Both orbits are formed first, apart
// from the frames and independent of each other, in lanes noiseRun steps apart (the lanes'
// starts by the jump table); the frame loop then chooses the right state's place on its orbit
// (StereoAheadLanes).
FENMOOR_FMA_TARGET inline void stereoNoiseOrbits(const uint32_t (&state)[2], NoiseAhead& out)
{
    constexpr int leftLanes = noiseAheadFrames / noiseRun;  // 8: left states 1..256
    constexpr int rightLanes = 2 * leftLanes;               // 16: right orbit 1..512
    constexpr int lanes = leftLanes + rightLanes;
    out.left[0] = state[0];
    out.orbit[0] = state[1];
    for (uint32_t i = 2 * noiseAheadFrames + 1; i < 2 * noiseAheadFrames + 7; ++i) out.orbit[i] = 0;

    uint32_t start[lanes];
    start[0] = xorshift(state[0]);
    start[leftLanes] = xorshift(state[1]);
    for (int l = 1; l < rightLanes; ++l) {
        if (l < leftLanes) start[l] = jumpedNoise(start[l - 1]);
        start[leftLanes + l] = jumpedNoise(start[leftLanes + l - 1]);
    }
    __m128i v[lanes / 4];
    for (int g = 0; g < lanes / 4; ++g)
        v[g] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + 4 * g));
    const __m128i close = _mm_set1_epi32(static_cast<int>(closeNoiseStates));
    // Lane l of group g at step t holds its orbit's place 1 + noiseRun * l + t.
    for (int t = 0; t < noiseRun; t += 4) {
        for (int g = 0; g < lanes / 4; ++g) {
            __m128i s[4];
            for (int u = 0; u < 4; ++u) {
                s[u] = v[g];
                v[g] = xorshiftVector(v[g]);
            }
            // Four steps of four lanes, transposed: each lane's four places in a row.
            const __m128i lo01 = _mm_unpacklo_epi32(s[0], s[1]),
                          hi01 = _mm_unpackhi_epi32(s[0], s[1]);
            const __m128i lo23 = _mm_unpacklo_epi32(s[2], s[3]),
                          hi23 = _mm_unpackhi_epi32(s[2], s[3]);
            const __m128i row[4] = {_mm_unpacklo_epi64(lo01, lo23), _mm_unpackhi_epi64(lo01, lo23),
                                    _mm_unpacklo_epi64(hi01, hi23), _mm_unpackhi_epi64(hi01, hi23)};
            for (int u = 0; u < 4; ++u) {
                const int l = 4 * g + u;
                const auto at = [t](uint32_t* p) { return reinterpret_cast<__m128i*>(p + t); };
                if (l < leftLanes) {
                    _mm_storeu_si128(at(out.left + 1 + noiseRun * l), row[u]);
                    _mm_storeu_si128(at(out.bias + noiseRun * l), _mm_sub_epi32(close, row[u]));
                } else {
                    _mm_storeu_si128(at(out.orbit + 1 + noiseRun * (l - leftLanes)), row[u]);
                }
            }
        }
    }
}

// The stereo pair for blocks whose cycles are frames apart, its noise's orbits formed ahead
// (stereoNoiseOrbits). Each frame chooses where on its orbit the right state is: the chain from
// frame to frame is one addition, one test and one conditional move, the next four candidates
// in registers and two read ahead. The frame loop reads the states only for a quiet input and
// at the end.
struct StereoAheadLanes : StereoLanes {
    struct Noise {
        const NoiseAhead* ahead;
        const uint32_t* place;  // the right state, on its orbit
        uint32_t frame;         // the frame of the part the states come before
        uint32_t a, b, c, d;    // place[1..4]
    };
    static inline Noise start(const NoiseAhead& n)
    {
        return {&n, n.orbit, 0, n.orbit[1], n.orbit[2], n.orbit[3], n.orbit[4]};
    }
    static inline __m128i states(Noise n)
    {
        return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(n.ahead->left[n.frame])),
                                  _mm_cvtsi32_si128(static_cast<int>(*n.place)));
    }
    static inline void storeNoise(uint32_t (&state)[2], Noise n)
    {
        storeNoiseVector(state, states(n));
    }
    static inline void noiseStates(Noise n, uint32_t (&out)[2]) { storeNoise(out, n); }
    static inline Noise advancedNoise(Noise n)
    {
        // Close: right - left + 2^30 above zero as a signed number.
        const uint32_t distance = n.a + n.ahead->bias[n.frame];
        const uint32_t e = n.place[5], f = n.place[6];
        // When close, the right state steps twice, and the candidates move on by two.
        // Conditional moves, never a branch (the choice is as random as the noise).
        const uint32_t* once = n.place + 1;
        __asm__(
            "testl %k[t], %k[t]\n\t"
            "movl %k[b], %k[a]\n\t"
            "cmovgl %k[c], %k[a]\n\t"
            "movl %k[c], %k[b]\n\t"
            "cmovgl %k[d], %k[b]\n\t"
            "movl %k[d], %k[c]\n\t"
            "cmovgl %k[e], %k[c]\n\t"
            "movl %k[e], %k[d]\n\t"
            "cmovgl %k[f], %k[d]\n\t"
            "cmovg %[twice], %[once]"
            : [a] "+r"(n.a), [b] "+r"(n.b), [c] "+r"(n.c), [d] "+r"(n.d), [once] "+r"(once)
            : [t] "r"(distance), [e] "r"(e), [f] "r"(f), [twice] "r"(n.place + 2)
            : "cc");
        n.place = once;
        n.frame += 1;
        return n;
    }
    static inline bool guardQuiet(V& a, Noise n, float low, float high, double scale)
    {
        return guardQuietWith(
            a, [n] { return states(n); }, low, high, scale);
    }
};
#endif

// Two separate Audio Unit kernels. The fused operation per lane: both products and sums of the
// widened operands in double, one rounding to single, as fusedViaDouble.
struct KernelPairLanes : PairLanes {
    static inline V fused(V x, V y, V z)
    {
        const __m128d product = _mm_mul_pd(_mm_cvtps_pd(x.x), _mm_cvtps_pd(y.x));
        return {_mm_cvtpd_ps(_mm_add_pd(product, _mm_cvtps_pd(z.x)))};
    }
    static inline V twicePlus(V x, V z) { return add(add(x, x), z); }  // as twicePlusViaDouble
    // The same as fused(splat(0.5f), x, z), the half already in double.
    static inline V halfPlus(V x, V z)
    {
        const __m128d product = _mm_mul_pd(_mm_set1_pd(0.5), _mm_cvtps_pd(x.x));
        return {_mm_cvtpd_ps(_mm_add_pd(product, _mm_cvtps_pd(z.x)))};
    }
    static Noise advancedNoise(Noise n) { return xorshiftVector(n); }
};
#endif

}  // namespace fenmoor::frame
