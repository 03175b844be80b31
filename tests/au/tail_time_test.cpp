// The reported tail time: the documented bound at the current controls.
#include <cmath>

#include <gtest/gtest.h>

#include "tail_time.h"

namespace fenmoor::au {
namespace {

TEST(TailTimeTest, BoundFollowsDampingAndRate)
{
    const float defaults[6] = {6, 3, 3, 3, 0.5f, 0};
    // Gain 0.7 × 1.0256 per pass: 34.7 passes of 3384.25 cycles, plus 484 + 256 cycles.
    EXPECT_NEAR(tailSeconds(defaults, 48000.0), 2.4651, 0.001);
    // Above 48000 Hz the engine runs at most 48000 cycles a second: the same time.
    EXPECT_NEAR(tailSeconds(defaults, 96000.0), tailSeconds(defaults, 48000.0), 1e-9);
    EXPECT_NEAR(tailSeconds(defaults, 192000.0), tailSeconds(defaults, 48000.0), 1e-9);
    // Below it a cycle per sample: longer in seconds.
    EXPECT_NEAR(tailSeconds(defaults, 24000.0), 2.0 * tailSeconds(defaults, 48000.0), 1e-9);

    double previous = maxTailSeconds + 1.0;
    for (float damping : {1.0f, 2.5f, 6.0f, 9.0f}) {
        float controls[6] = {damping, 3, 3, 3, 0.5f, 0};
        const double tail = tailSeconds(controls, 44100.0);
        EXPECT_LT(tail, previous) << damping;
        EXPECT_GT(tail, 1.0) << damping;
        previous = tail;
    }
}

// The UnSolid filter lifts the loop's gain on the lanes it treats: UnSolid 4 treats them all,
// UnSolid 0 none, so the bound is longer with the filter on.
TEST(TailTimeTest, UnSolidFilterLengthensTheBound)
{
    const float allLanes[6] = {6, 4, 3, 3, 0.5f, 0};
    const float noLane[6] = {6, 0, 3, 3, 0.5f, 0};
    const float oneLane[6] = {6, 1, 3, 3, 0.5f, 0};
    EXPECT_GT(tailSeconds(allLanes, 48000.0), tailSeconds(noLane, 48000.0));
    EXPECT_EQ(tailSeconds(allLanes, 48000.0), tailSeconds(oneLane, 48000.0));
}

TEST(TailTimeTest, LoopsThatNeverDecayReportTheMaximum)
{
    const struct {
        float controls[6];
        double rate;
    } cases[] = {
        {{0, 3, 3, 3, 0.5f, 0}, 48000.0},    // step 0: loop gain one
        {{0.5f, 0, 0, 0, 1, 0}, 48000.0},    // below step 1
        {{NAN, 3, 3, 3, 0.5f, 0}, 48000.0},  // NaN takes the default: a finite tail
        {{1, 3, 3, 998, 0.5f, 1}, 8000.0},   // longest decay at a low rate: capped
        {{6, 3, 3, 3, 0.5f, 0}, 0.0},        // no rate
    };
    EXPECT_EQ(tailSeconds(cases[0].controls, cases[0].rate), maxTailSeconds);
    EXPECT_EQ(tailSeconds(cases[1].controls, cases[1].rate), maxTailSeconds);
    EXPECT_LT(tailSeconds(cases[2].controls, cases[2].rate), 10.0);
    EXPECT_EQ(tailSeconds(cases[3].controls, cases[3].rate), maxTailSeconds);
    EXPECT_EQ(tailSeconds(cases[4].controls, cases[4].rate), maxTailSeconds);
}

}  // namespace
}  // namespace fenmoor::au
