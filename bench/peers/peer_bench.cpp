// fenmoor-peer-bench: time per stereo frame of Fenmoor.so against Debian's reverb plug-ins,
// all loaded into one process through the VST test host.
//
// Every plug-in gets the same stereo noise at -12 dBFS peak, block 512, its default controls.
// The machines this runs on are noisy, so the plug-ins take turns in alternating rounds (the
// order rotates each round) and only ratios measured within a round count: the table gives
// the median time per frame and the median over rounds of the ratio to Dragonfly Plate.
//
//   fenmoor-peer-bench [--rounds N] [--seconds S] [--plugin PATH]...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "vst_library.h"
#include "vst_plugin.h"

namespace {

using fenmoor::host::DynamicLibrary;
using fenmoor::vsthost::HostConfig;
using fenmoor::vsthost::openVstLibrary;
using fenmoor::vsthost::VstPlugin;

constexpr int blockFrames = 512;
constexpr float noisePeak = 0.251188643f;  // -12 dBFS
constexpr const char* referenceName = "Dragonfly Plate";

struct Peer {
    std::string name, path;
};

// Fenmoor must stay first, because main keeps only the first entry when --plugin replaces the
// list. Ratios need an entry whose name equals `referenceName`.
std::vector<Peer> defaultPeers()
{
    return {
        {"Fenmoor", FENMOOR_VST_PLUGIN},
        {"MVerb", "/usr/lib/vst/MVerb-vst.so"},
        {"MaFreeverb", "/usr/lib/vst/MaFreeverb-vst.so"},
        {"MaGigaverb", "/usr/lib/vst/MaGigaverb-vst.so"},
        {"Dragonfly Plate", "/usr/lib/lxvst/DragonflyPlateReverb-vst.so"},
        {"Dragonfly Room", "/usr/lib/lxvst/DragonflyRoomReverb-vst.so"},
        {"Dragonfly Hall", "/usr/lib/lxvst/DragonflyHallReverb-vst.so"},
    };
}

// Members are destroyed in reverse order, so `plugin` goes before `library` even when load fails
// halfway. `out` points into the buffers of `outputs`; moving a Loaded keeps those buffers in
// place, so the pointers survive the push into a vector.
struct Loaded {
    Peer peer;
    std::unique_ptr<DynamicLibrary> library;
    std::unique_ptr<VstPlugin> plugin;
    std::vector<std::vector<float>> inputs, outputs;
    std::vector<float*> in, out;
    std::vector<double> nsPerFrame;
};

// Takes a copy so that sorting leaves the caller's round order alone. {3, 1, 2} gives 2, {1, 2, 3,
// 4} gives 2.5, and an empty list gives 0.
double median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

bool load(Loaded& l, double rate, std::string& error)
{
    l.library = openVstLibrary(l.peer.path, error);
    if (!l.library) return false;
    HostConfig config;
    config.sampleRate = static_cast<float>(rate);
    config.blockSize = blockFrames;
    l.plugin = VstPlugin::create(*l.library, config, error);
    if (!l.plugin) return false;
    // Rate and block size are set between open and resume, since a VST effect expects them while
    // it is suspended.
    l.plugin->open();
    l.plugin->setSampleRate(static_cast<float>(rate));
    l.plugin->setBlockSize(blockFrames);
    l.plugin->resume();
    AEffect* e = l.plugin->effect();
    // At least two channels each way, so timeRound can always fill two inputs; a plug-in with one
    // input and four outputs gets two and four pointers.
    const int ins = std::max(e->numInputs, 2), outs = std::max(e->numOutputs, 2);
    // Only the number of inputs matters later: these vectors stay empty, and timeRound points the
    // plug-in straight at the noise.
    l.inputs.assign(ins, std::vector<float>());
    l.outputs.assign(outs, std::vector<float>(blockFrames));
    for (auto& o : l.outputs) l.out.push_back(o.data());
    return true;
}

// Times one round: `blocks` blocks of fresh noise through processReplacing.
double timeRound(Loaded& l, const std::vector<std::vector<float>>& noise, int blocks)
{
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b) {
        float* in[2] = {const_cast<float*>(noise[0].data()) + b * blockFrames,
                        const_cast<float*>(noise[1].data()) + b * blockFrames};
        // Every slot first gets channel 1, then slot 0 gets channel 0, so four inputs receive
        // channels 0, 1, 1, 1. After the first block `assign` reuses its storage and does not
        // allocate inside the timed loop.
        l.in.assign(l.inputs.size(), in[1]);
        l.in[0] = in[0];
        l.plugin->processFloat(l.in.data(), l.out.data(), blockFrames);
    }
    const auto stop = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(stop - start).count() /
           (static_cast<double>(blocks) * blockFrames);
}

void runRate(std::vector<Peer> peers, double rate, int rounds, double seconds)
{
    // Rounds down to whole blocks: 48000 Hz for 1 second gives 93.75, so 93 blocks. The minimum of
    // one keeps timeRound from dividing by zero.
    const int blocks = std::max(1, static_cast<int>(rate * seconds / blockFrames));
    std::vector<std::vector<float>> noise(2, std::vector<float>(size_t(blocks) * blockFrames));
    uint32_t x = 22222;
    for (auto& channel : noise)
        for (float& s : channel) {
            // The top 24 bits, divided by 2^23, span 0 to just under 2; subtracting 1 centres them
            // before scaling to the peak. `x` runs on from one channel into the next, so the two
            // differ, while the fixed start repeats the same noise in each run.
            x = x * 1664525u + 1013904223u;
            s = noisePeak * (static_cast<float>(x >> 8) / 8388608.0f - 1.0f);
        }
    std::vector<Loaded> loaded;
    for (const Peer& p : peers) {
        Loaded l;
        l.peer = p;
        std::string error;
        // A plug-in that does not load is reported and left out, and the others are still
        // measured.
        if (load(l, rate, error))
            loaded.push_back(std::move(l));
        else
            std::fprintf(stderr, "fenmoor-peer-bench: skipped %s: %s\n", p.name.c_str(),
                         error.c_str());
    }
    if (loaded.empty()) return;
    for (Loaded& l : loaded) timeRound(l, noise, blocks);  // warm-up, not counted
    std::vector<std::vector<double>> ratios(loaded.size());
    // Stays -1 when the reference was not loaded; the table then shows a dash in place of ratios.
    int reference = -1;
    for (size_t i = 0; i < loaded.size(); ++i)
        if (loaded[i].peer.name == referenceName) reference = static_cast<int>(i);
    for (int r = 0; r < rounds; ++r) {
        std::vector<double> t(loaded.size());
        for (size_t k = 0; k < loaded.size(); ++k) {
            // With three plug-ins, round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0. Times are stored
            // by `i`, so the rotation does not mix up the rows.
            const size_t i = (k + static_cast<size_t>(r)) % loaded.size();
            t[i] = timeRound(loaded[i], noise, blocks);
            loaded[i].nsPerFrame.push_back(t[i]);
        }
        // Waits for the whole round, because the rotation can put the reference last.
        if (reference >= 0)
            for (size_t i = 0; i < loaded.size(); ++i) ratios[i].push_back(t[i] / t[reference]);
    }
    std::printf("%.0f Hz, block %d, %d rounds of %d frames, default controls, noise -12 dBFS\n",
                rate, blockFrames, rounds, blocks * blockFrames);
    std::printf("| plug-in | ns per stereo frame (median) | ratio to %s (median) |\n",
                referenceName);
    std::printf("|---|---:|---:|\n");
    for (size_t i = 0; i < loaded.size(); ++i) {
        if (reference >= 0)
            std::printf("| %s | %.1f | %.3f |\n", loaded[i].peer.name.c_str(),
                        median(loaded[i].nsPerFrame), median(ratios[i]));
        else
            std::printf("| %s | %.1f | - |\n", loaded[i].peer.name.c_str(),
                        median(loaded[i].nsPerFrame));
    }
    std::printf("\n");
    for (Loaded& l : loaded) {
        l.plugin->suspend();
        l.plugin.reset();  // the effect goes before its library
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 15;
    double seconds = 1.0;
    std::vector<Peer> peers = defaultPeers();
    bool ownList = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last without a value fails this test and ends in the usage message.
        if ((arg == "--rounds" || arg == "--seconds" || arg == "--plugin") && i + 1 < argc) {
            const std::string v = argv[++i];
            // Text that is not a number becomes 0 here and is turned down by the range check after
            // the loop.
            if (arg == "--rounds") rounds = std::atoi(v.c_str());
            if (arg == "--seconds") seconds = std::atof(v.c_str());
            if (arg == "--plugin") {
                // The first --plugin cuts the default list down to Fenmoor; later ones only
                // append.
                if (!ownList) peers.resize(1);
                ownList = true;
                // The name is the part after the last slash. Without a slash, npos + 1 wraps to 0
                // and the whole path is used.
                peers.push_back({v.substr(v.find_last_of('/') + 1), v});
            }
        } else {
            std::fprintf(stderr,
                         "fenmoor-peer-bench: usage: fenmoor-peer-bench [--rounds N] "
                         "[--seconds S] [--plugin PATH]...\n");
            return 1;
        }
    }
    // Written as a negated comparison so that a NaN for seconds is refused too.
    if (rounds < 1 || !(seconds > 0.0)) {
        std::fprintf(stderr, "fenmoor-peer-bench: rounds and seconds must be positive\n");
        return 1;
    }
    // Each rate loads the plug-ins anew, so no effect state carries over from the first rate to
    // the second.
    for (double rate : {48000.0, 96000.0}) runRate(peers, rate, rounds, seconds);
    return 0;
}
