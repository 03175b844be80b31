#include "engine_state.h"

namespace fenmoor {

void EngineChannel::clearMatrix()
{
    delayA1.clear(); delayA2.clear(); delayA3.clear(); delayA4.clear();
    delayB1.clear(); delayB2.clear(); delayB3.clear(); delayB4.clear();
    delayC1.clear(); delayC2.clear(); delayC3.clear(); delayC4.clear();
    delayD1.clear(); delayD2.clear(); delayD3.clear(); delayD4.clear();
    feedback1 = feedback2 = feedback3 = feedback4 = 0.0f;
    unsolidState1 = unsolidState2 = unsolidState3 = unsolidState4 = 0.0f;
    unreflcState1 = unreflcState2 = unreflcState3 = unreflcState4 = 0.0f;
}

namespace {

void clearRegisters(EngineChannel& c)
{
    c.diffuserOut1 = c.diffuserOut2 = c.diffuserOut3 = c.predelayOut = 0.0f;
    c.feedback1 = c.feedback2 = c.feedback3 = c.feedback4 = 0.0f;
    c.unsolidState1 = c.unsolidState2 = c.unsolidState3 = c.unsolidState4 = 0.0f;
    c.unreflcState1 = c.unreflcState2 = c.unreflcState3 = c.unreflcState4 = 0.0f;
    c.laneOut1 = c.laneOut2 = c.laneOut3 = c.laneOut4 = c.laneSum = 0.0f;
    c.mixOut = c.distanceLead = 0.0f;
    for (float& tap : c.distanceTaps) tap = 0.0f;
    c.prevCycleOut = c.lastCycleOut = 0.0f;
}

// Seeds above 16385: 2^32 - r for the first nonzero draw r.
uint32_t drawSeed(RandomDraw draw)
{
    uint32_t seed = 1;
    while (seed <= 16385u) seed = static_cast<uint32_t>(draw()) * 4294967295u;
    return seed;
}

}  // namespace

template <int Channels>
void EngineState<Channels>::reset(RandomDraw draw)
{
    for (EngineChannel& c : channel) {
        c.clearMatrix();
        c.diffuser1.clear();
        c.diffuser2.clear();
        c.diffuser3.clear();
        c.predelayLine.clear();
    }
    posA1 = posA2 = posA3 = posA4 = 1;
    posB1 = posB2 = posB3 = posB4 = 1;
    posC1 = posC2 = posC3 = posC4 = 1;
    posD1 = posD2 = posD3 = posD4 = 1;
    posDiffuser1 = posDiffuser2 = posDiffuser3 = posPredelay = 1;
    for (EngineChannel& c : channel) clearRegisters(c);
    distanceHighWater = 0;
    cycleAccum = 0.0f;
    for (EngineChannel& c : channel) c.noiseState = drawSeed(draw);
}

template struct EngineState<1>;
template struct EngineState<2>;

}  // namespace fenmoor
