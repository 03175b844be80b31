#include "engine_state.h"

#include <initializer_list>

namespace fenmoor {

namespace {

// Seeds above 16385: 2^32 - r for the first nonzero draw r.
uint32_t drawSeed(RandomDraw draw)
{
    uint32_t seed = 1;
    while (seed <= 16385u) seed = static_cast<uint32_t>(draw()) * 4294967295u;
    return seed;
}

template <int N>
void zero(float (&values)[N])
{
    for (float& v : values) v = 0.0f;
}

}  // namespace

template <int Channels>
void EngineState<Channels>::clearMatrix(int c)
{
    delayA1.clearChannel(c); delayA2.clearChannel(c); delayA3.clearChannel(c); delayA4.clearChannel(c);
    delayB1.clearChannel(c); delayB2.clearChannel(c); delayB3.clearChannel(c); delayB4.clearChannel(c);
    delayC1.clearChannel(c); delayC2.clearChannel(c); delayC3.clearChannel(c); delayC4.clearChannel(c);
    delayD1.clearChannel(c); delayD2.clearChannel(c); delayD3.clearChannel(c); delayD4.clearChannel(c);
    for (float* r : {feedback1, feedback2, feedback3, feedback4, unsolidState1, unsolidState2,
                     unsolidState3, unsolidState4, unreflcState1, unreflcState2, unreflcState3,
                     unreflcState4})
        r[c] = 0.0f;
}

template <int Channels>
void EngineState<Channels>::reset(RandomDraw draw)
{
    delayA1.clear(); delayA2.clear(); delayA3.clear(); delayA4.clear();
    delayB1.clear(); delayB2.clear(); delayB3.clear(); delayB4.clear();
    delayC1.clear(); delayC2.clear(); delayC3.clear(); delayC4.clear();
    delayD1.clear(); delayD2.clear(); delayD3.clear(); delayD4.clear();
    diffuser1.clear(); diffuser2.clear(); diffuser3.clear(); predelayLine.clear();

    matrix = MatrixPositions{};
    early = EarlyPositions{};

    zero(diffuserOut2); zero(diffuserOut3); zero(predelayOut);
    zero(feedback1); zero(feedback2); zero(feedback3); zero(feedback4);
    zero(unsolidState1); zero(unsolidState2); zero(unsolidState3); zero(unsolidState4);
    zero(unreflcState1); zero(unreflcState2); zero(unreflcState3); zero(unreflcState4);
    zero(distanceLead); zero(prevCycleOut); zero(lastCycleOut);
    for (auto& tap : distanceTaps) zero(tap);
    distanceHighWater = 0;
    cycleAccum = 0.0f;

    for (uint32_t& seed : noiseState) seed = drawSeed(draw);
}

template struct EngineState<1>;
template struct EngineState<2>;

}  // namespace fenmoor
