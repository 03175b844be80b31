// Direct engine renders, framed as each plug-in frames them, for comparison with the files
// fenmoor-render writes. Seeds come from rand after srand(1), which is the sequence of a
// process that never seeded it, as the renderer's.
#pragma once

#include <cstdint>
#include <vector>

#include "render_harness.h"

namespace fenmoor::rendertest {

// The VST effect on `input` plus `tailFrames` of silence, in one block; a mono input feeds
// both engine inputs and the result is the left output. Interleaved like the input.
std::vector<float> vstReference(const Sound& input, const float values[6], size_t tailFrames);

// One Audio Unit kernel per channel on `input` plus `tailFrames` of silence.
std::vector<float> auReference(const Sound& input, const float values[6], size_t tailFrames);

// The bit patterns of `samples`, for exact comparison.
std::vector<uint32_t> bitsOf(const std::vector<float>& samples);

}  // namespace fenmoor::rendertest
