// The block values the frame uses, in the form it uses them, derived once per processing call.
// Internal to the engine.
#pragma once

#include <cstdint>

#include "block_settings.h"

namespace fenmoor::frame {

// Lane filters treat no lane at a step outside 0..3.
constexpr int32_t noLaneFilter = 4;

// Everything the frame reads of the block settings, held apart from them so that no write to
// the state can change it: gains already in the lanes type L (one value per channel), the
// block-constant choices as the frame takes them. The two complements are the same
// single-precision subtractions the frame would do each cycle.
template <class L>
struct FrameValues {
    using V = typename L::V;
    float cycleStep;
    bool bypassEarly;   // the early stage's output replaced by the input
    bool wetFromEarly;  // dampingValue below 1: the matrix is not heard
    // The matrix bound is checked on the cycles whose lane-A2 position has no bit of this in
    // common with it: every 40th cycle (position 0) while the matrix is heard, every cycle while
    // it is not.
    int32_t boundCheckMask;
    int32_t unsolidStep;  // 0..3: UnSolid treats lanes unsolidStep + 1 to 4; else none
    int32_t unreflcStep;  // 0..3: UnReflc treats lanes 1 to 4 - unreflcStep; else none
    int32_t distanceCount;
    uint32_t earlyBounds[4];  // diffusers 1 to 3, predelay
    V feedbackGain;
    V wetAmount;
    V dryAmount;     // 1 - wetAmount
    V directAmount;  // 1 - distanceFrac
    V distanceFrac;
};

template <class L>
inline FrameValues<L> frameValues(const BlockSettings& s)
{
    const auto laneStep = [](int32_t step) { return treatsLanes(step) ? step : noLaneFilter; };
    FrameValues<L> f;
    f.cycleStep = s.cycleStep;
    f.bypassEarly = s.bypassEarly;
    bool wetFromEarly = s.dampingValue < 1.0f;
    // Kept as the value it is (the frame tests it), not formed again from the damping.
    __asm__("" : "+r"(wetFromEarly));
    f.wetFromEarly = wetFromEarly;
    f.boundCheckMask = f.wetFromEarly ? 0 : -1;
    f.unsolidStep = laneStep(s.unsolidStep);
    f.unreflcStep = laneStep(s.unreflcStep);
    f.distanceCount = s.distanceCount;
    f.earlyBounds[0] = static_cast<uint32_t>(s.diffuserLength1);
    f.earlyBounds[1] = static_cast<uint32_t>(s.diffuserLength2);
    f.earlyBounds[2] = static_cast<uint32_t>(s.diffuserLength3);
    f.earlyBounds[3] = static_cast<uint32_t>(s.predelayLength);
    f.feedbackGain = L::broadcast(s.feedbackGain);
    f.wetAmount = L::broadcast(s.wetAmount);
    f.dryAmount = L::broadcast(1.0f - s.wetAmount);
    f.directAmount = L::broadcast(1.0f - s.distanceFrac);
    f.distanceFrac = L::broadcast(s.distanceFrac);
    return f;
}

}  // namespace fenmoor::frame
