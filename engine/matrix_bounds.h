// The feedback matrix's sixteen fixed delays: four stages (A to D) of four lanes, in cycles.
// A memory with bound b delays by exactly b cycles. The figures derived from them (the longest
// and shortest way through the four stages, the mean pass of the loop) follow from this table.
#pragma once

#include <cstdint>

namespace fenmoor {

constexpr int matrixStages = 4;
constexpr int matrixLanes = 4;

inline constexpr int32_t matrixBounds[matrixStages][matrixLanes] = {
    {1317, 40, 71, 74},       // stage A
    {2139, 65, 350, 2025},    // stage B
    {654, 686, 384, 257},     // stage C
    {1743, 1764, 217, 1751},  // stage D
};

// Where each memory's ring starts in the matrix's one block of cells: the sixteen rings one
// after another, in stage and lane order.
struct MatrixOffsets {
    int32_t at[matrixStages][matrixLanes];
    int32_t total;
};

constexpr MatrixOffsets matrixLayout()
{
    MatrixOffsets layout{};
    int32_t next = 0;
    for (int k = 0; k < matrixStages; ++k)
        for (int l = 0; l < matrixLanes; ++l) {
            layout.at[k][l] = next;
            next += matrixBounds[k][l];
        }
    layout.total = next;
    return layout;
}

inline constexpr MatrixOffsets matrixOffsets = matrixLayout();
constexpr int32_t matrixCells = matrixOffsets.total;

// Cycles of the longest way a signal can take through the four stages (one lane per stage).
constexpr int32_t longestMatrixPathCycles()
{
    int32_t total = 0;
    for (const auto& stage : matrixBounds) {
        int32_t longest = stage[0];
        for (int32_t bound : stage) longest = bound > longest ? bound : longest;
        total += longest;
    }
    return total;
}

// Cycles of the shortest way through the four stages.
constexpr int32_t shortestMatrixPathCycles()
{
    int32_t total = 0;
    for (const auto& stage : matrixBounds) {
        int32_t shortest = stage[0];
        for (int32_t bound : stage) shortest = bound < shortest ? bound : shortest;
        total += shortest;
    }
    return total;
}

// Mean cycles of one pass of the loop: the lanes mix at every stage, so a pass takes on average
// a quarter of all sixteen bounds.
constexpr double meanMatrixPassCycles()
{
    int32_t total = 0;
    for (const auto& stage : matrixBounds)
        for (int32_t bound : stage) total += bound;
    return total / 4.0;
}

static_assert(meanMatrixPassCycles() == 3384.25, "the sixteen bounds sum to 13537 cycles");
static_assert(matrixCells == 13537, "every cell of the sixteen rings, none spare");

}  // namespace fenmoor
