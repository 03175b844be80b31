// fenmoor-format-bench: time per stereo frame of the same effect through its plug-in entries,
// the VST 2.4 binary (Fenmoor.so) and the CLAP file (Fenmoor.clap), loaded into one process
// through the test hosts.
//
// Both get the same stereo noise at -12 dBFS peak, block 512, default controls; the CLAP file
// runs once with no events and once with two parameter events in every block (each block then
// runs as three stretches). The machines this runs on are noisy, so the entries take turns in
// alternating rounds (the order rotates each round) and only ratios measured within a round
// count: the table gives the median time per frame and the median over rounds of the ratio to
// the VST entry.
//
//   fenmoor-format-bench [--rounds N] [--seconds S] [--rate HZ] [--only ENTRY]
//
// --only 0, 1 or 2 runs that entry alone (one warm-up and the rounds), for instruction counts:
//   valgrind --tool=callgrind --toggle-collect='*timeRound*' fenmoor-format-bench --only 1
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clap_instance.h"
#include "vst_library.h"
#include "vst_plugin.h"

namespace {

constexpr uint32_t blockFrames = 512;
constexpr float noisePeak = 0.251188643f;  // -12 dBFS

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

using Block = std::function<void(float* const* in, float* const* out, uint32_t block)>;

struct Entry {
    std::string name;
    Block run;
    std::vector<double> nsPerFrame, ratio;
};

double timeRound(Entry& e, std::vector<std::vector<float>>& noise,
                 std::vector<std::vector<float>>& out, uint32_t blocks)
{
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t b = 0; b < blocks; ++b) {
        float* in[2] = {noise[0].data() + b * blockFrames, noise[1].data() + b * blockFrames};
        float* o[2] = {out[0].data(), out[1].data()};
        e.run(in, o, b);
    }
    const auto stop = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(stop - start).count() /
           (static_cast<double>(blocks) * blockFrames);
}

bool fail(const std::string& message)
{
    std::fprintf(stderr, "fenmoor-format-bench: %s\n", message.c_str());
    return false;
}

bool run(int rounds, double seconds, double rate, int only)
{
    std::string error;
    auto vstLibrary = fenmoor::vsthost::openVstLibrary(FENMOOR_VST_PLUGIN, error);
    if (!vstLibrary) return fail(error);
    fenmoor::vsthost::HostConfig config;
    config.sampleRate = static_cast<float>(rate);
    config.blockSize = blockFrames;
    auto vst = fenmoor::vsthost::VstPlugin::create(*vstLibrary, config, error);
    if (!vst) return fail(error);
    vst->open();
    vst->setSampleRate(static_cast<float>(rate));
    vst->setBlockSize(blockFrames);
    vst->resume();

    auto clapLibrary = fenmoor::claphost::ClapLibrary::open(FENMOOR_CLAP_PLUGIN, error);
    if (!clapLibrary) return fail(error);
    std::unique_ptr<fenmoor::claphost::ClapInstance> claps[2];
    for (auto& c : claps) {
        c = fenmoor::claphost::ClapInstance::create(*clapLibrary, error);
        if (!c) return fail(error);
        if (!c->activate(rate, 1, blockFrames) || !c->startProcessing())
            return fail("the CLAP instance did not start");
    }
    fenmoor::claphost::EventList none, two[2];
    // Dry/Wet moves within each block (alternating values keep the work the same).
    for (int k = 0; k < 2; ++k) {
        two[k].add({100, 4, k ? 0.45 : 0.55});
        two[k].add({300, 4, 0.5});
    }

    std::vector<Entry> entries = {
        {"VST 2.4 (Fenmoor.so)",
         [&](float* const* in, float* const* out, uint32_t) {
             float* i[2] = {in[0], in[1]};
             float* o[2] = {out[0], out[1]};
             vst->processFloat(i, o, blockFrames);
         },
         {},
         {}},
        {"CLAP (Fenmoor.clap), no events",
         [&](float* const* in, float* const* out, uint32_t) {
             claps[0]->process(in, out, blockFrames, none);
         },
         {},
         {}},
        {"CLAP, 2 events per block",
         [&](float* const* in, float* const* out, uint32_t b) {
             claps[1]->process(in, out, blockFrames, two[b & 1]);
         },
         {},
         {}},
    };

    const uint32_t blocks =
        std::max<uint32_t>(1, static_cast<uint32_t>(rate * seconds / blockFrames));
    std::vector<std::vector<float>> noise(2, std::vector<float>(size_t(blocks) * blockFrames));
    std::vector<std::vector<float>> out(2, std::vector<float>(blockFrames));
    uint32_t x = 22222;
    for (auto& channel : noise)
        for (float& s : channel) {
            x = x * 1664525u + 1013904223u;
            s = noisePeak * (static_cast<float>(x >> 8) / 8388608.0f - 1.0f);
        }
    if (only >= 0) {
        for (int r = 0; r <= rounds; ++r)
            timeRound(entries[static_cast<size_t>(only)], noise, out, blocks);
        return true;
    }
    for (Entry& e : entries) timeRound(e, noise, out, blocks);  // warm-up, not counted
    for (int r = 0; r < rounds; ++r) {
        std::vector<double> t(entries.size());
        for (size_t k = 0; k < entries.size(); ++k) {
            const size_t i = (k + static_cast<size_t>(r)) % entries.size();
            t[i] = timeRound(entries[i], noise, out, blocks);
            entries[i].nsPerFrame.push_back(t[i]);
        }
        for (size_t i = 0; i < entries.size(); ++i) entries[i].ratio.push_back(t[i] / t[0]);
    }
    std::printf("%.0f Hz, block %u, %d rounds of %u frames, default controls, noise -12 dBFS\n",
                rate, blockFrames, rounds, blocks * blockFrames);
    std::printf(
        "| entry | ns per stereo frame (median) | ratio to VST 2.4 (median) |\n|---|---:|---:|\n");
    for (const Entry& e : entries)
        std::printf("| %s | %.2f | %.4f |\n", e.name.c_str(), median(e.nsPerFrame),
                    median(e.ratio));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* usage =
        "usage: fenmoor-format-bench [--rounds N] [--seconds S] [--rate HZ] [--only 0|1|2]";
    int rounds = 21;
    double seconds = 1.0, rate = 48000.0;
    int only = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const double v = std::atof(argv[i + 1]);
        if (arg == "--rounds" && v >= 1)
            rounds = static_cast<int>(v);
        else if (arg == "--seconds" && v > 0)
            seconds = v;
        else if (arg == "--rate" && v >= 1)
            rate = v;
        else if (arg == "--only" && v >= 0 && v <= 2)
            only = static_cast<int>(v);
        else
            return fail(usage), 1;
    }
    if (argc % 2 == 0) return fail(usage), 1;
    return run(rounds, seconds, rate, only) ? 0 : 1;
}
