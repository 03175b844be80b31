// The distance chain run over the cycles of a chunk: every way of running it (cycle groups on a
// wavefront, two cycles to a register, stage groups in wide registers) gives the bits of one
// cycle after another, one stage after another.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "distance_chain.h"
#include "engine.h"

namespace fenmoor {
namespace {

constexpr int maxCycles = ChunkScratch<2>::frames;
using Taps = float[distanceStages][2];
using Row = float[maxCycles][2];

void plainChains(Taps& taps, int count, const Row& in, Row& out, int cycles)
{
    for (int k = 0; k < cycles; ++k)
        for (int ch = 0; ch < 2; ++ch) {
            float u = in[k][ch];
            for (int i = count - 1; i >= 0; --i) taps[i][ch] = u = (u + taps[i][ch]) * 0.5f;
            out[k][ch] = u;
        }
}

void softwareChains(Taps& taps, int count, const Row& in, Row& out, int cycles)
{
    frame::distanceChains<frame::PortableLanes<2, frame::SoftwareFused>, 2>(taps, count, in, out,
                                                                            cycles);
}

#ifdef FENMOOR_HAVE_STEREO_LANES
FENMOOR_FMA_TARGET __attribute__((flatten)) void stereoChains(Taps& taps, int count, const Row& in,
                                                              Row& out, int cycles)
{
    frame::distanceChains<frame::StereoLanes, 2>(taps, count, in, out, cycles);
}

void kernelPairChains(Taps& taps, int count, const Row& in, Row& out, int cycles)
{
    frame::distanceChains<frame::KernelPairLanes, 2>(taps, count, in, out, cycles);
}
#endif

// Every stage count, and chunks of every size up to past the stage groups' widths and the
// point where the stage groups take over, a few larger ones and a whole chunk. Values of mixed
// signs and magnitudes; the cells above the count are left as they are.
TEST(DistanceChain, EveryFormGivesThePlainBits)
{
    using Chains = void (*)(Taps&, int, const Row&, Row&, int);
    struct Form {
        const char* name;
        Chains run;
        bool available;
    };
    const Form forms[] = {
        {"portable, software fused", softwareChains, true},
#ifdef FENMOOR_HAVE_STEREO_LANES
        {"stereo, hardware fused", stereoChains, hardwareFusedAvailable()},
        {"kernel pair", kernelPairChains, true},
#endif
    };
    std::vector<int> cycleCounts;
    for (int c = 1; c <= 40; ++c) cycleCounts.push_back(c);
    for (int c : {47, 48, 49, 63, 64, 65, 127, 128, 129, maxCycles - 1, maxCycles})
        cycleCounts.push_back(c);

    std::mt19937 rng(18);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-40, 10);
    Taps startTaps;
    Row in;
    for (auto& cell : startTaps)
        for (float& v : cell) v = std::ldexp(value(rng), exponent(rng));
    for (auto& cell : in)
        for (float& v : cell) v = std::ldexp(value(rng), exponent(rng));

    for (const Form& form : forms) {
        if (!form.available) continue;
        SCOPED_TRACE(form.name);
        int failures = 0;
        for (int count = 1; count <= distanceStages && failures < 3; ++count)
            for (int cycles : cycleCounts) {
                Taps wantTaps, gotTaps;
                Row wantOut = {}, gotOut = {};
                std::memcpy(wantTaps, startTaps, sizeof startTaps);
                std::memcpy(gotTaps, startTaps, sizeof startTaps);
                plainChains(wantTaps, count, in, wantOut, cycles);
                form.run(gotTaps, count, in, gotOut, cycles);
                if (std::memcmp(wantTaps, gotTaps, sizeof wantTaps) != 0 ||
                    std::memcmp(wantOut, gotOut, sizeof wantOut) != 0) {
                    ADD_FAILURE() << count << " stages, " << cycles << " cycles";
                    if (++failures == 3) break;
                }
            }
    }
}

}  // namespace
}  // namespace fenmoor
