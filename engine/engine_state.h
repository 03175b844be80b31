// Everything the engine remembers between samples.
//
// An EngineState is one engine instance: the write positions, the cycle accumulator and the
// distance priming mark, shared by its channels, and one EngineChannel per channel (two in the
// stereo VST effect, one in each Audio Unit kernel). All memory is fixed-capacity arrays inside
// the record, sized for the longest lengths any control can select; nothing is ever allocated.
#pragma once

#include <cstdint>

namespace fenmoor {

// A delay memory of fixed capacity. Reset clears its first `Cleared` cells; the engine never
// touches the cells beyond them.
template <int Capacity, int Cleared>
struct DelayMemory {
    static_assert(Cleared <= Capacity, "cleared extent within the capacity");
    static constexpr int capacity = Capacity;
    static constexpr int cleared = Cleared;

    float cell[Capacity] = {};

    DelayMemory() = default;
    DelayMemory(const DelayMemory&) = delete;
    DelayMemory& operator=(const DelayMemory&) = delete;

    void clear()
    {
        for (int i = 0; i < Cleared; ++i) cell[i] = 0.0f;
    }
};

// A matrix memory with a fixed wrap bound: it delays by exactly `Bound` cycles.
template <int Bound>
struct MatrixMemory : DelayMemory<Bound + 5, Bound + 2> {
    static constexpr int32_t bound = Bound;
};

// Wrap bounds of the sixteen matrix memories, in cycles.
constexpr int32_t boundA1 = 1317, boundA2 = 40, boundA3 = 71, boundA4 = 74;
constexpr int32_t boundB1 = 2139, boundB2 = 65, boundB3 = 350, boundB4 = 2025;
constexpr int32_t boundC1 = 654, boundC2 = 686, boundC3 = 384, boundC4 = 257;
constexpr int32_t boundD1 = 1743, boundD2 = 1764, boundD3 = 217, boundD4 = 1751;

constexpr int distanceStages = 52;

struct EngineChannel {
    MatrixMemory<boundA1> delayA1;
    MatrixMemory<boundA2> delayA2;
    MatrixMemory<boundA3> delayA3;
    MatrixMemory<boundA4> delayA4;
    MatrixMemory<boundB1> delayB1;
    MatrixMemory<boundB2> delayB2;
    MatrixMemory<boundB3> delayB3;
    MatrixMemory<boundB4> delayB4;
    MatrixMemory<boundC1> delayC1;
    MatrixMemory<boundC2> delayC2;
    MatrixMemory<boundC3> delayC3;
    MatrixMemory<boundC4> delayC4;
    MatrixMemory<boundD1> delayD1;
    MatrixMemory<boundD2> delayD2;
    MatrixMemory<boundD3> delayD3;
    MatrixMemory<boundD4> delayD4;
    // Early stage: capacities for the longest bounds an in-range Predlay selects
    // (1873, 887, 617 and 7919).
    DelayMemory<1885, 1882> diffuser1;
    DelayMemory<915, 912> diffuser2;
    DelayMemory<625, 622> diffuser3;
    DelayMemory<7925, 7922> predelayLine;

    // Early stage registers.
    float diffuserOut1 = 0.0f;  // scratch: the early stage's output
    float diffuserOut2 = 0.0f;
    float diffuserOut3 = 0.0f;
    float predelayOut = 0.0f;

    // Feedback matrix registers.
    float feedback1 = 0.0f, feedback2 = 0.0f, feedback3 = 0.0f, feedback4 = 0.0f;
    float unsolidState1 = 0.0f, unsolidState2 = 0.0f, unsolidState3 = 0.0f, unsolidState4 = 0.0f;
    float unreflcState1 = 0.0f, unreflcState2 = 0.0f, unreflcState3 = 0.0f, unreflcState4 = 0.0f;
    float laneOut1 = 0.0f, laneOut2 = 0.0f, laneOut3 = 0.0f, laneOut4 = 0.0f;  // scratch
    float laneSum = 0.0f;                                                  // scratch

    // Output stage registers.
    float mixOut = 0.0f;  // scratch
    float distanceLead = 0.0f;
    float distanceTaps[distanceStages] = {};
    float prevCycleOut = 0.0f;
    float lastCycleOut = 0.0f;

    uint32_t noiseState = 0;  // xorshift state; reset seeds it above 16385

    EngineChannel() = default;
    EngineChannel(const EngineChannel&) = delete;
    EngineChannel& operator=(const EngineChannel&) = delete;

    void clearMatrix();  // memories of the matrix, feedback and filter states
};

// The C library's rand, or a stand-in with the same contract (tests).
using RandomDraw = int (*)();

template <int Channels>
struct EngineState {
    static_assert(Channels == 1 || Channels == 2, "mono kernel or stereo effect");
    static constexpr int channels = Channels;

    int32_t posA1 = 1, posA2 = 1, posA3 = 1, posA4 = 1;
    int32_t posB1 = 1, posB2 = 1, posB3 = 1, posB4 = 1;
    int32_t posC1 = 1, posC2 = 1, posC3 = 1, posC4 = 1;
    int32_t posD1 = 1, posD2 = 1, posD3 = 1, posD4 = 1;
    int32_t posDiffuser1 = 1, posDiffuser2 = 1, posDiffuser3 = 1;
    int32_t posPredelay = 1;
    int32_t distanceHighWater = 0;
    float cycleAccum = 0.0f;

    EngineChannel channel[Channels];

    // Returns the state to its defined start: memories cleared, positions 1, registers 0,
    // and each channel's noise seeded from `draw`, channel 0 first.
    void reset(RandomDraw draw);
};

extern template struct EngineState<1>;
extern template struct EngineState<2>;

}  // namespace fenmoor
