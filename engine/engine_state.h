// Everything the engine remembers between samples.
//
// An EngineState is one engine instance with one or two channels (two in the stereo VST
// effect, one in each Audio Unit kernel): the twenty write positions, the cycle accumulator and
// the distance priming mark, shared by its channels, and each channel's twenty delay memories,
// registers, distance smoothing cells and noise state. The channels of a stereo state are
// written at the same positions, so every memory and register keeps the channels' values side
// by side (cell[i][0] left, cell[i][1] right): one load serves both channels.
//
// All memory is fixed-capacity arrays inside the record, sized for the longest lengths any
// control can select, with no spare cell; nothing is ever allocated.
#pragma once

#include <cstdint>

#include "matrix_bounds.h"

namespace fenmoor {

// A delay memory of `Cells` cells for every channel, every one of them used; reset clears them.
template <int Cells, int Channels>
struct DelayMemory {
    alignas(8) float cell[Cells][Channels] = {};

    DelayMemory() = default;
    DelayMemory(const DelayMemory&) = delete;
    DelayMemory& operator=(const DelayMemory&) = delete;

    void clearChannel(int c)
    {
        for (int i = 0; i < Cells; ++i) cell[i][c] = 0.0f;
    }
};

// A matrix memory with a fixed bound b: it delays by exactly b cycles. Its bound never
// changes, so it runs as a ring of b cells: each cycle reads the oldest cell at the write
// position, writes the new value in its place, and the position wraps to 0 after b - 1.
template <int Bound, int Channels>
using MatrixMemory = DelayMemory<Bound, Channels>;

// The longest bounds of the early stage's memories, those of the top Predlay: diffusers 1 to
// 3, then the predelay. Their positions run from 0 up to and including the bound (also while a
// shorter bound takes over, until they wrap), so each memory holds bound + 1 cells.
constexpr int32_t longestEarlyBounds[4] = {1873, 887, 617, 7919};

constexpr int distanceStages = 52;

// The C library's rand, or a stand-in with the same contract (tests).
using RandomDraw = int (*)();

// Write positions of the sixteen matrix memories, in stage and lane order.
struct MatrixPositions {
    int32_t posA1 = 1, posA2 = 1, posA3 = 1, posA4 = 1;
    int32_t posB1 = 1, posB2 = 1, posB3 = 1, posB4 = 1;
    int32_t posC1 = 1, posC2 = 1, posC3 = 1, posC4 = 1;
    int32_t posD1 = 1, posD2 = 1, posD3 = 1, posD4 = 1;
};

// Write positions of the three diffusers and the predelay, whose bounds follow Predlay.
struct EarlyPositions {
    int32_t posDiffuser1 = 1, posDiffuser2 = 1, posDiffuser3 = 1, posPredelay = 1;
};

template <int Channels>
struct EngineState {
    static_assert(Channels == 1 || Channels == 2, "mono kernel or stereo effect");
    static constexpr int channels = Channels;
    using PerChannel = float[Channels];

    // Shared part.
    MatrixPositions matrix;
    EarlyPositions early;
    int32_t distanceHighWater = 0;
    float cycleAccum = 0.0f;

    // Feedback matrix memories.
    MatrixMemory<matrixBounds[0][0], Channels> delayA1;
    MatrixMemory<matrixBounds[0][1], Channels> delayA2;
    MatrixMemory<matrixBounds[0][2], Channels> delayA3;
    MatrixMemory<matrixBounds[0][3], Channels> delayA4;
    MatrixMemory<matrixBounds[1][0], Channels> delayB1;
    MatrixMemory<matrixBounds[1][1], Channels> delayB2;
    MatrixMemory<matrixBounds[1][2], Channels> delayB3;
    MatrixMemory<matrixBounds[1][3], Channels> delayB4;
    MatrixMemory<matrixBounds[2][0], Channels> delayC1;
    MatrixMemory<matrixBounds[2][1], Channels> delayC2;
    MatrixMemory<matrixBounds[2][2], Channels> delayC3;
    MatrixMemory<matrixBounds[2][3], Channels> delayC4;
    MatrixMemory<matrixBounds[3][0], Channels> delayD1;
    MatrixMemory<matrixBounds[3][1], Channels> delayD2;
    MatrixMemory<matrixBounds[3][2], Channels> delayD3;
    MatrixMemory<matrixBounds[3][3], Channels> delayD4;
    // Early stage, sized for the longest bounds.
    DelayMemory<longestEarlyBounds[0] + 1, Channels> diffuser1;
    DelayMemory<longestEarlyBounds[1] + 1, Channels> diffuser2;
    DelayMemory<longestEarlyBounds[2] + 1, Channels> diffuser3;
    DelayMemory<longestEarlyBounds[3] + 1, Channels> predelayLine;

    // Registers carried from one cycle to the next. (The scratch values of a cycle, the early
    // stage's output, the lane values and the mix, live in the frame only.)
    alignas(8) PerChannel diffuserOut2 = {};
    alignas(8) PerChannel diffuserOut3 = {};
    alignas(8) PerChannel predelayOut = {};
    // Feedback matrix registers.
    alignas(8) PerChannel feedback1 = {}, feedback2 = {}, feedback3 = {}, feedback4 = {};
    alignas(8) PerChannel unsolidState1 = {}, unsolidState2 = {}, unsolidState3 = {},
                          unsolidState4 = {};
    alignas(8) PerChannel unreflcState1 = {}, unreflcState2 = {}, unreflcState3 = {},
                          unreflcState4 = {};
    alignas(8) PerChannel distanceLead = {};
    alignas(8) float distanceTaps[distanceStages][Channels] = {};
    alignas(8) PerChannel prevCycleOut = {};
    alignas(8) PerChannel lastCycleOut = {};

    uint32_t noiseState[Channels] = {};  // xorshift state per channel; reset seeds it above 16385

    EngineState() = default;
    EngineState(const EngineState&) = delete;
    EngineState& operator=(const EngineState&) = delete;

    // Returns the state to its defined start: memories cleared, positions 1, registers 0,
    // and each channel's noise seeded from `draw`, channel 0 first.
    void reset(RandomDraw draw);

    // One channel back to its start, the others untouched: its memories and registers cleared,
    // its noise seeded from `draw`; the shared positions, priming mark and cycle clock as after
    // reset(). Resetting every channel in order gives the same state as reset().
    void resetChannel(int channel, RandomDraw draw);

    // Clears one channel's matrix: its sixteen memories, feedback and filter states.
    void clearMatrix(int channel);

private:
    void resetShared();
    void clearChannel(int channel);
};

extern template struct EngineState<1>;
extern template struct EngineState<2>;

}  // namespace fenmoor
