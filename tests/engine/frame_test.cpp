// The per-sample frame: cycle clock, interpolation, near-silence replacement, noise generator,
// matrix timing, distance priming, and the invariances a host relies on.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine_fixture.h"
#include "frame.h"

namespace fenmoor {
namespace {

using testing::freshEngine;
using testing::noise;
using testing::runStereo;
using testing::vstDefaults;
using testing::vstSettings;

TEST(Frame, FramesPerCycle)
{
    const struct {
        float rate;
        int frames;
    } rows[] = {{22050.0f, 1}, {44100.0f, 1},  {48000.0f, 1},  {64000.0f, 2},  {88200.0f, 2},
                {96000.0f, 2}, {176400.0f, 4}, {192000.0f, 4}, {352800.0f, 8}, {384000.0f, 8}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.rate);
        auto e = freshEngine<StereoEngine>();
        const BlockSettings s = vstSettings(vstDefaults, r.rate);
        std::vector<int> cycleFrames;
        for (int i = 0; i < 40; ++i) {
            float l = 0.1f, rr = 0.1f;
            const float* in[2] = {&l, &rr};
            float* out[2] = {&l, &rr};
            e->process(s, in, out, 1);
            if (e->state().cycleAccum == 0.0f) cycleFrames.push_back(i);
        }
        ASSERT_GE(cycleFrames.size(), 2u);
        for (size_t k = 1; k < cycleFrames.size(); ++k)
            EXPECT_EQ(cycleFrames[k] - cycleFrames[k - 1], r.frames);
    }
}

// At 48000 Hz with Dry/Wet 0 and Distnce 0 the output is the guarded input one frame late:
// samples below 1.18e-23 (zero included) become the previous frame's noise value. Values on
// both sides of the threshold and of the input bound, on either fused path.
TEST(Frame, DryPathIsOneFrameLateAt48k)
{
    const float controls[6] = {0.65f, 0.75f, 0.75f, 0.54f, 0.0f, 0.0f};
    const float t = frame::nearSilenceFloat;
    EXPECT_GE(static_cast<double>(t), 1.18e-23);
    EXPECT_LT(static_cast<double>(std::nextafter(t, 0.0f)), 1.18e-23);
    std::vector<float> l = noise(64, 3), r = noise(64, 5);
    for (int i = 10; i < 20; ++i) l[i] = r[i] = 0.0f;
    const float edges[] = {t,        std::nextafter(t, 0.0f),
                           -t,       -std::nextafter(t, 0.0f),
                           1.0e-30f, 1.0e9f,
                           -1.0e9f,  std::nextafter(1.0e9f, 2.0e9f),
                           -3.0e38f, 1.0e6f};
    for (int k = 0; k < 10; ++k) {
        l[30 + k] = edges[k];
        r[40 + k] = edges[k];
    }
    for (FusedPath path : {FusedPath::Hardware, FusedPath::Software}) {
        auto e = freshEngine<StereoEngine>();
        e->setFusedPath(path);
        std::vector<float> ol = l, orr = r;
        std::vector<uint32_t> seedsL, seedsR;
        for (int i = 0; i < 64; ++i) {
            seedsL.push_back(e->state().noiseState[0]);
            seedsR.push_back(e->state().noiseState[1]);
            const float* in[2] = {&ol[i], &orr[i]};
            float* out[2] = {&ol[i], &orr[i]};
            e->process(vstSettings(controls), in, out, 1);
        }
        EXPECT_EQ(ol[0], 0.0f);
        for (int i = 1; i < 64; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(ol[i], frame::guardInput(l[i - 1], seedsL[i - 1]));
            EXPECT_EQ(orr[i], frame::guardInput(r[i - 1], seedsR[i - 1]));
        }
        EXPECT_GT(ol[11], 0.0f);
        EXPECT_LT(ol[11], 5.1e-8f);
        EXPECT_EQ(ol[31], t);
        EXPECT_NE(ol[32], std::nextafter(t, 0.0f));
        EXPECT_EQ(ol[38], 1.0e9f);  // just beyond the bound: held at it
        EXPECT_EQ(ol[39], -1.0e9f);
    }
}

TEST(Frame, InterpolatesHalfwayAt96k)
{
    const float controls[6] = {0.65f, 0.75f, 0.75f, 0.54f, 0.0f, 0.0f};
    auto e = freshEngine<StereoEngine>();
    std::vector<float> l = noise(40, 7), r = noise(40, 9);
    const std::vector<float> in = l;
    std::vector<float> out(40);
    for (int i = 0; i < 40; ++i) {
        const float* ins[2] = {&l[i], &r[i]};
        float* outs[2] = {&out[i], &r[i]};
        e->process(vstSettings(controls, 96000.0f), ins, outs, 1);
    }
    // Cycles fall on frames 1, 3, 5, ...; a cycle frame outputs the previous cycle's result,
    // the frame after it the midpoint formed as prev + (last - prev) * 0.5.
    for (int k = 2; k + 2 < 40; k += 2) {
        const float prev = in[k - 1], last = in[k + 1];
        EXPECT_EQ(out[k + 1], prev) << k;
        EXPECT_EQ(out[k + 2], prev + (last - prev) * 0.5f) << k;
    }
}

TEST(Frame, NoiseStatesAdvanceByXorshift)
{
    EXPECT_EQ(frame::xorshift(1u), 270369u);
    EXPECT_EQ(frame::xorshift(2u), 540738u);
    auto e = freshEngine<StereoEngine>();
    e->state().noiseState[0] = 1;
    e->state().noiseState[1] = 2;
    float l = 0.5f, r = 0.5f;
    const float* in[2] = {&l, &r};
    float* out[2] = {&l, &r};
    e->process(vstSettings(vstDefaults), in, out, 1);
    EXPECT_EQ(e->state().noiseState[0], 270369u);
    EXPECT_EQ(e->state().noiseState[1], 134253570u);

    // One kernel: one step per frame, nothing more.
    auto m = freshEngine<MonoEngine>();
    m->state().noiseState[0] = 1;
    const float* src = &l;
    float* dst = &l;
    const BlockSettings s = auBlockSettings(testing::auDefaults, 48000.0);
    m->process(s, &src, &dst, 0);
    EXPECT_EQ(m->state().noiseState[0], 1u);
    m->process(s, &src, &dst, 1);
    EXPECT_EQ(m->state().noiseState[0], 270369u);
}

// The state before one xorshift step that gives s.
uint32_t stateBefore(uint32_t s)
{
    uint32_t x = s;
    for (int i = 0; i < 6; ++i) x = s ^ (x << 5);
    x ^= x >> 17;
    return x ^ (x << 13) ^ (x << 26);
}

// The right state's extra step at the edges of "close" (the two new states within 2^30 of each
// other in either direction, differences taken modulo 2^32), over several frames of one call
// on either path, with cycles on every frame and frames apart.
TEST(Frame, StereoNoiseExtraStepAtTheEdges)
{
    const uint32_t left = frame::xorshift(0x9E3779B9u);
    const struct {
        uint32_t difference;  // right - left after the first step
        bool close;
    } rows[] = {{0u, true},
                {(1u << 30) - 1, true},
                {1u << 30, false},
                {(1u << 30) + 1, false},
                {0u - ((1u << 30) - 1), true},
                {0u - (1u << 30), false},
                {1u << 31, false},
                {0u - 1u, true}};
    for (auto [path, rate] : {std::pair{FusedPath::Hardware, 48000.0f},
                              {FusedPath::Hardware, 192000.0f},
                              {FusedPath::Software, 192000.0f}}) {
        for (const auto& r : rows) {
            SCOPED_TRACE(::testing::Message() << int(path) << " " << rate << " " << r.difference);
            uint32_t expected[2] = {stateBefore(left), stateBefore(left + r.difference)};
            ASSERT_EQ(frame::xorshift(expected[1]), left + r.difference);
            auto e = freshEngine<StereoEngine>();
            e->setFusedPath(path);
            e->state().noiseState[0] = expected[0];
            e->state().noiseState[1] = expected[1];
            float l[3] = {0.5f, 0.25f, 0.125f}, rr[3] = {0.5f, 0.25f, 0.125f};
            const float* in[2] = {l, rr};
            float* out[2] = {l, rr};
            e->process(vstSettings(vstDefaults, rate), in, out, 3);
            frame::advanceNoiseScalar<2, true>(expected);
            EXPECT_EQ(expected[1],
                      r.close ? frame::xorshift(left + r.difference) : left + r.difference);
            frame::advanceNoiseScalar<2, true>(expected);
            frame::advanceNoiseScalar<2, true>(expected);
            EXPECT_EQ(e->state().noiseState[0], expected[0]);
            EXPECT_EQ(e->state().noiseState[1], expected[1]);
        }
    }
}

#ifdef FENMOOR_HAVE_STEREO_NOISE_AHEAD
// The stereo noise from orbits formed ahead, its right state's place chosen frame by frame,
// gives the states of the scalar step before every frame and after the last, for parts up to
// the longest: from states whose first step lands on each edge of "close", from equal states,
// from ones far apart.
TEST(Frame, StereoNoiseFromOrbitsGivesTheStepsStates)
{
    if (!hardwareFusedAvailable()) GTEST_SKIP() << "no hardware fused multiply-add here";
    using L = frame::StereoAheadLanes;
    const uint32_t left = frame::xorshift(0x9E3779B9u);
    std::vector<std::pair<uint32_t, uint32_t>> starts = {{1u, 1u}, {1u, 2u}, {0xFFFFFFFFu, 7u}};
    for (uint32_t difference : {(1u << 30) - 1, 1u << 30, 0u - ((1u << 30) - 1), 0u - (1u << 30)})
        starts.push_back({stateBefore(left), stateBefore(left + difference)});
    auto ahead = std::make_unique<frame::NoiseAhead>();
    for (const auto& [l, r] : starts) {
        SCOPED_TRACE(::testing::Message() << l << " " << r);
        const uint32_t state[2] = {l, r};
        frame::stereoNoiseOrbits(state, *ahead);
        L::Noise n = L::start(*ahead);
        uint32_t expected[2] = {l, r};
        for (uint32_t i = 0; i <= frame::noiseAheadFrames; ++i) {
            uint32_t got[2];
            L::noiseStates(n, got);
            ASSERT_EQ(got[0], expected[0]) << i;
            ASSERT_EQ(got[1], expected[1]) << i;
            if (i < frame::noiseAheadFrames) n = L::advancedNoise(n);
            frame::advanceNoiseScalar<2, true>(expected);
        }
    }
}
#endif

TEST(Frame, ResetSeedsFromTheDraws)
{
    static int draws[] = {0, 0, 7, 32767};
    static int next = 0;
    next = 0;
    auto e = std::make_unique<StereoEngine>();
    e->reset([] { return draws[next++]; });
    EXPECT_EQ(e->state().noiseState[0], 4294967289u);  // zeros redrawn
    EXPECT_EQ(e->state().noiseState[1], 4294934529u);
    EXPECT_EQ(e->state().early.posPredelay, 1u);
    EXPECT_EQ(e->state().matrixPositions().at[0][0], 1);
}

// An impulse entering the matrix in the first cycle after a reset is first read from stage A
// after 40, 71, 74 and 1317 cycles and from stage D after 579, 2105, 2113 and 2126 cycles.
TEST(Frame, MatrixArrivalTimes)
{
    using Lanes = frame::PortableLanes<1, frame::SoftwareFused>;
    auto e = freshEngine<Engine<1, FusedForm::Single>>();
    EngineState<1>& st = e->state();
    BlockSettings s = auBlockSettings(testing::auDefaults, 48000.0);
    s.unsolidStep = s.unreflcStep = 4;
    int firstA[4] = {-1, -1, -1, -1}, firstD[4] = {-1, -1, -1, -1};
    for (int cycle = 0; cycle < 2200; ++cycle) {
        const MatrixPositions p = st.matrixPositions();
        float aReads[4], dReads[4];
        for (int k = 0; k < 4; ++k) aReads[k] = st.matrixCell(0, k, p.at[0][k])[0];
        const auto d = frame::matrixStep<Lanes>(st, frame::frameValues<Lanes>(s), st.matrixStart,
                                                st.matrixRun, Lanes::V{{cycle == 0 ? 1.0f : 0.0f}});
        st.stepMatrix();
        for (int k = 0; k < 4; ++k) dReads[k] = d.lane[k].v[0];
        for (int k = 0; k < 4; ++k) {
            // Reads in cycle `cycle` (0-based) return what was written `bound` cycles before.
            if (firstA[k] < 0 && aReads[k] != 0.0f) firstA[k] = cycle;
            if (firstD[k] < 0 && dReads[k] != 0.0f) firstD[k] = cycle;
        }
    }
    EXPECT_EQ(firstA[0], 1317);
    EXPECT_EQ(firstA[1], 40);
    EXPECT_EQ(firstA[2], 71);
    EXPECT_EQ(firstA[3], 74);
    EXPECT_EQ(firstD[0], 2105);
    EXPECT_EQ(firstD[1], 2126);
    EXPECT_EQ(firstD[2], 579);
    EXPECT_EQ(firstD[3], 2113);
}

// The matrix positions, kept as runs between wraps, step exactly as sixteen positions each
// wrapped after its last cell: from the reset, and from positions at and next to the ends.
TEST(Frame, MatrixPositionsStepAndWrapAsSixteenRings)
{
    MatrixPositions atEnds;
    MatrixPositions beforeEnds;
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 4; ++l) {
            atEnds.at[k][l] = matrixBounds[k][l] - 1;
            beforeEnds.at[k][l] = matrixBounds[k][l] - 2 - (k + l) % 3;
        }
    MatrixPositions zeros;
    for (auto& stage : zeros.at)
        for (int32_t& p : stage) p = 0;
    for (const MatrixPositions& start : {MatrixPositions{}, atEnds, beforeEnds, zeros}) {
        auto e = freshEngine<StereoEngine>();
        EngineState<2>& st = e->state();
        st.setMatrixPositions(start);
        MatrixPositions expected = start;
        for (int cycle = 0; cycle < 4500; ++cycle) {
            st.stepMatrix();
            for (int k = 0; k < 4; ++k)
                for (int l = 0; l < 4; ++l) {
                    int32_t& p = expected.at[k][l];
                    p = p + 1 == matrixBounds[k][l] ? 0 : p + 1;
                }
            const MatrixPositions now = st.matrixPositions();
            ASSERT_EQ(std::memcmp(&now, &expected, sizeof expected), 0) << "cycle " << cycle;
            ASSERT_GE(st.matrixRunLeft, 1);
        }
    }
}

TEST(Frame, FirstCycleWritesCellOne)
{
    auto e = freshEngine<StereoEngine>();
    float l = 0.75f, r = -0.25f;
    const float* in[2] = {&l, &r};
    float* out[2] = {&l, &r};
    e->process(vstSettings(vstDefaults), in, out, 1);
    const EngineState<2>& st = e->state();
    EXPECT_EQ(st.predelayLine.cell[1][0], 0.75f);
    EXPECT_EQ(st.predelayLine.cell[0][0], 0.0f);
    EXPECT_EQ(st.predelayLine.cell[1][1], -0.25f);
    EXPECT_EQ(st.early.posPredelay, 2u);
    EXPECT_EQ(st.matrixPositions().at[0][1], 2);
}

TEST(Frame, DistancePrimingFromTheHighWaterMark)
{
    auto e = freshEngine<StereoEngine>();
    float c[6] = {0.65f, 0.75f, 0.75f, 0.54f, 0.5f, 0.0f};
    std::vector<float> l = noise(16, 1), r = noise(16, 2);
    runStereo(*e, vstSettings(c), l, r, {16});
    EXPECT_EQ(e->state().distanceHighWater, 0);

    // Raised to count 52: all cells primed with the cycle's u, so the first result is u.
    c[5] = 1.0f;
    std::vector<float> l2 = noise(1, 3), r2 = noise(1, 4);
    runStereo(*e, vstSettings(c), l2, r2, {1});
    EXPECT_EQ(e->state().distanceHighWater, 52);
    // Every cell holds u, so the pass through the chain leaves u unchanged.
    const EngineState<2>& st = e->state();
    EXPECT_EQ(st.lastCycleOut[0], st.distanceTaps[0][0]);
    for (int i = 1; i < 52; ++i) EXPECT_EQ(st.distanceTaps[i][0], st.distanceTaps[0][0]) << i;

    // From a fresh reset: count 5 primes cells 0..51; a later rise to 9 primes 5..51 only.
    auto f = freshEngine<StereoEngine>();
    c[5] = std::sqrt(5.5f) / 7.28f;
    ASSERT_EQ(vstSettings(c).distanceCount, 5);
    std::vector<float> a = noise(1, 5), b = noise(1, 6);
    runStereo(*f, vstSettings(c), a, b, {1});
    EXPECT_EQ(f->state().distanceHighWater, 5);
    const float cell10 = f->state().distanceTaps[10][0];
    const float cell3 = f->state().distanceTaps[3][0];
    EXPECT_NE(cell10, 0.0f);
    c[5] = std::sqrt(9.5f) / 7.28f;
    ASSERT_EQ(vstSettings(c).distanceCount, 9);
    std::vector<float> a2 = noise(1, 7), b2 = noise(1, 8);
    runStereo(*f, vstSettings(c), a2, b2, {1});
    EXPECT_EQ(f->state().distanceHighWater, 9);
    const EngineState<2>& fs = f->state();
    EXPECT_NE(fs.distanceTaps[10][0], cell10);  // primed anew
    EXPECT_EQ(fs.distanceTaps[10][0], fs.distanceTaps[51][0]);
    EXPECT_NE(fs.distanceTaps[3][0], cell3);  // passed through the stage chain
    // Both channels primed the same range: the right channel's cells above 9 hold its own u.
    EXPECT_EQ(fs.distanceTaps[20][1], fs.distanceTaps[51][1]);
}

// One block or any split of it, in place or not, single or double precision: the same bits.
TEST(Frame, BlockSplitsInPlaceAndPrecisionGiveTheSameOutput)
{
    const float c[6] = {0.2f, 0.9f, 0.3f, 0.05f, 0.8f, 0.45f};
    for (float rate : {44100.0f, 96000.0f, 192000.0f}) {
        SCOPED_TRACE(rate);
        const BlockSettings s = vstSettings(c, rate);
        std::vector<float> l0 = noise(6000, 11), r0 = noise(6000, 13);
        for (size_t i = 3000; i < 6000; ++i) l0[i] = r0[i] = 0.0f;
        auto whole = freshEngine<StereoEngine>();
        std::vector<float> wl = l0, wr = r0;
        runStereo(*whole, s, wl, wr, {6000});

        auto split = freshEngine<StereoEngine>();
        std::vector<float> sl = l0, sr = r0;
        runStereo(*split, s, sl, sr, {1, 37, 4096, 3, 512});
        EXPECT_EQ(0, std::memcmp(wl.data(), sl.data(), wl.size() * sizeof(float)));
        EXPECT_EQ(0, std::memcmp(wr.data(), sr.data(), wr.size() * sizeof(float)));

        auto twice = freshEngine<StereoEngine>();
        std::vector<double> dl(l0.begin(), l0.end()), dr(r0.begin(), r0.end());
        std::vector<double> ol(6000), orr(6000);
        const double* in[2] = {dl.data(), dr.data()};
        double* out[2] = {ol.data(), orr.data()};
        twice->process(s, in, out, 6000);
        for (size_t i = 0; i < 6000; ++i) {
            ASSERT_EQ(static_cast<float>(ol[i]), wl[i]) << i;
            ASSERT_EQ(static_cast<double>(static_cast<float>(orr[i])), orr[i]) << i;
        }

        // Mono kernels with a stride of 2 equal separate buffers.
        auto k0 = freshEngine<MonoEngine>(), k1 = freshEngine<MonoEngine>();
        auto j0 = freshEngine<MonoEngine>(), j1 = freshEngine<MonoEngine>();
        const BlockSettings as = auBlockSettings(testing::auDefaults, rate);
        std::vector<float> inter(12000);
        for (size_t i = 0; i < 6000; ++i) {
            inter[2 * i] = l0[i];
            inter[2 * i + 1] = r0[i];
        }
        const float* src0 = inter.data();
        float* dst0 = inter.data();
        const float* src1 = inter.data() + 1;
        float* dst1 = inter.data() + 1;
        k0->process(as, &src0, &dst0, 6000, 2);
        k1->process(as, &src1, &dst1, 6000, 2);
        std::vector<float> m0 = l0, m1 = r0, o0(6000), o1(6000);
        const float* p0 = m0.data();
        const float* p1 = m1.data();
        float* q0 = o0.data();
        float* q1 = o1.data();
        j0->process(as, &p0, &q0, 6000);
        j1->process(as, &p1, &q1, 6000);
        for (size_t i = 0; i < 6000; ++i) {
            ASSERT_EQ(inter[2 * i], o0[i]) << i;
            ASSERT_EQ(inter[2 * i + 1], o1[i]) << i;
        }
    }
}

TEST(Frame, ZeroFramesChangeNothing)
{
    auto e = freshEngine<StereoEngine>();
    std::vector<unsigned char> before(sizeof(EngineState<2>));
    std::memcpy(before.data(), &e->state(), before.size());
    const float* in[2] = {nullptr, nullptr};
    float* out[2] = {nullptr, nullptr};
    e->process(vstSettings(vstDefaults), in, out, 0);
    EXPECT_EQ(0, std::memcmp(before.data(), &e->state(), before.size()));
}

}  // namespace
}  // namespace fenmoor
