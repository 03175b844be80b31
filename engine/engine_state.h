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
#include <cstring>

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

// The longest bounds of the early stage's memories, those of the top Predlay: diffusers 1 to
// 3, then the predelay. Their positions run from 0 up to and including the bound (also while a
// shorter bound takes over, until they wrap), so each memory holds bound + 1 cells.
constexpr int32_t longestEarlyBounds[4] = {1873, 887, 617, 7919};

constexpr int distanceStages = 52;

// The C library's rand, or a stand-in with the same contract (tests).
using RandomDraw = int (*)();

// Write positions of the sixteen matrix memories: at[stage][lane], stages A to D.
struct MatrixPositions {
    int32_t at[matrixStages][matrixLanes] = {
        {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
};

// Write positions of the three diffusers and the predelay, whose bounds follow Predlay. Unsigned,
// so that a position taken from a vector register needs no sign extension to index a memory.
struct EarlyPositions {
    uint32_t posDiffuser1 = 1, posDiffuser2 = 1, posDiffuser3 = 1, posPredelay = 1;
};

template <int Channels>
struct EngineState {
    static_assert(Channels == 1 || Channels == 2, "mono kernel or stereo effect");
    static constexpr int channels = Channels;
    using PerChannel = float[Channels];

    // Shared part.
    // The matrix positions are kept as a run: between two wraps every memory steps on by one
    // each cycle, so a memory's position is its entry in matrixStart plus matrixRun, the cycles
    // since the run began, and a cycle pays one count for all sixteen. matrixRunLeft cycles
    // remain before the first memory reaches the end of its ring; the run then ends
    // (endMatrixRun). matrixPositions() gives the positions now; setMatrixPositions() sets them.
    MatrixPositions matrixStart;
    int32_t matrixRun = 0;
    int32_t matrixRunLeft = 0;
    EarlyPositions early;
    int32_t distanceHighWater = 0;
    float cycleAccum = 0.0f;

    // Feedback matrix memories: sixteen rings in one block of cells, each of its bound's length
    // (a memory with a fixed bound b delays by exactly b cycles: each cycle reads the oldest cell
    // at the write position and writes the new value in its place; the position wraps to 0
    // after b - 1). matrixCell() finds a ring's cell.
    DelayMemory<matrixCells, Channels> matrixMemory;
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
    // Feedback matrix registers, one per lane.
    alignas(8) PerChannel feedback[matrixLanes] = {};
    alignas(8) PerChannel unsolidState[matrixLanes] = {};
    alignas(8) PerChannel unreflcState[matrixLanes] = {};
    alignas(8) PerChannel distanceLead = {};
    alignas(8) float distanceTaps[distanceStages][Channels] = {};
    alignas(8) PerChannel prevCycleOut = {};
    alignas(8) PerChannel lastCycleOut = {};

    uint32_t noiseState[Channels] = {};  // xorshift state per channel; reset seeds it above 16385

    // The cell at `position` of the memory of `stage` and `lane`, every channel's value.
    float* matrixCell(int stage, int lane, int32_t position)
    {
        return matrixMemory.cell[matrixOffsets.at[stage][lane] + position];
    }
    const float* matrixCell(int stage, int lane, int32_t position) const
    {
        return matrixMemory.cell[matrixOffsets.at[stage][lane] + position];
    }

    MatrixPositions matrixPositions() const
    {
        MatrixPositions p = matrixStart;
        for (auto& stage : p.at)
            for (int32_t& position : stage) position += matrixRun;
        return p;
    }
    void setMatrixPositions(const MatrixPositions& p)
    {
        matrixStart = p;
        matrixRun = 0;
        matrixRunLeft = matrixRunLength(p);
    }
    // One cycle's count of a matrix run, held in run and left (the state's own, or a frame
    // loop's copy in registers): false when the run has reached its end and endMatrixRun() is
    // due.
    static bool countMatrixRun(int32_t& run, int32_t& left)
    {
        if (__builtin_expect(--left > 0, 1)) {
            ++run;
            return true;
        }
        return false;
    }
    // A cycle's step of every matrix position.
    void stepMatrix()
    {
        if (!countMatrixRun(matrixRun, matrixRunLeft)) endMatrixRun();
    }

    // The run's positions folded in, one cycle on: the memories at the end of their ring
    // wrap to 0. Then a new run.
    void endMatrixRun()
    {
        const StageVector moved = StageVector{} + (matrixRun + 1);
        StageVector left = StageVector{} + matrixBounds[0][0];
        for (int k = 0; k < matrixStages; ++k) {
            const StageVector bound = stageVector(matrixBounds[k]);
            StageVector q = stageVector(matrixStart.at[k]) + moved;
            q = q == bound ? StageVector{} : q;
            std::memcpy(matrixStart.at[k], &q, sizeof q);
            left = shorter(left, bound - q);
        }
        matrixRun = 0;
        matrixRunLeft = runLength(left);
    }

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
    // Four positions or bounds, one stage's, in the compiler's vector form (SSE2, NEON or
    // plain code, whichever the target has).
    typedef int32_t StageVector __attribute__((vector_size(16)));
    static StageVector stageVector(const int32_t (&v)[matrixLanes])
    {
        StageVector r;
        std::memcpy(&r, v, sizeof r);
        return r;
    }
    static StageVector shorter(StageVector a, StageVector b) { return a < b ? a : b; }
    // The cycles until the first of the memories at positions p reaches the end of its ring:
    // at least one, as every position lies inside its ring.
    static int32_t matrixRunLength(const MatrixPositions& p)
    {
        StageVector left = stageVector(matrixBounds[0]) - stageVector(p.at[0]);
        for (int k = 1; k < matrixStages; ++k)
            left = shorter(left, stageVector(matrixBounds[k]) - stageVector(p.at[k]));
        return runLength(left);
    }
    static int32_t runLength(StageVector left)
    {
        left = shorter(left, StageVector{left[2], left[3], left[0], left[1]});
        left = shorter(left, StageVector{left[1], left[0], left[3], left[2]});
        return left[0];
    }
    void resetShared();
    void clearChannel(int channel);
};

extern template struct EngineState<1>;
extern template struct EngineState<2>;

}  // namespace fenmoor
