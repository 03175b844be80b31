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

// The passes of `cycles` cycles in order: in[k] enters cycle k's pass at stage count - 1,
// out[k] receives what leaves stage 0. count is 1 to 52.
template <class L, int N>
inline void distanceChains(float (*taps)[N], int32_t count, const float (*in)[N], float (*out)[N],
                           int cycles)
{
    int k = 0;
    for (; k + 8 <= cycles; k += 8) Wavefront<L, N, 8>::run(taps, count, in + k, out + k);
    for (; k + 4 <= cycles; k += 4) Wavefront<L, N, 4>::run(taps, count, in + k, out + k);
    for (; k + 2 <= cycles; k += 2) Wavefront<L, N, 2>::run(taps, count, in + k, out + k);
    for (; k < cycles; ++k) Wavefront<L, N, 1>::run(taps, count, in + k, out + k);
}

}  // namespace fenmoor::frame
