// The output stage of one cycle up to the whole smoothing stages: the wet signal, the mix with
// the dry input, and the fractional smoothing stage; and the priming of the whole stages.
// Internal to the engine.
#pragma once

#include <cstdint>

#include "engine_state.h"
#include "frame_values.h"
#include "lanes.h"
#include "matrix.h"

namespace fenmoor::frame {

// The wet signal is the early stage's output while the matrix is not heard, else the sum of the
// four stage-D reads / 16. Returns u, the value that enters the whole smoothing stages.
template <class L, int N>
inline typename L::V outputStage(EngineState<N>& st, const FrameValues<L>& f,
                                 const LaneValues<L>& d, typename L::V early, typename L::V dry)
{
    using V = typename L::V;
    const V wet = f.wetFromEarly
                      ? early
                      : L::mul(L::add(L::add(L::add(d.lane[0], d.lane[1]), d.lane[2]), d.lane[3]),
                               L::splat(0.0625f));
    const V mix = L::add(L::mul(wet, f.wetAmount), L::mul(f.dryAmount, dry));
    const V lead = L::mul(L::add(mix, L::load(st.distanceLead)), L::splat(0.5f));
    L::store(st.distanceLead, lead);
    return L::add(L::mul(f.directAmount, mix), L::mul(lead, f.distanceFrac));
}

// Priming: a count above every count used since the reset fills the cells from the mark up
// with u, for every channel from the same mark. Once a cycle has primed, no cycle of the same
// block can: the mark is then the block's count, or beyond the last cell.
template <int N>
inline bool primeDue(const EngineState<N>& st, int32_t count)
{
    const int32_t mark = st.distanceHighWater;
    return count > mark && mark <= distanceStages;
}

template <class L, int N>
inline void prime(EngineState<N>& st, int32_t count, typename L::V u)
{
    if (primeDue(st, count)) {
        const int32_t mark = st.distanceHighWater;
        for (int i = mark; i < distanceStages; ++i) L::store(st.distanceTaps[i], u);
        st.distanceHighWater = count;
    }
}

}  // namespace fenmoor::frame
