/*
 * Builds the table of render cases once and answers lookups by name. Each case is filled in with
 * an empty name, and its name is derived from its fields only when the whole list stands, so name
 * and settings can't disagree. Lookup is a linear search over that same table.
 */
#include "bench_cases.h"

namespace fenmoor::bench {
namespace {

std::string caseName(const BenchCase& c)
{
    std::string name = c.engine == EngineKind::Stereo ? "stereo/"
                       : c.engine == EngineKind::Mono ? "mono/"
                                                      : "au-stereo/";
    // The cast drops the decimals that std::to_string would print for a float: 44100.0f gives
    // "44100".
    name += std::to_string(static_cast<int>(c.sampleRate));
    name += c.distance > 0.0f ? "/distance1" : "/default";
    name += c.input == InputKind::Noise ? "/noise" : "/tail";
    if (c.engine == EngineKind::Stereo)
        name += c.path == FusedPath::Software ? "/software" : "/hardware";
    // Without this suffix a small-block case would share its name with the 512-frame one, and
    // findBenchCase would return only the earlier.
    if (c.block != 512) name += "/block" + std::to_string(c.block);
    return name;
}

std::vector<BenchCase> makeCases()
{
    constexpr float stereoRates[] = {44100.0f, 48000.0f, 96000.0f, 192000.0f};
    constexpr float auRates[] = {48000.0f, 96000.0f};
    constexpr float distances[] = {0.0f, 1.0f};
    constexpr InputKind inputs[] = {InputKind::Noise, InputKind::SilentTail};
    constexpr FusedPath paths[] = {FusedPath::Hardware, FusedPath::Software};

    // 2 paths x 4 rates x 2 distances x 2 inputs give 32 stereo cases, the next loops 16, the
    // small blocks 3: 51 in all.
    std::vector<BenchCase> cases;
    for (FusedPath path : paths)
        for (float rate : stereoRates)
            for (float distance : distances)
                for (InputKind input : inputs)
                    cases.push_back({"", EngineKind::Stereo, rate, distance, input, path});
    for (EngineKind kind : {EngineKind::Mono, EngineKind::AuStereo})
        for (float rate : auRates)
            for (float distance : distances)
                for (InputKind input : inputs)
                    cases.push_back({"", kind, rate, distance, input, FusedPath::Automatic});
    // Small blocks, as hosts that split blocks at parameter events run them.
    for (uint32_t block : {1u, 16u, 256u}) {
        BenchCase c{"", EngineKind::Stereo, 48000.0f, 0.0f, InputKind::Noise, FusedPath::Hardware};
        c.block = block;
        cases.push_back(c);
    }
    for (BenchCase& c : cases) c.name = caseName(c);
    return cases;
}

}  // namespace

const std::vector<BenchCase>& benchCases()
{
    // Built at the first call and never changed afterwards, so pointers from findBenchCase stay
    // valid.
    static const std::vector<BenchCase> cases = makeCases();
    return cases;
}

const BenchCase* findBenchCase(const std::string& name)
{
    for (const BenchCase& c : benchCases())
        if (c.name == name) return &c;
    return nullptr;
}

}  // namespace fenmoor::bench
