// Every VST case of the engine's golden table, rendered through the bundle with its control
// values sent as parameter changes, gives the table's digest: once with host calls that follow
// the table's blocks, and again with host calls of other sizes, where each change lands inside
// a call at its frame's offset and the plug-in splits there.
#include <cmath>
#include <map>

#include "controls.h"
#include "golden.h"
#include "vst3_fixture.h"

namespace fenmoor::vst3test {
namespace {

struct Change {
    uint32_t frame;
    vst3::ParamID id;
    double value;
};

// The host value that gives the same sound as a stored VST value: a NaN means the default
// there, values outside 0..1 their end, stepped controls their step.
double hostValue(Vst3Plugin& plugin, int index, float stored)
{
    if (std::isnan(stored)) stored = controlSpecs[index].vstDefault;
    stored = std::fmin(1.0f, std::fmax(0.0f, stored));
    vst3::ParameterInfo info{};
    plugin.controller()->getParameterInfo(index, &info);
    if (info.stepCount == 0) return stored;
    return static_cast<double>(vstStep(index, stored)) / info.stepCount;
}

std::vector<Change> changesOf(Vst3Plugin& plugin, const golden::Case& c)
{
    std::vector<Change> changes;
    std::map<vst3::ParamID, double> last;
    for (const golden::Block& block : golden::blocksOf(c))
        for (int i = 0; i < controlCount; ++i) {
            const double v = hostValue(plugin, i, block.controls[i]);
            auto it = last.find(i);
            if (it == last.end() || it->second != v)
                changes.push_back({block.start, vst3::ParamID(i), v});
            last[i] = v;
        }
    return changes;
}

// Host calls of `hostBlock` frames, or the table's own blocks for 0.
template <typename Sample>
uint64_t render(Vst3Plugin& plugin, const golden::Case& c, uint32_t hostBlock)
{
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    if (hostBlock == 0)
        for (const golden::Block& b : golden::blocksOf(c)) calls.emplace_back(b.start, b.frames);
    else
        for (uint32_t s = 0; s < c.frames; s += hostBlock)
            calls.emplace_back(s, std::min(hostBlock, c.frames - s));

    const std::vector<Change> changes = changesOf(plugin, c);
    ParameterChanges queue(8);
    golden::Digest digest;
    for (const auto& [start, frames] : calls) {
        queue.clear();
        for (const Change& ch : changes)
            if (ch.frame >= start && ch.frame < start + frames)
                queue.add(ch.id, int32_t(ch.frame - start), ch.value);
        StereoBuffer<Sample> in(frames), out(frames);
        for (uint32_t f = 0; f < frames; ++f) {
            in.left[f] = golden::inputSample(c, 0, start + f);
            in.right[f] = golden::inputSample(c, 1, start + f);
        }
        const vst3::tresult r = sizeof(Sample) == 4
                                    ? plugin.process32(reinterpret_cast<float**>(in.channels()),
                                                       reinterpret_cast<float**>(out.channels()),
                                                       int32_t(frames), &queue)
                                    : plugin.process64(reinterpret_cast<double**>(in.channels()),
                                                       reinterpret_cast<double**>(out.channels()),
                                                       int32_t(frames), &queue);
        EXPECT_EQ(r, vst3::kResultOk);
        for (uint32_t f = 0; f < frames; ++f) {
            digest.add(static_cast<float>(out.left[f]));
            digest.add(static_cast<float>(out.right[f]));
        }
    }
    return digest.value;
}

TEST(Vst3Golden, EveryVstCaseMatchesTheTableWhereverTheHostSplitsItsCalls)
{
    int checked = 0;
    for (const golden::Case& c : golden::loadCases()) {
        if (c.form != golden::Form::Vst) continue;
        for (uint32_t hostBlock : {0u, 1000u, 4096u}) {
            const bool wide = c.entry == golden::Entry::Double;
            auto plugin = startedInstance(c.sampleRate, wide ? vst3::kSample64 : vst3::kSample32);
            ASSERT_TRUE(plugin);
            const uint64_t digest =
                wide ? render<double>(*plugin, c, hostBlock) : render<float>(*plugin, c, hostBlock);
            EXPECT_EQ(golden::formatDigest(digest), golden::formatDigest(c.digest))
                << c.name << " in host calls of "
                << (hostBlock ? std::to_string(hostBlock) : "the table's blocks");
        }
        ++checked;
    }
    EXPECT_GT(checked, 0) << "the table has no VST cases";
}

}  // namespace
}  // namespace fenmoor::vst3test
