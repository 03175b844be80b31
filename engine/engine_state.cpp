/*
 * Returns an engine's state to its start, whole or one channel at a time. Both resets first set
 * what the channels share, then zero a channel's column in its memories and registers, and draw
 * its noise seed. Clearing the matrix alone leaves positions and noise as they are.
 */
#include "engine_state.h"

#include <initializer_list>

namespace fenmoor {

namespace {

// Seeds above 16385: 2^32 - r for the first nonzero draw r.
uint32_t drawSeed(RandomDraw draw)
{
    // Starting at 1 forces a first draw. The product wraps modulo 2^32: a draw of 1 gives
    // 4294967295, while 0 gives 0 and draws again.
    uint32_t seed = 1;
    while (seed <= 16385u) seed = static_cast<uint32_t>(draw()) * 4294967295u;
    return seed;
}

}  // namespace

template <int Channels>
void EngineState<Channels>::clearMatrix(int c)
{
    matrixMemory.clearChannel(c);
    for (int l = 0; l < matrixLanes; ++l) {
        feedback[l][c] = 0.0f;
        unsolidState[l][c] = 0.0f;
        unreflcState[l][c] = 0.0f;
    }
}

template <int Channels>
void EngineState<Channels>::resetShared()
{
    // The setter also recounts matrixRunLeft: with every position at 1, it becomes the shortest
    // bound less 1.
    setMatrixPositions(MatrixPositions{});
    early = EarlyPositions{};
    distanceHighWater = 0;
    cycleAccum = 0.0f;
}

template <int Channels>
void EngineState<Channels>::clearChannel(int c)
{
    clearMatrix(c);
    diffuser1.clearChannel(c);
    diffuser2.clearChannel(c);
    diffuser3.clearChannel(c);
    predelayLine.clearChannel(c);
    for (float* r :
         {diffuserOut2, diffuserOut3, predelayOut, distanceLead, prevCycleOut, lastCycleOut})
        r[c] = 0.0f;
    for (auto& tap : distanceTaps) tap[c] = 0.0f;
}

template <int Channels>
void EngineState<Channels>::reset(RandomDraw draw)
{
    resetShared();
    for (int c = 0; c < Channels; ++c) clearChannel(c);
    for (uint32_t& seed : noiseState) seed = drawSeed(draw);
}

template <int Channels>
void EngineState<Channels>::resetChannel(int c, RandomDraw draw)
{
    resetShared();
    clearChannel(c);
    noiseState[c] = drawSeed(draw);
}

// The header declares both instantiations extern, so the members defined above are emitted here.
template struct EngineState<1>;
template struct EngineState<2>;

}  // namespace fenmoor
