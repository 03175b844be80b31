// The processing entry points as hosts drive them: block sizes, in-place buffers, switching
// entry points, suspend and resume, several instances, parameter changes from another thread,
// and no heap call while processing.
#include <atomic>
#include <cmath>
#include <thread>

#include "heap_counter.h"
#include "plugin_fixture.h"

namespace fenmoor::vsttest {
namespace {

// Chooses between processFloat and processDouble in render.
enum class Entry { F32, F64 };

// A fixed stereo noise at about -12 dBFS, different per channel.
float noise(int channel, uint32_t frame)
{
    // Depends only on channel and frame, so any split into blocks sees the same signal. Unsigned
    // arithmetic wraps by definition, which the mixing relies on.
    uint32_t x = frame * 2654435761u + static_cast<uint32_t>(channel) * 40503u + 12345u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    // The top 24 bits fit a float exactly and give 0 up to just under 1, so the result lies in
    // [-0.25, 0.25); a peak of 0.25 is about -12 dBFS.
    return (static_cast<float>(x >> 8) / 16777216.0f - 0.5f) * 0.5f;
}

// Renders frames [start, start + frames) in blocks of the given sizes (used in turn), appending
// left and right samples to out. inPlace passes the output buffers as the inputs too.
void render(VstPlugin& plugin, Entry entry, uint32_t start, uint32_t frames,
            const std::vector<uint32_t>& sizes, bool inPlace, std::vector<float>& out)
{
    // sizes must not be empty and needs a nonzero entry, or the loop could not advance. The last
    // block is cut to what is left: 9000 frames in turns of 1, 7, 4096, 37, 333 take two full
    // rounds (8948), then 1, 7 and 44.
    uint32_t done = 0;
    for (size_t b = 0; done < frames; ++b) {
        const uint32_t n = std::min(sizes[b % sizes.size()], frames - done);
        // Only the type of the argument matters; its value is never read.
        auto run = [&](auto sample) {
            using Sample = decltype(sample);
            StereoBuffer<Sample> in(n), result(n);
            // In place, the plug-in overwrites its own input, so the result is read back from the
            // input buffer.
            StereoBuffer<Sample>& target = inPlace ? in : result;
            for (uint32_t f = 0; f < n; ++f) {
                in.left[f] = noise(0, start + done + f);
                in.right[f] = noise(1, start + done + f);
            }
            if constexpr (sizeof(Sample) == sizeof(float))
                plugin.processFloat(in.channels(), target.channels(), static_cast<VstInt32>(n));
            else
                plugin.processDouble(in.channels(), target.channels(), static_cast<VstInt32>(n));
            for (uint32_t f = 0; f < n; ++f) {
                // Samples are appended as left, right pairs, so successive calls on one vector
                // build up a single continuous run.
                out.push_back(static_cast<float>(target.left[f]));
                out.push_back(static_cast<float>(target.right[f]));
            }
        };
        if (entry == Entry::F32)
            run(0.0f);
        else
            run(0.0);
        done += n;
    }
}

// Brings an instance to the point where a host would start processing: open, rate, block size,
// then resume. Returns null if creation failed, which newInstance has already reported.
std::unique_ptr<VstPlugin> preparedInstance(float rate = 48000.0f, VstInt32 block = 512)
{
    auto plugin = newInstance();
    if (!plugin) return nullptr;
    plugin->open();
    plugin->setSampleRate(rate);
    plugin->setBlockSize(block);
    plugin->resume();
    return plugin;
}

// The output that other runs are compared with: a new instance with default controls, fed from
// frame 0 in separate buffers and blocks of 512. It is empty if no instance could be made.
std::vector<float> reference(Entry entry, uint32_t frames, float rate = 48000.0f)
{
    auto plugin = preparedInstance(rate);
    std::vector<float> out;
    if (plugin) render(*plugin, entry, 0, frames, {512}, false, out);
    return out;
}

TEST(VstProcess, ZeroOrNegativeFramesWriteNothingAndLeaveTheStateAlone)
{
    auto plugin = preparedInstance();
    ASSERT_TRUE(plugin);
    StereoBuffer<float> in(8), out(8);
    StereoBuffer<double> inD(8), outD(8);
    for (VstInt32 frames : {0, -1, -4096, -2147483647 - 1}) {
        // Refilled for each count, so a write is pinned to the count that caused it.
        std::fill(out.left.begin(), out.left.end(), 7.0f);
        std::fill(outD.right.begin(), outD.right.end(), 7.0);
        plugin->processFloat(in.channels(), out.channels(), frames);
        plugin->processDouble(inD.channels(), outD.channels(), frames);
        for (float v : out.left) EXPECT_EQ(v, 7.0f);
        for (double v : outD.right) EXPECT_EQ(v, 7.0);
    }
    // If one of the calls above had advanced the state, this run from frame 0 would differ from a
    // fresh instance's.
    std::vector<float> out1;
    render(*plugin, Entry::F32, 0, 3000, {512}, false, out1);
    EXPECT_EQ(out1, reference(Entry::F32, 3000));
}

TEST(VstProcess, MissingBuffersAreNeverTouched)
{
    auto plugin = preparedInstance();
    ASSERT_TRUE(plugin);
    StereoBuffer<float> buf(16);
    // One channel present and one missing: checking only the outer array would not be enough.
    float* half[2] = {buf.left.data(), nullptr};
    double* halfD[2] = {nullptr, nullptr};
    plugin->processFloat(nullptr, buf.channels(), 16);
    plugin->processFloat(buf.channels(), nullptr, 16);
    plugin->processFloat(half, buf.channels(), 16);
    plugin->processFloat(buf.channels(), half, 16);
    plugin->processDouble(halfD, halfD, 16);
    // The rejected calls must leave no trace in the state either, so the next run has to match a
    // fresh instance.
    std::vector<float> out;
    render(*plugin, Entry::F32, 0, 2000, {512}, false, out);
    EXPECT_EQ(out, reference(Entry::F32, 2000));
}

// Any split of a run into blocks (1, 37, 4096 frames, more than the block size set, or odd
// mixtures) gives the output of one run, in place or not, through either entry point.
TEST(VstProcess, BlockSizesAndInPlaceBuffersGiveTheSameOutput)
{
    constexpr uint32_t frames = 9000;
    const struct {
        std::vector<uint32_t> sizes;
        bool inPlace;
    } cases[] = {
        {{512}, true},        {{1}, false},    {{37}, false},
        {{4096}, true},       {{9000}, false}, {{1, 7, 4096, 37, 333}, false},
        {{2048, 1, 1}, true},
    };
    for (Entry entry : {Entry::F32, Entry::F64}) {
        // Each entry point is held to its own reference here; the two are compared with each other
        // in the next test.
        const std::vector<float> whole = reference(entry, frames, 96000.0f);
        for (const auto& c : cases) {
            auto plugin = preparedInstance(96000.0f, 512);
            ASSERT_TRUE(plugin);
            std::vector<float> out;
            render(*plugin, entry, 0, frames, c.sizes, c.inPlace, out);
            EXPECT_EQ(out, whole) << "first size " << c.sizes[0] << " in place " << c.inPlace
                                  << " f64 " << (entry == Entry::F64);
        }
    }
}

// With inputs that are floats anyway and the default controls, both entry points give the
// same samples, so a host switching between them continues the same tail.
TEST(VstProcess, SwitchingEntryPointsContinuesTheTail)
{
    const std::vector<float> single = reference(Entry::F32, 8000);
    EXPECT_EQ(reference(Entry::F64, 8000), single);
    auto plugin = preparedInstance();
    ASSERT_TRUE(plugin);
    std::vector<float> out;
    // The three runs cover frames 0 to 999, 1000 to 3999 and 4000 to 7999 without a gap, so the
    // joined output lines up with the single run of 8000.
    render(*plugin, Entry::F32, 0, 1000, {512}, false, out);
    render(*plugin, Entry::F64, 1000, 3000, {300}, false, out);
    render(*plugin, Entry::F32, 4000, 4000, {77}, true, out);
    EXPECT_EQ(out, single);
}

TEST(VstProcess, SuspendResumeAndSetUpRequestsKeepTheTail)
{
    auto plugin = preparedInstance();
    ASSERT_TRUE(plugin);
    std::vector<float> out;
    render(*plugin, Entry::F32, 0, 2500, {512}, false, out);
    // The rate stays at 48000 and the chunk is the instance's own, so no setting that shapes the
    // sound changes. A reset in any of these calls, or in the second resume, would break the tail
    // from frame 2500 on.
    plugin->suspend();
    plugin->setBlockSize(64);
    plugin->setSampleRate(48000.0f);
    plugin->getChunk(false);
    plugin->setChunk(plugin->getChunk(false), false);
    plugin->resume();
    plugin->resume();
    render(*plugin, Entry::F32, 2500, 2500, {64}, false, out);
    EXPECT_EQ(out, reference(Entry::F32, 5000));
}

TEST(VstProcess, InstancesAreIndependentAndClosingOneLeavesTheOthers)
{
    constexpr uint32_t frames = 6000;
    const std::vector<float> alone = reference(Entry::F32, frames);
    std::vector<std::unique_ptr<VstPlugin>> plugins;
    for (int i = 0; i < 3; ++i) plugins.push_back(preparedInstance());
    for (auto& p : plugins) ASSERT_TRUE(p);
    std::vector<float> outs[3];
    for (uint32_t start = 0; start < frames; start += 1000) {
        if (start == 3000) {
            plugins[1]->close();
            // Changed and put back to the default with no block in between, so the output must not
            // show it.
            plugins[2]->setParameter(0, 0.3f);
            plugins[2]->setParameter(0, 0.65f);
        }
        for (int i = 0; i < 3; ++i)
            if (plugins[i]->effect())
                render(*plugins[i], Entry::F32, start, 1000, {512}, false, outs[i]);
    }
    EXPECT_EQ(outs[0], alone);
    EXPECT_EQ(outs[2], alone);
    // Three rounds of 1000 stereo frames before the close make 6000 samples.
    EXPECT_EQ(outs[1], std::vector<float>(alone.begin(), alone.begin() + 6000));
}

// Accepts zero and any finite value no smaller than the least normal float; NaN, infinities and
// subnormals fail.
bool sound(float v) { return std::isfinite(v) && (v == 0.0f || std::fabs(v) >= 1.17549435e-38f); }

// Another thread changes every parameter, in and out of range, while blocks are processed;
// every output sample stays a normal number.
TEST(VstProcess, ParameterChangesFromAnotherThreadWhileProcessing)
{
    auto plugin = preparedInstance(44100.0f);
    ASSERT_TRUE(plugin);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        uint32_t x = 1;
        const float odd[] = {-1.0f, 2.0f, std::nanf(""), 1.0e30f};
        for (int n = 0; !stop.load(); ++n) {
            x = x * 1664525u + 1013904223u;
            // The top three bits give 0 to 7, and the remainder folds 6 and 7 onto 0 and 1, so
            // every index stays valid.
            const auto index = static_cast<VstInt32>(x >> 29) % 6;
            // Every 97th change, starting with the first, takes one of the odd values; the others
            // lie in [0, 1).
            const float v =
                (n % 97 == 0) ? odd[(x >> 8) % 4] : static_cast<float>(x >> 8) / 16777216.0f;
            plugin->setParameter(index, v);
        }
    });
    std::vector<float> out;
    // 400 blocks of 32 frames, with every third one, from block 0 on, going through the double
    // entry point while the writer runs.
    for (int block = 0; block < 400; ++block)
        render(*plugin, block % 3 ? Entry::F32 : Entry::F64, block * 32u, 32, {32}, false, out);
    stop.store(true);
    // The writer uses plugin and stop by reference, so it has to end before they go out of scope;
    // destroying a thread that was not joined would also terminate the program.
    writer.join();
    // Counted first and checked once, so a bad run gives one failure instead of up to 25600.
    size_t bad = 0;
    for (float v : out) bad += !sound(v);
    EXPECT_EQ(bad, 0u);
}

TEST(VstProcess, NoHeapCallWhileProcessing)
{
    if (!testhooks::HeapCounter::available())
        GTEST_SKIP() << "heap calls are not visible in this build";
    auto plugin = preparedInstance();
    ASSERT_TRUE(plugin);
    // Buffers are made before counting starts, so their own allocations do not show up in the
    // result.
    StereoBuffer<float> in(4096), out(4096);
    StereoBuffer<double> inD(4096), outD(4096);
    for (uint32_t f = 0; f < 4096; ++f) in.left[f] = inD.right[f] = noise(0, f);
    EXPECT_EQ(testhooks::heapCallsDuring([&] {
                  for (VstInt32 frames : {0, 1, 37, 512, 4096}) {
                      plugin->processFloat(in.channels(), out.channels(), frames);
                      plugin->processDouble(inD.channels(), outD.channels(), frames);
                      // Setting a parameter between blocks falls under the same rule.
                      plugin->setParameter(3, 0.9f);
                  }
              }),
              0);
    // The counter does see the plug-in's heap calls: creating an instance makes some.
    EXPECT_GT(testhooks::heapCallsDuring([] { newInstance().reset(); }), 0);
}

}  // namespace
}  // namespace fenmoor::vsttest
