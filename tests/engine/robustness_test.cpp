// Bad input loses nothing: non-finite or huge samples never stick in the state, and the
// unheard matrix at Damping step 0 never overflows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine_fixture.h"
#include "frame.h"

namespace fenmoor {
namespace {

using testing::freshEngine;
using testing::noise;
using testing::runStereo;

// Every memory cell and register of the state (all floats between the shared positions and the
// noise states).
template <int N>
bool allFinite(const EngineState<N>& st)
{
    const float* p = reinterpret_cast<const float*>(&st.matrixMemory);
    const float* end = reinterpret_cast<const float*>(&st.noiseState);
    for (; p < end; ++p)
        if (!std::isfinite(*p)) return false;
    return true;
}

// A NaN or infinite sample is replaced like a near-silent one, for the network and the dry
// path alike; the reverb carries on afterwards exactly as if the sample had been silence.
TEST(Robustness, NonFiniteInputsAreTreatedAsSilence)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float c[6] = {0.65f, 0.75f, 0.75f, 0.54f, 0.5f, 0.3f};
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), inf, -inf}) {
        SCOPED_TRACE(bad);
        std::vector<float> l = noise(20000, 1), r = noise(20000, 2);
        for (size_t i = 1000; i < 1010; ++i) l[i] = r[i] = 0.0f;
        std::vector<float> l2 = l, r2 = r;
        for (size_t i = 1000; i < 1010; ++i) l2[i] = r2[i] = bad;
        auto clean = freshEngine<StereoEngine>(), dirty = freshEngine<StereoEngine>();
        runStereo(*clean, testing::vstSettings(c), l, r, {512});
        runStereo(*dirty, testing::vstSettings(c), l2, r2, {512});
        EXPECT_EQ(0, std::memcmp(l.data(), l2.data(), l.size() * sizeof(float)));
        EXPECT_EQ(0, std::memcmp(r.data(), r2.data(), r.size() * sizeof(float)));

        auto kernel = freshEngine<MonoEngine>();
        std::vector<float> m(4000, bad);
        const float* src = m.data();
        float* dst = m.data();
        kernel->process(auBlockSettings(testing::auDefaults, 48000.0), &src, &dst, 4000);
        EXPECT_TRUE(allFinite(kernel->state()));
        for (float y : m) ASSERT_TRUE(std::isfinite(y));
    }
}

// Samples up to +-1e6 pass unchanged; beyond, the input is held at a bound far above any audio
// level, so even +-3e38 at every setting leaves the state finite.
TEST(Robustness, HugeInputsNeverOverflowTheState)
{
    const float settings[][6] = {{0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f},
                                 {0.65f, 0.75f, 0.75f, 0.54f, 0.5f, 0.0f},
                                 {1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.5f}};
    for (const auto& c : settings) {
        auto e = freshEngine<StereoEngine>();
        std::vector<float> l(30000), r(30000);
        for (size_t i = 0; i < l.size(); ++i) {
            l[i] = (i % 3 == 0) ? 3.0e38f : -3.0e38f;
            r[i] = (i % 7 < 3) ? -3.4e38f : 3.4e38f;
        }
        runStereo(*e, testing::vstSettings(c, 44100.0f), l, r, {512});
        EXPECT_TRUE(allFinite(e->state()));
        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << i;
    }
    EXPECT_EQ(frame::guardInput(1.0e6f, 5), 1.0e6f);
    EXPECT_EQ(frame::guardInput(-1.0e6f, 5), -1.0e6f);
    EXPECT_EQ(frame::guardInput(3.0e38f, 5), 1.0e9f);
}

// While the matrix is heard only a runaway feedback (beyond 1e18) clears it, checked when lane
// A2 wraps. While it is not heard (Damping below step 1), every cycle clears a channel whose
// stage-D sum, what the matrix would put out times 16, leaves 96; the other channel keeps its own.
TEST(Robustness, MatrixBoundsHeardAndUnheard)
{
    using Lanes = frame::PortableLanes<2, frame::SoftwareFused>;
    const Lanes::V early{{0.25f, 0.25f}};
    struct Case {
        float damping;  // normalised
        int32_t posA2;  // lane A2's position on the checked cycle
        float d3Right;  // the right channel's stage-D lane 3 read
        bool cleared;
    };
    const Case cases[] = {
        {0.0f, 0, 3.0e18f, true},    {0.0f, 17, 97.0f, true},   {0.0f, 17, 95.0f, false},
        {0.0f, 17, -97.0f, true},    {0.12f, 0, 3.0e18f, true}, {0.12f, 0, 1.0e17f, false},
        {0.12f, 17, 3.0e18f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.damping) + " " +
                     ::testing::PrintToString(c.d3Right) + " at " +
                     ::testing::PrintToString(c.posA2));
        auto e = freshEngine<Engine<2, FusedForm::Single>>();
        const BlockSettings s = testing::vstSettings({c.damping, 0.25f, 0.0f, 0.0f, 1.0f, 0.0f});
        EngineState<2>& st = e->state();
        MatrixPositions p = st.matrixPositions();
        p.at[0][1] = c.posA2;
        st.setMatrixPositions(p);
        st.matrixCell(3, 2, p.at[3][2])[1] = c.d3Right;
        float* b1 = st.matrixCell(1, 0, 100);
        b1[0] = b1[1] = 5.0f;
        frame::matrixStep<Lanes>(st, frame::frameValues<Lanes>(s), p, 0, early);
        EXPECT_EQ(b1[1] == 0.0f, c.cleared);
        EXPECT_EQ(st.feedback[2][1] == 0.0f, c.cleared);
        EXPECT_EQ(b1[0], 5.0f);  // the left channel keeps its own
        EXPECT_TRUE(allFinite(st));
    }
}

// The setting most prone to growth, run for a long time on loud noise, stays finite.
TEST(Robustness, DampingZeroRunsForeverFinite)
{
    const float c[6] = {0.0f, 0.25f, 0.0f, 0.0f, 1.0f, 0.0f};  // UnSolid on lane 4 only
    auto e = freshEngine<StereoEngine>();
    for (int round = 0; round < 20; ++round) {
        std::vector<float> l = noise(48000, 100 + round, 1.0e6f),
                           r = noise(48000, 200 + round, 1.0e6f);
        runStereo(*e, testing::vstSettings(c), l, r, {4096});
        for (float y : l) ASSERT_TRUE(std::isfinite(y));
    }
    EXPECT_TRUE(allFinite(e->state()));
}

}  // namespace
}  // namespace fenmoor
