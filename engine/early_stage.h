// The early stage of one cycle: the predelay, then diffusers 3, 2 and 1, each an allpass hop
// of one cycle: each diffuser takes the value the one before it gave in the previous cycle.
// Internal to the engine.
#pragma once

#include "engine_state.h"
#include "frame_values.h"
#include "lanes.h"

namespace fenmoor::frame {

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
        return L::halfPlus(entered, L::load(nextCell));
    }
};

// Takes in `dry`, the guarded input; returns the stage's output (the input itself when the
// stage is bypassed).
template <class L, int N>
inline typename L::V earlyStage(EngineState<N>& st, const FrameValues<L>& f, typename L::V dry)
{
    using V = typename L::V;
    using Hop = AllpassHop<L>;
    const EarlyPositions& w = st.early;
    const EarlyStep e = L::earlyStep(w, f.earlyBounds);
    const V d1 = Hop::entering(L::load(st.diffuserOut2), st.diffuser1.cell[e.read.posDiffuser1]);
    const V d2 = Hop::entering(L::load(st.diffuserOut3), st.diffuser2.cell[e.read.posDiffuser2]);
    const V d3 = Hop::entering(L::load(st.predelayOut), st.diffuser3.cell[e.read.posDiffuser3]);
    L::store(st.diffuser1.cell[w.posDiffuser1], d1);
    L::store(st.diffuser2.cell[w.posDiffuser2], d2);
    L::store(st.diffuser3.cell[w.posDiffuser3], d3);
    L::store(st.predelayLine.cell[w.posPredelay], dry);
    st.early = e.next;
    const V early = f.bypassEarly ? dry : Hop::output(d1, st.diffuser1.cell[e.next.posDiffuser1]);
    L::store(st.diffuserOut2, Hop::output(d2, st.diffuser2.cell[e.next.posDiffuser2]));
    L::store(st.diffuserOut3, Hop::output(d3, st.diffuser3.cell[e.next.posDiffuser3]));
    L::store(st.predelayOut, L::load(st.predelayLine.cell[e.next.posPredelay]));
    return early;
}

}  // namespace fenmoor::frame
