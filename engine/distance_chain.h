// The whole smoothing stages of the distance chain, run over the cycles of a chunk.
//
// Within one cycle the chain is one serial dependency: stage i takes stage i + 1's result. But
// a cycle's stage i needs from the cycle before only that cycle's stage i, so a group of cycles
// can run together on a wavefront, each one stage behind the cycle before it. The value a cycle
// leaves in a cell is handed to the next cycle of the group directly; the first cycle of a group
// reads the cells and the last one writes them. Every stage of every cycle is the same two
// operations on the same values, in the same order, as one cycle after another.
// Internal to the engine.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "engine_state.h"
#include "lanes.h"

namespace fenmoor::frame {

template <class L, int N, int G>
struct Wavefront {
    using V = typename L::V;

    // Step t: cycle j of the group is at stage count - 1 - (t - j), when that is a stage.
    template <bool Edge>
    static inline void step(float (*taps)[N], int32_t count, int32_t t, V (&u)[G], V half)
    {
#pragma GCC unroll 16
        for (int j = G - 1; j >= 0; --j) {
            const int32_t r = t - j;
            if (Edge && (r < 0 || r >= count)) continue;
            const int32_t stage = count - 1 - r;
            // Cycle j - 1 left this cell's value one step ago (j runs down, so u[j - 1] is not
            // yet overwritten in this step).
            const V cell = j == 0 ? L::load(taps[stage]) : u[j - 1];
            u[j] = L::mul(L::add(u[j], cell), half);
            if (j == G - 1) L::store(taps[stage], u[j]);
        }
    }

#ifdef FENMOOR_HAVE_STEREO_LANES
    // The steps on which every cycle of the group is at a stage, for two channels in the low
    // half of an SSE register: two cycles share a register, so each operation serves four
    // values. A cycle's cell is the value the cycle before it left one step ago: for the pair
    // (2m, 2m + 1) that is cycle 2m - 1's and 2m's, the upper half of pair m - 1 and the lower
    // half of pair m; cycle 0 reads the stage's cell.
    static inline void pairedSteps(float (*taps)[N], int32_t count, int32_t& t, V (&u)[G])
    {
        constexpr int M = G / 2;
        __m128 p[M];
#pragma GCC unroll 8
        for (int m = 0; m < M; ++m) p[m] = _mm_movelh_ps(u[2 * m].x, u[2 * m + 1].x);
        const __m128 half = _mm_set1_ps(0.5f);
#pragma GCC unroll 2
        for (; t < count; ++t) {
            const __m128 tap = _mm_castsi128_ps(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(taps[count - 1 - t])));
            __m128 cell[M];
            cell[0] = _mm_movelh_ps(tap, p[0]);
#pragma GCC unroll 8
            for (int m = 1; m < M; ++m)
                cell[m] = _mm_shuffle_ps(p[m - 1], p[m], _MM_SHUFFLE(1, 0, 3, 2));
#pragma GCC unroll 8
            for (int m = 0; m < M; ++m) p[m] = _mm_mul_ps(_mm_add_ps(p[m], cell[m]), half);
            _mm_storeh_pi(reinterpret_cast<__m64*>(taps[count - 1 - (t - (G - 1))]), p[M - 1]);
        }
#pragma GCC unroll 8
        for (int m = 0; m < M; ++m) {
            u[2 * m].x = p[m];
            u[2 * m + 1].x = _mm_movehl_ps(p[m], p[m]);
        }
    }
    static constexpr bool paired = std::is_base_of_v<PairLanes, L> && G % 2 == 0;
#else
    static constexpr bool paired = false;
#endif

    static inline void run(float (*taps)[N], int32_t count, const float (*in)[N], float (*out)[N])
    {
        const V half = L::splat(0.5f);
        V u[G];
        for (int j = 0; j < G; ++j) u[j] = L::load(in[j]);
        const int32_t total = count + G - 1;
        int32_t t = 0;
        for (; t < G - 1; ++t) step<true>(taps, count, t, u, half);
#ifdef FENMOOR_HAVE_STEREO_LANES
        if constexpr (paired) pairedSteps(taps, count, t, u);
#endif
        for (; t < count; ++t) step<false>(taps, count, t, u, half);
        for (; t < total; ++t) step<true>(taps, count, t, u, half);
        for (int j = 0; j < G; ++j) L::store(out[j], u[j]);
    }
};

#if defined(FENMOOR_HAVE_STEREO_LANES) && !defined(_WIN32)
#define FENMOOR_HAVE_STAGE_WAVEFRONT 1
// The other way round, for chunks of three cycles or more on the stereo path with the fused
// instruction (chosen only where the CPU has AVX too and the system saves its registers; not in
// Windows builds, whose compiler does not align the stack for AVX values): a group of G
// consecutive stages runs over every cycle of the chunk on a wavefront, each stage one cycle
// behind the stage above it. The group's cells stay in registers throughout: element e holds
// stage lo + e, both channels, so the cells load and store as they lie in memory, and what a
// stage takes from the stage above is the group's vector shifted down by one element, the row's
// value entering at the top. At step t the stage of element e runs cycle t - (G - 1 - e). A row
// of one value per cycle passes from group to group, top group first: the chunk's inputs in,
// stage lo's results out (in place after the first group: step t reads row[t] before it writes
// row[t - (G - 1)]). On the edge steps, where some stages have not started or have finished,
// which ones run is known at compile time: each is a step of its own. Each value is the same
// add and multiply on the same operands.

// Registers of W two-channel values: a ymm register (4), an xmm register (2), the low half of one
// (1).
template <int W>
struct StageRegister;

template <>
struct StageRegister<4> {
    using T = __m256;
    FENMOOR_FMA_TARGET static inline T load(const float* p) { return _mm256_loadu_ps(p); }
    FENMOOR_FMA_TARGET static inline void store(float* p, T a) { _mm256_storeu_ps(p, a); }
    FENMOOR_FMA_TARGET static inline T fromRow(const float* p)
    {
        return _mm256_castps128_ps256(PairLanes::load(p).x);  // only the lowest value is read
    }
    // [a1, a2, a3, b0] of a = [a0, a1, a2, a3], b = [b0, ...].
    FENMOOR_FMA_TARGET static inline T shifted(T a, T b)
    {
        return _mm256_shuffle_ps(a, _mm256_permute2f128_ps(a, b, 0x21), _MM_SHUFFLE(1, 0, 3, 2));
    }
    FENMOOR_FMA_TARGET static inline T step(T upstream, T cell, T half)
    {
        return _mm256_mul_ps(_mm256_add_ps(upstream, cell), half);
    }
    // Elements First..Last of fresh, the others of old.
    template <int First, int Last>
    FENMOOR_FMA_TARGET static inline T blend(T old, T fresh)
    {
        if constexpr (First == 0 && Last == 3)
            return fresh;
        else
            return _mm256_blend_ps(old, fresh, (1 << 2 * (Last + 1)) - (1 << 2 * First));
    }
    FENMOOR_FMA_TARGET static inline T half() { return _mm256_set1_ps(0.5f); }
    FENMOOR_FMA_TARGET static inline __m128 lowest(T a) { return _mm256_castps256_ps128(a); }
};

template <>
struct StageRegister<2> {
    using T = __m128;
    FENMOOR_FMA_TARGET static inline T load(const float* p) { return _mm_loadu_ps(p); }
    FENMOOR_FMA_TARGET static inline void store(float* p, T a) { _mm_storeu_ps(p, a); }
    FENMOOR_FMA_TARGET static inline T fromRow(const float* p) { return PairLanes::load(p).x; }
    // [a1, b0] of a = [a0, a1], b = [b0, ...].
    FENMOOR_FMA_TARGET static inline T shifted(T a, T b)
    {
        return _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 3, 2));
    }
    FENMOOR_FMA_TARGET static inline T step(T upstream, T cell, T half)
    {
        return _mm_mul_ps(_mm_add_ps(upstream, cell), half);
    }
    template <int First, int Last>
    FENMOOR_FMA_TARGET static inline T blend(T old, T fresh)
    {
        if constexpr (First == 0 && Last == 1)
            return fresh;
        else
            return _mm_blend_ps(old, fresh, (1 << 2 * (Last + 1)) - (1 << 2 * First));
    }
    FENMOOR_FMA_TARGET static inline T half() { return _mm_set1_ps(0.5f); }
    FENMOOR_FMA_TARGET static inline __m128 lowest(T a) { return a; }
};

template <>
struct StageRegister<1> : StageRegister<2> {
    FENMOOR_FMA_TARGET static inline T load(const float* p) { return PairLanes::load(p).x; }
    FENMOOR_FMA_TARGET static inline void store(float* p, T a) { PairLanes::store(p, {a}); }
    FENMOOR_FMA_TARGET static inline T shifted(T, T b) { return b; }
};

template <int G, int W>
struct StageWavefront {
    using Reg = StageRegister<W>;
    using T = typename Reg::T;
    static constexpr int R = G / W;

    // Register r of the group one step on, from the registers before the step.
    FENMOOR_FMA_TARGET static inline T stepped(const T (&q)[R], int r, T entering, T half)
    {
        return Reg::step(Reg::shifted(q[r], r + 1 < R ? q[r + 1] : entering), q[r], half);
    }

    FENMOOR_FMA_TARGET static inline void step(T (&q)[R], const float (*row)[2], float (*out)[2],
                                               int t, T half)
    {
        const T entering = Reg::fromRow(row[t]);
        T next[R];
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r) next[r] = stepped(q, r, entering, half);
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r) q[r] = next[r];
        PairLanes::store(out[t - (G - 1)], {Reg::lowest(q[0])});
    }

    // An edge step on which elements A..B run, the others keep their values: a register with
    // none running is not computed, one with some running takes theirs by a constant blend.
    template <int A, int B, int Rr>
    FENMOOR_FMA_TARGET static inline void edgeRegister(T (&q)[R], const T (&old)[R], T entering,
                                                       T half)
    {
        constexpr int lo = W * Rr, hi = W * Rr + W - 1;
        if constexpr (hi >= A && lo <= B) {
            const T fresh = stepped(old, Rr, entering, half);
            q[Rr] = Reg::template blend<(A > lo ? A - lo : 0), (B < hi ? B - lo : W - 1)>(old[Rr],
                                                                                          fresh);
        }
    }
    template <int A, int B, int... Rs>
    FENMOOR_FMA_TARGET static inline void edgeStep(T (&q)[R], T entering, T half,
                                                   std::integer_sequence<int, Rs...>)
    {
        const T old[R] = {q[Rs]...};
        (edgeRegister<A, B, Rs>(q, old, entering, half), ...);
    }

    // The first G - 1 steps: at step S the elements from G - 1 - S up have started (the chunk
    // has at least G - 1 cycles, so none has finished); none reaches stage lo yet.
    template <int S>
    FENMOOR_FMA_TARGET static inline void startStep(T (&q)[R], const float (*row)[2], T half)
    {
        edgeStep<G - 1 - S, G - 1>(q, Reg::fromRow(row[S]), half,
                                   std::make_integer_sequence<int, R>{});
    }
    // The last G - 1 steps, t = cycles + M: the elements up to G - 2 - M still run (the top one
    // has finished, so nothing enters), and stage lo gives cycle t - (G - 1).
    template <int M>
    FENMOOR_FMA_TARGET static inline void endStep(T (&q)[R], float (*out)[2], int cycles, T half)
    {
        edgeStep<0, G - 2 - M>(q, q[R - 1], half, std::make_integer_sequence<int, R>{});
        PairLanes::store(out[cycles + M - (G - 1)], {Reg::lowest(q[0])});
    }
    template <int... S>
    FENMOOR_FMA_TARGET static inline void startSteps([[maybe_unused]] T (&q)[R],
                                                     [[maybe_unused]] const float (*row)[2],
                                                     [[maybe_unused]] T half,
                                                     std::integer_sequence<int, S...>)
    {
        (startStep<S>(q, row, half), ...);
    }
    template <int... M>
    FENMOOR_FMA_TARGET static inline void endSteps([[maybe_unused]] T (&q)[R],
                                                   [[maybe_unused]] float (*out)[2],
                                                   [[maybe_unused]] int cycles,
                                                   [[maybe_unused]] T half,
                                                   std::integer_sequence<int, M...>)
    {
        (endStep<M>(q, out, cycles, half), ...);
    }

    // Stages lo .. lo + G - 1 over the cycles (at least G - 1): row[k] enters stage lo + G - 1
    // in cycle k, out[k] receives what leaves stage lo.
    FENMOOR_FMA_TARGET static inline void run(float (*taps)[2], int lo, const float (*row)[2],
                                              float (*out)[2], int cycles)
    {
        const T half = Reg::half();
        T q[R];
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r) q[r] = Reg::load(taps[lo + W * r]);
        startSteps(q, row, half, std::make_integer_sequence<int, G - 1>{});
#pragma GCC unroll 2
        for (int t = G - 1; t < cycles; ++t) step(q, row, out, t, half);
        endSteps(q, out, cycles, half, std::make_integer_sequence<int, G - 1>{});
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r) Reg::store(taps[lo + W * r], q[r]);
    }
};

// Chunks with at least this many cycles run stage group by stage group (with fewer, in groups
// of at most two stages, the cycle groups cost less).
constexpr int stageWavefrontCycles = 3;

// One group of G stages at the top, when there are G stages left and the chunk has the G - 1
// cycles its edge steps take.
template <int G, int W>
FENMOOR_FMA_TARGET inline bool stageGroup(float (*taps)[2], int& hi, const float (*&row)[2],
                                          float (*out)[2], int cycles)
{
    if (hi < G || cycles < G - 1) return false;
    StageWavefront<G, W>::run(taps, hi - G, row, out, cycles);
    hi -= G;
    row = out;
    return true;
}

// Two groups one above the other in one pass, so that each step has two independent chains
// to run (one group's step waits on its previous step): the lower group B runs G_A steps behind
// the upper group A, reading A's results from the row one step after A wrote them (B's step s
// reads row[s], which A wrote at its step s + G_A - 1). The chunk has at least G_A + G_B - 1
// cycles, so A's edges fall on B's full steps and the other way round.
template <int GA, int GB>
struct StagePair {
    using A = StageWavefront<GA, 4>;
    using B = StageWavefront<GB, 4>;
    using T = __m256;

    template <int... S>
    FENMOOR_FMA_TARGET static inline void startB(T (&qa)[A::R], T (&qb)[B::R],
                                                 const float (*row)[2], const float (*rowB)[2],
                                                 float (*out)[2], T half,
                                                 std::integer_sequence<int, S...>)
    {
        ((A::step(qa, row, out, GA + S, half), B::template startStep<S>(qb, rowB, half)), ...);
    }
    template <int... M>
    FENMOOR_FMA_TARGET static inline void endA(T (&qa)[A::R], T (&qb)[B::R], const float (*rowB)[2],
                                               float (*out)[2], int cycles, T half,
                                               std::integer_sequence<int, M...>)
    {
        ((A::template endStep<M>(qa, out, cycles, half),
          B::step(qb, rowB, out, cycles + M - GA, half)),
         ...);
    }

    // Stages lo .. lo + GB + GA - 1, row and out as for one group.
    FENMOOR_FMA_TARGET static inline void run(float (*taps)[2], int lo, const float (*row)[2],
                                              float (*out)[2], int cycles)
    {
        using Reg = StageRegister<4>;
        const T half = Reg::half();
        // B reads what A wrote a step before from memory: known to be the same row, the
        // compiler would pass some of the values on in registers, by a move that zeroes the upper
        // half, and gain nothing.
        const float(*rowB)[2] = out;
        __asm__("" : "+r"(rowB));
        T qa[A::R], qb[B::R];
        for (int r = 0; r < A::R; ++r) qa[r] = Reg::load(taps[lo + GB + 4 * r]);
        for (int r = 0; r < B::R; ++r) qb[r] = Reg::load(taps[lo + 4 * r]);
        A::startSteps(qa, row, half, std::make_integer_sequence<int, GA - 1>{});
        A::step(qa, row, out, GA - 1, half);
        startB(qa, qb, row, rowB, out, half, std::make_integer_sequence<int, GB - 1>{});
#pragma GCC unroll 4
        for (int t = GA + GB - 1; t < cycles; ++t) {
            A::step(qa, row, out, t, half);
            B::step(qb, rowB, out, t - GA, half);
        }
        endA(qa, qb, rowB, out, cycles, half, std::make_integer_sequence<int, GA - 1>{});
        B::step(qb, rowB, out, cycles - 1, half);
        B::endSteps(qb, out, cycles, half, std::make_integer_sequence<int, GB - 1>{});
        for (int r = 0; r < A::R; ++r) Reg::store(taps[lo + GB + 4 * r], qa[r]);
        for (int r = 0; r < B::R; ++r) Reg::store(taps[lo + 4 * r], qb[r]);
    }
};

// Chunks with at least this many cycles run two stage groups in one pass where they can (the
// pair's edge steps, with more values live at once, cost more than the pair saves on fewer).
constexpr int stagePairCycles = 128;

// The top group of G stages, with the group of 16 below it in one pass where the chunk has the
// cycles for it and the two fit in the registers (up to 20 + 16 stages).
template <int G>
FENMOOR_FMA_TARGET inline void topGroups(float (*taps)[2], int& hi, const float (*&row)[2],
                                         float (*out)[2], int cycles)
{
    static_assert(stagePairCycles >= G + 16 - 1, "a pair's edges need its stages' cycles");
    if (G <= 20 && hi >= G + 16 && cycles >= stagePairCycles) {
        StagePair<G, 16>::run(taps, hi - G - 16, row, out, cycles);
        hi -= G + 16;
        row = out;
        return;
    }
    stageGroup<G, 4>(taps, hi, row, out, cycles);
}

// The stages from the top down: the whole registers beyond a multiple of 16 stages with the
// first group of 16, then groups of 16, 12, 8 and 4 (four stages to a register), 2 and 1, each
// where the chunk has the cycles for it.
FENMOOR_FMA_TARGET inline void stageChains(float (*taps)[2], int32_t count, const float (*in)[2],
                                           float (*out)[2], int cycles)
{
    int hi = count;
    const float(*row)[2] = in;
    if (hi >= 16) {
        switch (cycles >= 32 ? hi % 16 / 4 : 0) {
        case 1: topGroups<20>(taps, hi, row, out, cycles); break;
        case 2: topGroups<24>(taps, hi, row, out, cycles); break;
        case 3: topGroups<28>(taps, hi, row, out, cycles); break;
        default: topGroups<16>(taps, hi, row, out, cycles); break;
        }
        while (stageGroup<16, 4>(taps, hi, row, out, cycles)) {}
    }
    stageGroup<12, 4>(taps, hi, row, out, cycles);
    while (stageGroup<8, 4>(taps, hi, row, out, cycles)) {}
    while (stageGroup<4, 4>(taps, hi, row, out, cycles)) {}
    while (stageGroup<2, 2>(taps, hi, row, out, cycles)) {}
    while (stageGroup<1, 1>(taps, hi, row, out, cycles)) {}
}
#endif

// The passes of `cycles` cycles in order: in[k] enters cycle k's pass at stage count - 1,
// out[k] receives what leaves stage 0. count is 1 to 52.
template <class L, int N>
inline void distanceChains(float (*taps)[N], int32_t count, const float (*in)[N], float (*out)[N],
                           int cycles)
{
#ifdef FENMOOR_HAVE_STAGE_WAVEFRONT
    if constexpr (std::is_base_of_v<StereoLanes, L>) {
        if (cycles >= stageWavefrontCycles) {
            stageChains(taps, count, in, out, cycles);
            return;
        }
    }
#endif
    int k = 0;
    for (; k + 8 <= cycles; k += 8) Wavefront<L, N, 8>::run(taps, count, in + k, out + k);
    for (; k + 4 <= cycles; k += 4) Wavefront<L, N, 4>::run(taps, count, in + k, out + k);
    for (; k + 2 <= cycles; k += 2) Wavefront<L, N, 2>::run(taps, count, in + k, out + k);
    for (; k < cycles; ++k) Wavefront<L, N, 1>::run(taps, count, in + k, out + k);
}

}  // namespace fenmoor::frame
