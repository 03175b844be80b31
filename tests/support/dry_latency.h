// The latency a plug-in reports, checked against its output: with Dry/Wet 0 an impulse at
// frame `at` either falls between two engine cycles and is not heard at all, or leaves whole
// (1, the largest sample of the block) exactly `latency` frames later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace fenmoor::test {

// Rates where the engine runs on every frame, every second and every fourth, and the latency
// (one engine cycle) there.
struct RateLatency {
    double rate;
    uint32_t frames;
};
inline constexpr RateLatency latencyRates[] = {{44100.0, 1}, {48000.0, 1},  {88200.0, 2},
                                               {96000.0, 2}, {176400.0, 4}, {192000.0, 4}};

// Whether the impulse at `at` was heard; a failure is recorded unless it was heard whole at
// at + latency or not at all.
inline bool impulseHeardAfter(const std::vector<float>& out, size_t at, uint32_t latency)
{
    size_t peak = 0;
    for (size_t f = 1; f < out.size(); ++f)
        if (out[f] > out[peak]) peak = f;
    if (out[peak] < 1.0e-6f) return false;  // near-silence noise only
    EXPECT_EQ(peak, at + latency) << "impulse at " << at;
    EXPECT_EQ(out[peak], 1.0f) << "impulse at " << at;
    return true;
}

}  // namespace fenmoor::test
