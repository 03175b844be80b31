#include "test_signal.h"

namespace fenmoor::bench {

std::vector<float> whiteNoise(uint32_t frames, uint32_t seed)
{
    // 24 random bits give a uniform value on a grid of 2^-23 in [-1, 1), exact in float.
    constexpr float gridStep = 1.0f / 8388608.0f;
    constexpr int32_t gridHalf = 8388608;

    std::vector<float> samples(frames);
    uint32_t s = seed != 0 ? seed : 1u;
    for (float& sample : samples) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        const int32_t grid = static_cast<int32_t>(s >> 8) - gridHalf;
        sample = static_cast<float>(grid) * gridStep * noisePeak;
    }
    return samples;
}

}  // namespace fenmoor::bench
