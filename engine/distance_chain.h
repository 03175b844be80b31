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

#include "engine_state.h"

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

    static inline void run(float (*taps)[N], int32_t count, const float (*in)[N], float (*out)[N])
    {
        const V half = L::splat(0.5f);
        V u[G];
        for (int j = 0; j < G; ++j) u[j] = L::load(in[j]);
        const int32_t total = count + G - 1;
        int32_t t = 0;
        for (; t < G - 1; ++t) step<true>(taps, count, t, u, half);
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
