// Processing as hosts call it: bypass, buffers shared between channels and directions, bad
// buffers and odd parameter queues, the tail, and no heap call inside process.
#include <cmath>
#include <cstring>
#include <deque>

#include "dry_latency.h"
#include "heap_counter.h"
#include "vst3_fixture.h"

namespace fenmoor::vst3test {
namespace {

constexpr int32_t frames = 3000;

float noise(int channel, int32_t frame)
{
    uint32_t x =
        static_cast<uint32_t>(frame) * 2654435761u + static_cast<uint32_t>(channel) * 40503u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    // Every bit of the mantissa used, so a sum or difference of two samples rounds.
    return static_cast<float>(x) / 4294967296.0f - 0.5f;
}

// Frames count from 0 on every call, so a second call with the same length returns the same block.
// checkBypass relies on this to rebuild the dry signal afterwards.
template <typename Sample>
StereoBuffer<Sample> noiseBuffer(int32_t n = frames)
{
    StereoBuffer<Sample> b(n);
    for (int32_t f = 0; f < n; ++f) {
        b.left[f] = noise(0, f);
        b.right[f] = noise(1, f);
    }
    return b;
}

// Runs `calls` blocks of `block` frames; the change list is sent with the first.
template <typename Sample>
std::vector<Sample> run(Vst3Plugin& plugin, int calls, int32_t block,
                        vst3::IParameterChanges* first = nullptr)
{
    std::vector<Sample> all;
    for (int k = 0; k < calls; ++k) {
        auto in = noiseBuffer<Sample>(block);
        StereoBuffer<Sample> out(block);
        vst3::IParameterChanges* changes = k == 0 ? first : nullptr;
        const vst3::tresult r =
            sizeof(Sample) == 4
                ? plugin.process32(reinterpret_cast<float**>(in.channels()),
                                   reinterpret_cast<float**>(out.channels()), block, changes)
                : plugin.process64(reinterpret_cast<double**>(in.channels()),
                                   reinterpret_cast<double**>(out.channels()), block, changes);
        EXPECT_EQ(r, vst3::kResultOk);
        all.insert(all.end(), out.left.begin(), out.left.end());
        all.insert(all.end(), out.right.begin(), out.right.end());
    }
    return all;
}

// Each switch of bypass fades over 5 ms: 240 frames at 48000 Hz.
constexpr size_t fadeFrames = 240;

template <typename Sample>
bool sameBits(Sample a, Sample b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Frames from `from` on (of each channel of one call's output, as run returns it) where the
// output is not the input bit for bit.
template <typename Sample>
int framesNotTheInput(const std::vector<Sample>& out, size_t from)
{
    const auto in = noiseBuffer<Sample>(static_cast<int32_t>(out.size() / 2));
    int wrong = 0;
    for (size_t f = from; f < in.left.size(); ++f)
        wrong += !sameBits(out[f], in.left[f]) || !sameBits(out[in.left.size() + f], in.right[f]);
    return wrong;
}

template <typename Sample>
void checkBypass(int32_t sampleSize)
{
    auto fromStart = startedInstance(48000.0, sampleSize);
    auto late = startedInstance(48000.0, sampleSize);
    auto reference = startedInstance(48000.0, sampleSize);
    ASSERT_TRUE(fromStart && late && reference);
    ParameterChanges on, off;
    on.add(bypassId, 0, 1.0);
    off.add(bypassId, 0, 0.0);

    // Already on at the first call: nothing was heard, so the input leaves from frame 0.
    EXPECT_EQ(framesNotTheInput(run<Sample>(*fromStart, 1, frames, &on), 0), 0);
    EXPECT_EQ(framesNotTheInput(run<Sample>(*fromStart, 1, frames), 0), 0);

    // Switched on after a call: a fade from the reverb, then the input bit for bit.
    const std::vector<Sample> before = run<Sample>(*reference, 1, frames);
    EXPECT_EQ(run<Sample>(*late, 1, frames), before);
    const std::vector<Sample> faded = run<Sample>(*late, 1, frames, &on);
    const std::vector<Sample> wet = run<Sample>(*reference, 1, frames);
    auto in = noiseBuffer<Sample>();
    for (int c = 0; c < 2; ++c) {
        const size_t at = c * frames;
        const Sample dry = c == 0 ? in.left[0] : in.right[0];
        // The first frame after the switch is still almost all reverb.
        EXPECT_LE(std::abs(faded[at] - wet[at]), 2 * std::abs(dry - wet[at]) / fadeFrames);
    }
    EXPECT_EQ(framesNotTheInput(faded, fadeFrames), 0);

    // Switched on inside a call (frame 440 of 512): the fade ends inside the next call's first
    // pass through the plug-in's buffers, and the input leaves bit for bit from there.
    auto midCall = startedInstance(48000.0, sampleSize);
    ASSERT_TRUE(midCall);
    ParameterChanges onInside;
    onInside.add(bypassId, 440, 1.0);
    run<Sample>(*midCall, 1, 512, &onInside);
    EXPECT_EQ(framesNotTheInput(run<Sample>(*midCall, 1, 512), fadeFrames - (512 - 440)), 0);

    // The reverb ran on behind it: once the fade back is over, both sound exactly as the
    // instance never bypassed.
    const std::vector<Sample> back = run<Sample>(*late, 1, 1400, &off);
    const std::vector<Sample> backFromStart = run<Sample>(*fromStart, 1, 1400, &off);
    const std::vector<Sample> same = run<Sample>(*reference, 1, 1400);
    for (size_t f = 0; f < back.size(); ++f) {
        if (f % 1400 < fadeFrames) continue;
        ASSERT_TRUE(sameBits(back[f], same[f])) << "frame " << f;
        ASSERT_TRUE(sameBits(backFromStart[f], same[f])) << "frame " << f;
    }
    EXPECT_NE(back[0], same[0]) << "the way back fades too";
}

TEST(Vst3Process, BypassFadesToTheInputExactlyAndTheReverbRunsOnBehindIt)
{
    checkBypass<float>(vst3::kSample32);
    checkBypass<double>(vst3::kSample64);
}

// Takes a run with four distinct buffers as the standard, then repeats it with memory shared in
// different ways. Each run needs a new instance because a reverb carries its state from block to
// block; the common seed is what allows exact comparison.
TEST(Vst3Process, BuffersSharedBetweenChannelsOrDirectionsGiveTheSeparateResult)
{
    auto separate = startedInstance();
    ASSERT_TRUE(separate);
    auto in = noiseBuffer<float>();
    std::vector<float> mono(in.left);
    StereoBuffer<float> out(frames);
    float* sameIn[2] = {mono.data(), mono.data()};
    std::vector<float> monoCopy(mono);
    float* copies[2] = {mono.data(), monoCopy.data()};
    ASSERT_EQ(separate->process32(copies, out.channels(), frames), vst3::kResultOk);

    // In place, with one input buffer for both channels as a host's silent input.
    auto shared = startedInstance();
    ASSERT_TRUE(shared);
    StereoBuffer<float> inPlace(frames);
    inPlace.left = mono;
    inPlace.right = mono;
    // Input and output are the same memory, so this matches only if each input sample is read
    // before its place is overwritten.
    ASSERT_EQ(shared->process32(inPlace.channels(), inPlace.channels(), frames), vst3::kResultOk);
    EXPECT_EQ(inPlace.left, out.left);
    EXPECT_EQ(inPlace.right, out.right);

    auto oneInput = startedInstance();
    ASSERT_TRUE(oneInput);
    StereoBuffer<float> out2(frames);
    ASSERT_EQ(oneInput->process32(sameIn, out2.channels(), frames), vst3::kResultOk);
    EXPECT_EQ(out2.left, out.left);
    EXPECT_EQ(out2.right, out.right);

    // One scratch buffer for both outputs: written without reading beyond it.
    auto oneOutput = startedInstance();
    ASSERT_TRUE(oneOutput);
    std::vector<float> scratch(frames);
    float* sameOut[2] = {scratch.data(), scratch.data()};
    ASSERT_EQ(oneOutput->process32(copies, sameOut, frames), vst3::kResultOk);
    // Both channels write to the same place and the last one stays, so the right sample must be
    // written after the left.
    EXPECT_EQ(scratch, out.right);
}

// A refused block leaves silence in every output channel the host handed over (nothing stale
// reaches the speakers); without outputs, a frame count or a known sample size it writes
// nothing. The changes still count.
TEST(Vst3Process, RefusesBadBuffersWithSilenceAndKeepsTheChanges)
{
    auto plugin = startedInstance();
    ASSERT_TRUE(plugin);
    vst3::IAudioProcessor* p = plugin->processor();
    EXPECT_EQ(p->process(nullptr), vst3::kInvalidArgument);

    StereoBuffer<float> in(64), out(64);
    float* halfNull[2] = {in.left.data(), nullptr};
    vst3::AudioBusBuffers inBus{}, outBus{};
    vst3::ProcessData data{};
    data.symbolicSampleSize = vst3::kSample32;
    data.numSamples = 64;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    ParameterChanges changes;
    changes.add(4, 10, 0.125);
    data.inputParameterChanges = &changes;
    const struct {
        const char* what;
        int32_t inChannels, outChannels;
        float** inPointers;
        int32_t sampleSize, numSamples, numOutputs;
        bool leftSilent, rightSilent;
    } cases[] = {
        {"mono input", 1, 2, in.channels(), vst3::kSample32, 64, 1, true, true},
        {"mono output", 2, 1, in.channels(), vst3::kSample32, 64, 1, true, false},
        {"no outputs", 2, 2, in.channels(), vst3::kSample32, 64, 0, false, false},
        {"a null channel", 2, 2, halfNull, vst3::kSample32, 64, 1, true, true},
        {"null channel arrays", 2, 2, nullptr, vst3::kSample32, 64, 1, true, true},
        {"an unknown sample size", 2, 2, in.channels(), 5, 64, 1, false, false},
        {"negative frames", 2, 2, in.channels(), vst3::kSample32, -1, 1, false, false},
    };
    for (const auto& c : cases) {
        std::fill(out.left.begin(), out.left.end(), 7.0f);
        std::fill(out.right.begin(), out.right.end(), 7.0f);
        inBus.numChannels = c.inChannels;
        outBus.numChannels = c.outChannels;
        inBus.channelBuffers32 = c.inPointers;
        outBus.channelBuffers32 = out.channels();
        data.symbolicSampleSize = c.sampleSize;
        data.numSamples = c.numSamples;
        data.numOutputs = c.numOutputs;
        EXPECT_EQ(p->process(&data), vst3::kInvalidArgument) << c.what;
        for (int32_t f = 0; f < 64; ++f) {
            ASSERT_EQ(out.left[f], c.leftSilent ? 0.0f : 7.0f) << c.what << " frame " << f;
            ASSERT_EQ(out.right[f], c.rightSilent ? 0.0f : 7.0f) << c.what << " frame " << f;
        }
    }
    std::vector<unsigned char> state;
    ASSERT_TRUE(plugin->saveState(state));
    EXPECT_EQ(stateValue(state, 4), 0.125f);

    // A flush: no buffers at all, the changes still count.
    data.numSamples = 0;
    data.numInputs = data.numOutputs = 0;
    data.inputs = data.outputs = nullptr;
    changes.clear();
    changes.add(4, 0, 0.75);
    EXPECT_EQ(p->process(&data), vst3::kResultOk);
    ASSERT_TRUE(plugin->saveState(state));
    EXPECT_EQ(stateValue(state, 4), 0.75f);
}

// The odd list and a tidy one go to two instances with the same seed; equal output shows how the
// odd points are read.
TEST(Vst3Process, IgnoresUnknownParametersAndNaNAndClampsOffsetsAndValues)
{
    auto odd = startedInstance();
    auto plain = startedInstance();
    ASSERT_TRUE(odd && plain);
    ParameterChanges weird, clean;
    const vst3::ParamID unknown = 1234;
    weird.add(unknown, 5, 0.9);
    weird.add(4, -20, 1.5);   // before the block: at its start, at most 1
    weird.add(5, 0, NAN);     // ignored
    // The last offset in a block of 512 is 511, so this point cannot show in the output. The saved
    // state at the end shows that it was taken.
    weird.add(5, 900, 0.25);  // beyond the block: after its last frame
    weird.add(3, 200, 0.1);   // out of order in the queue: at the frame reached
    weird.add(3, 100, 0.2);
    clean.add(4, 0, 1.0);
    clean.add(3, 200, 0.1);
    // The other queue has already reached frame 200 when its point for frame 100 comes up, so that
    // one also takes effect at 200, after the 0.1.
    clean.add(3, 200, 0.2);
    const std::vector<float> a = run<float>(*odd, 1, 512, &weird);
    const std::vector<float> b = run<float>(*plain, 1, 512, &clean);
    EXPECT_EQ(a, b);
    std::vector<unsigned char> state;
    ASSERT_TRUE(odd->saveState(state));
    EXPECT_EQ(stateValue(state, 5), 0.25f);
}

// A host whose lists claim 0x7fffffff queues and points. Past the real entries its calls either
// fail (a null queue, a refused point) or keep answering with the last real one; every call
// is counted.
class LyingQueue final : public vst3host::HostObject<vst3::IParamValueQueue> {
public:
    LyingQueue(vst3::IParamValueQueue* real, bool keepsAnswering, long& calls)
        : real_(real), keepsAnswering_(keepsAnswering), calls_(calls)
    {
    }
    vst3::tresult VST3_API queryInterface(const char*, void**) override
    {
        return vst3::kNoInterface;
    }
    vst3::ParamID VST3_API getParameterId() override { return real_->getParameterId(); }
    vst3::int32 VST3_API getPointCount() override { return 0x7fffffff; }
    vst3::tresult VST3_API getPoint(vst3::int32 index, vst3::int32* offset,
                                    vst3::ParamValue* value) override
    {
        ++calls_;
        const vst3::int32 last = real_->getPointCount() - 1;
        return real_->getPoint(keepsAnswering_ && index > last ? last : index, offset, value);
    }
    vst3::tresult VST3_API addPoint(vst3::int32, vst3::ParamValue, vst3::int32*) override
    {
        return vst3::kResultFalse;
    }

private:
    vst3::IParamValueQueue* real_;
    bool keepsAnswering_;
    long& calls_;
};

class LyingChanges final : public vst3host::HostObject<vst3::IParameterChanges> {
public:
    LyingChanges(ParameterChanges& real, bool keepsAnswering) : keepsAnswering_(keepsAnswering)
    {
        for (vst3::int32 q = 0; q < real.getParameterCount(); ++q)
            queues_.emplace_back(real.getParameterData(q), keepsAnswering, pointCalls);
    }
    vst3::tresult VST3_API queryInterface(const char*, void**) override
    {
        return vst3::kNoInterface;
    }
    vst3::int32 VST3_API getParameterCount() override { return 0x7fffffff; }
    vst3::IParamValueQueue* VST3_API getParameterData(vst3::int32 index) override
    {
        ++queueCalls;
        const auto real = static_cast<vst3::int32>(queues_.size());
        if (index < real) return &queues_[index];
        return keepsAnswering_ ? &queues_.back() : nullptr;
    }
    vst3::IParamValueQueue* VST3_API addParameterData(const vst3::ParamID*, vst3::int32*) override
    {
        return nullptr;
    }

    long queueCalls = 0, pointCalls = 0;

private:
    bool keepsAnswering_;
    std::deque<LyingQueue> queues_;
};

// However large the counts, a block reads the real entries, stops at the first failing call
// and never reads more points of a queue than the block has frames to put them on; it sounds
// as the honest host's block.
TEST(Vst3Process, HostsLyingAboutCountsCannotStallABlock)
{
    constexpr int32_t block = 512;
    ParameterChanges honest;
    honest.add(4, 0, 0.25);
    honest.add(4, 100, 0.75);
    honest.add(3, 300, 0.1);
    auto reference = startedInstance();
    ASSERT_TRUE(reference);
    const std::vector<float> expected = run<float>(*reference, 2, block, &honest);
    for (bool keepsAnswering : {false, true}) {
        auto plugin = startedInstance();
        ASSERT_TRUE(plugin);
        LyingChanges lying(honest, keepsAnswering);
        EXPECT_EQ(run<float>(*plugin, 2, block, &lying), expected) << keepsAnswering;
        if (keepsAnswering) {
            // Every queue read (a few per parameter at most) and its points up to one a frame.
            EXPECT_LE(lying.queueCalls, 1000) << "queues read";
            EXPECT_LE(lying.pointCalls, lying.queueCalls * (block + 2)) << "points read";
        } else {
            EXPECT_EQ(lying.queueCalls, 3) << "the two real queues and the failing one";
            EXPECT_EQ(lying.pointCalls, 2 + 1 + 2) << "the three real points, one failure each";
        }
    }
}

// The latency reported at each rate is when the dry signal leaves: one engine cycle. Of the
// impulses at the frames of one cycle, exactly one meets a cycle and is heard.
TEST(Vst3Process, TheLatencyIsWhenTheDrySignalLeaves)
{
    for (const auto [rate, expected] : test::latencyRates) {
        uint32_t latency = 0;
        int heard = 0;
        for (size_t at = 0; at == 0 || at < latency; ++at) {
            auto plugin = startedInstance(rate);
            ASSERT_TRUE(plugin);
            latency = plugin->processor()->getLatencySamples();
            ASSERT_GE(latency, 1u);
            StereoBuffer<float> in(64), out(64);
            in.left[at] = in.right[at] = 1.0f;
            ParameterChanges dry;
            dry.add(4, 0, 0.0);
            ASSERT_EQ(plugin->process32(in.channels(), out.channels(), 64, &dry), vst3::kResultOk);
            heard += test::impulseHeardAfter(out.left, at, latency);
        }
        EXPECT_EQ(heard, 1) << rate;
        EXPECT_EQ(latency, expected) << rate;
    }
}

TEST(Vst3Process, ATailWithinTheReverbsBound)
{
    auto plugin = startedInstance(44100.0);
    ASSERT_TRUE(plugin);
    const vst3::uint32 tail = plugin->processor()->getTailSamples();
    EXPECT_GT(tail, 0u);
    EXPECT_LE(tail, 180u * 44100u);
}

TEST(Vst3Process, NoHeapCallInProcess)
{
    // A counter that sees nothing would report 0 and let the test pass, so it is skipped instead.
    if (!testhooks::HeapCounter::available())
        GTEST_SKIP() << "heap calls are not visible in this build";
    auto plugin = startedInstance(48000.0, vst3::kSample32);
    auto wide = startedInstance(48000.0, vst3::kSample64);
    ASSERT_TRUE(plugin && wide);
    auto in = noiseBuffer<float>(4096);
    auto inD = noiseBuffer<double>(4096);
    StereoBuffer<float> out(4096);
    StereoBuffer<double> outD(4096);
    ParameterChanges changes(8);
    // The bypass values run 0, 1, 1, 0, 0, so bypass is switched while heap calls are counted. The
    // whole list goes with every block, so short blocks also get points beyond their end: 37
    // frames meet offsets up to 2048.
    for (int32_t n : {0, 1, 37, 512, 4096}) {  // queues filled once, before counting
        changes.add(3, n / 2, 0.9);
        changes.add(bypassId, n / 3, n % 2);
    }
    EXPECT_EQ(testhooks::heapCallsDuring([&] {
                  for (int32_t n : {0, 1, 37, 512, 4096}) {
                      plugin->process32(in.channels(), out.channels(), n, &changes);
                      wide->process64(inD.channels(), outD.channels(), n, &changes);
                  }
              }),
              0);
    // The counter does see the plug-in's heap calls: creating an instance makes some.
    EXPECT_GT(testhooks::heapCallsDuring([] { newInstance().reset(); }), 0);
}

}  // namespace
}  // namespace fenmoor::vst3test
