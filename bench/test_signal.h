// The input signal of the benchmarks: white noise that is the same on every build and run.
#pragma once

#include <cstdint>
#include <vector>

namespace fenmoor::bench {

// Peak level of the noise, -12 dBFS as a linear amplitude (10^(-12/20)).
constexpr float noisePeak = 0.25118864f;

// `frames` samples of uniform white noise in [-noisePeak, noisePeak), drawn from a 32-bit
// xorshift generator started at `seed` (not 0). Equal seeds give equal samples.
std::vector<float> whiteNoise(uint32_t frames, uint32_t seed);

}  // namespace fenmoor::bench
