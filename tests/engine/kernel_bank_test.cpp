// Audio Unit kernels run side by side (KernelBank, KernelPair) give every channel exactly the
// bits of a MonoEngine of its own, reset in channel order.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "engine_impl.h"  // the frame loops, to run the portable pair on any machine
#include "kernel_bank.h"

namespace fenmoor {
namespace {

using golden::referenceDraw;
using golden::resetReferenceDraw;

uint32_t bits(float x)
{
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Channel c's input: its own noise, silent for a stretch on every third channel, and on every
// fourth a stretch of samples the input guard must handle alone (NaN, infinity, huge, tiny).
std::vector<float> channelInput(uint32_t c, size_t frames)
{
    std::vector<float> v = testing::noise(frames, 0x9E3779B9u * (c + 1));
    if (c % 3 == 1)
        for (size_t i = frames / 4; i < frames / 2; ++i) v[i] = 0.0f;
    if (c % 4 == 2) {
        const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), -3.0e20f, 1.0e-30f, -0.0f};
        for (size_t k = 0; k < 5; ++k) v[frames / 3 + 7 * k] = odd[k];
    }
    return v;
}

struct Setting {
    const char* name;
    float controls[6];
    double rate;
};

const Setting settings[] = {
    {"defaults 48000", {6, 3, 3, 3, 0.5f, 0}, 48000.0},
    {"whole smoothing stages 96000", {6, 3, 3, 3, 0.5f, 1}, 96000.0},
    {"fractional smoothing, no early stage 44100", {2.5f, 1.5f, 3.5f, 0.5f, 0.75f, 0.3f}, 44100.0},
    {"unheard matrix, every filter lane 192000", {0, 0, 0, 998, 1, 0.05f}, 192000.0},
    {"low rate, long predelay 11025", {9, 4, 0, 81, 0.3f, 0.6f}, 11025.0},
};

// Renders `frames` frames of every channel in blocks of varying sizes, all channels reset once
// in the middle. The bank runs one interleaved buffer in place; the references run one planar
// buffer per channel.
TEST(KernelBank, EveryChannelIsItsOwnMonoEngine)
{
    constexpr size_t frames = 3000;
    const uint32_t blockSizes[] = {512, 1, 137, 0, 64, 999};
    for (uint32_t channels : {1u, 2u, 3u, 5u, 64u}) {
        for (const Setting& setting : settings) {
            SCOPED_TRACE(::testing::Message() << channels << " channels, " << setting.name);
            const BlockSettings s = auBlockSettings(setting.controls, setting.rate);

            std::vector<std::vector<float>> planar(channels);
            std::vector<float> interleaved(frames * channels);
            for (uint32_t c = 0; c < channels; ++c) {
                planar[c] = channelInput(c, frames);
                for (size_t i = 0; i < frames; ++i) interleaved[i * channels + c] = planar[c][i];
            }

            auto bank = std::make_unique<KernelBank>(channels);
            std::vector<std::unique_ptr<MonoEngine>> kernels;
            const auto resetAll = [&] {
                resetReferenceDraw();
                for (uint32_t c = 0; c < channels; ++c) bank->resetChannel(c, referenceDraw);
                resetReferenceDraw();
                for (auto& k : kernels) k->reset(referenceDraw);
            };
            for (uint32_t c = 0; c < channels; ++c)
                kernels.push_back(std::make_unique<MonoEngine>());
            resetAll();

            std::vector<const float*> in(channels);
            std::vector<float*> out(channels);
            size_t start = 0;
            for (size_t b = 0; start < frames; ++b) {
                if (b == 6) resetAll();
                const uint32_t n =
                    static_cast<uint32_t>(std::min<size_t>(blockSizes[b % 6], frames - start));
                for (uint32_t c = 0; c < channels; ++c) {
                    float* here = interleaved.data() + start * channels + c;
                    in[c] = here;
                    out[c] = here;
                    const float* src = planar[c].data() + start;
                    float* dst = planar[c].data() + start;
                    kernels[c]->process(s, &src, &dst, n);
                }
                bank->process(s, in.data(), out.data(), n, channels);
                start += n;
            }
            for (uint32_t c = 0; c < channels; ++c)
                for (size_t i = 0; i < frames; ++i)
                    ASSERT_EQ(bits(interleaved[i * channels + c]), bits(planar[c][i]))
                        << "channel " << c << ", frame " << i;
        }
    }
}

// Each kernel of a pair keeps its own noise state (one step per frame, no stereo coupling, even
// when the two states are close) and its own runaway clearing.
TEST(KernelBank, PairedKernelsKeepTheirOwnNoiseAndClearing)
{
    auto pair = std::make_unique<KernelPair>();
    auto left = std::make_unique<MonoEngine>(), right = std::make_unique<MonoEngine>();
    resetReferenceDraw();
    pair->reset(referenceDraw);
    // Equal states: a stereo pair would step the right one once more on every frame.
    const uint32_t seeds[2] = {0x12345678u, 0x12345678u};
    for (int c = 0; c < 2; ++c) pair->state().noiseState[c] = seeds[c];
    left->reset(referenceDraw);
    right->reset(referenceDraw);
    left->state().noiseState[0] = seeds[0];
    right->state().noiseState[0] = seeds[1];

    // Content beyond the runaway bound in the right kernel's matrix only, read on a cycle on
    // which the bound is checked.
    MatrixPositions checked = pair->state().matrixPositions();
    checked.at[0][1] = 0;
    pair->state().setMatrixPositions(checked);
    left->state().setMatrixPositions(checked);
    right->state().setMatrixPositions(checked);
    const int32_t at = checked.at[3][2];
    pair->state().matrixCell(3, 2, at)[1] = 3.0e18f;
    right->state().matrixCell(3, 2, at)[0] = 3.0e18f;
    pair->state().matrixCell(3, 2, at)[0] = 0.5f;  // ordinary content on the left
    left->state().matrixCell(3, 2, at)[0] = 0.5f;

    const float controls[6] = {0, 0, 0, 0, 1, 0};
    const BlockSettings s = auBlockSettings(controls, 48000.0);
    constexpr uint32_t frames = 4000;
    std::vector<float> l = testing::noise(frames, 7), r(frames, 0.0f);  // right: silence
    std::vector<float> pl = l, pr = r;
    const auto run = [&](uint32_t from, uint32_t n) {
        const float* in[2] = {pl.data() + from, pr.data() + from};
        float* out[2] = {pl.data() + from, pr.data() + from};
        pair->process(s, in, out, n);
        const float* li = l.data() + from;
        float* lo = l.data() + from;
        const float* ri = r.data() + from;
        float* ro = r.data() + from;
        left->process(s, &li, &lo, n);
        right->process(s, &ri, &ro, n);
    };
    run(0, 1);
    EXPECT_EQ(pair->state().feedback[2][1], 0.0f);  // the right kernel's matrix cleared
    EXPECT_NE(pair->state().feedback[2][0], 0.0f);  // the left one's not
    run(1, frames - 1);

    for (uint32_t i = 0; i < frames; ++i) {
        ASSERT_EQ(bits(pl[i]), bits(l[i])) << i;
        ASSERT_EQ(bits(pr[i]), bits(r[i])) << i;
    }
    EXPECT_EQ(pair->state().noiseState[0], left->state().noiseState[0]);
    EXPECT_EQ(pair->state().noiseState[1], right->state().noiseState[0]);
}

// The portable loops that non-x86 builds run for a kernel pair give the same bits as the SSE
// form, with and without whole smoothing stages.
TEST(KernelBank, PortablePairEqualsTheSsePair)
{
    using Portable = frame::PortableLanes<2, frame::DoubleFused, false>;
    constexpr uint32_t frames = 3000;
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.name);
        const BlockSettings s = auBlockSettings(setting.controls, setting.rate);
        auto pair = std::make_unique<KernelPair>();
        auto state = std::make_unique<EngineState<2>>();
        auto scratch = std::make_unique<ChunkScratch<2>>();
        resetReferenceDraw();
        pair->reset(referenceDraw);
        resetReferenceDraw();
        state->reset(referenceDraw);

        std::vector<float> a[2] = {channelInput(0, frames), channelInput(2, frames)};
        std::vector<float> b[2] = {a[0], a[1]};
        const float* ain[2] = {a[0].data(), a[1].data()};
        float* aout[2] = {a[0].data(), a[1].data()};
        pair->process(s, ain, aout, frames);
        const float* bin[2] = {b[0].data(), b[1].data()};
        float* bout[2] = {b[0].data(), b[1].data()};
        if (chunked(s))
            runFrames<Portable, true>(*state, *scratch, s, bin, bout, frames, 1);
        else
            runFrames<Portable, false>(*state, *scratch, s, bin, bout, frames, 1);
        for (int c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < frames; ++i)
                ASSERT_EQ(bits(a[c][i]), bits(b[c][i])) << c << ", " << i;
    }
}

// The kernels' loops in the encoding of CPUs with the fused instruction (the default where it
// runs) and in plain SSE2 give the same bits, one kernel alone and two side by side.
template <class E>
void expectEncodingsAgree(const BlockSettings& s)
{
    constexpr uint32_t frames = 3000;
    auto vex = std::make_unique<E>(), sse = std::make_unique<E>();
    sse->setFusedPath(FusedPath::Software);
    resetReferenceDraw();
    vex->reset(referenceDraw);
    resetReferenceDraw();
    sse->reset(referenceDraw);
    std::vector<float> a[2] = {channelInput(0, frames), channelInput(2, frames)};
    std::vector<float> b[2] = {a[0], a[1]};
    const float* ain[2] = {a[0].data(), a[1].data()};
    float* aout[2] = {a[0].data(), a[1].data()};
    const float* bin[2] = {b[0].data(), b[1].data()};
    float* bout[2] = {b[0].data(), b[1].data()};
    for (uint32_t start = 0; start < frames; start += 500) {
        vex->process(s, ain, aout, 500);
        sse->process(s, bin, bout, 500);
        for (int c = 0; c < E::channels; ++c) {
            ain[c] += 500, aout[c] += 500;
            bin[c] += 500, bout[c] += 500;
        }
    }
    for (int c = 0; c < E::channels; ++c)
        for (uint32_t i = 0; i < frames; ++i)
            ASSERT_EQ(bits(a[c][i]), bits(b[c][i])) << c << ", " << i;
}

TEST(KernelBank, BothEncodingsGiveTheSameBits)
{
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.name);
        const BlockSettings s = auBlockSettings(setting.controls, setting.rate);
        expectEncodingsAgree<KernelPair>(s);
        expectEncodingsAgree<MonoEngine>(s);
    }
}

// The matrix mix 2 * lane + sum by two single additions equals the fused operation evaluated in
// double, across magnitudes, signs, signed zeros and subnormals.
TEST(KernelBank, MixByAdditionsEqualsTheDoubleRoundedFusedOperation)
{
    const float values[] = {0.0f,    -0.0f,        1.0f,      -1.0f,           0.1f,
                            -0.3f,   1.0e-40f,     -3.0e-39f, 1.17549435e-38f, 3.0e-20f,
                            1.0e-7f, 0.999999940f, 1.0e9f,    -7.0e17f,        1.0e18f,
                            3.0e30f, -1.0e38f,     1.7e38f};
    for (float x : values)
        for (float z : values) {
            for (float dx : {1.0f, 1.00000012f, 0.99999994f})
                for (float dz : {1.0f, 1.00000012f, -0.99999994f}) {
                    const float a = x * dx, c = z * dz;
                    ASSERT_EQ(bits(twicePlusViaDouble(a, c)), bits(fusedViaDouble(2.0f, a, c)))
                        << a << ", " << c;
                }
        }
}

}  // namespace
}  // namespace fenmoor
