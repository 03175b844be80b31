// Golden render cases: one table of renders (inputs, sample rates, controls, block splits) with
// a digest of each output, shared by the engine tests and by the tests that run the same cases
// through the built plug-in binaries (Linux, Windows 64-bit, Windows 32-bit, Audio Unit).
//
// The table lives in tests/data/golden.txt, one case per line:
//   name form entry rate channels input frames blocks controls digest
//     form      vst (stereo engine, normalised controls) or au (one kernel per channel,
//               controls in their own units)
//     entry     f32 or f64 (the VST entry point; au cases always f32)
//     rate      sample rate in Hz
//     channels  2 for vst; 1 or more for au
//     input     impulse | noise | silence | burst (see inputSample)
//     frames    total frames rendered
//     blocks    block sizes, comma separated, used in turn (the last block is cut to fit)
//     controls  block:v0,v1,v2,v3,v4,v5 items joined by '/'; the values take effect from that
//               block on (hex floats or decimals); the first item is for block 0
//     digest    64-bit FNV-1a of the output float bits, frame by frame, channel by channel
//
// Noise seeds: every case draws its seeds from referenceDraw(), a fixed generator that equals
// the Windows C runtime's rand after srand(1). A plug-in binary under test must draw from the
// same sequence (Windows hosts call srand(1) before creating the instance; Linux hosts provide
// this rand to the plug-in).
//
// On macOS the Audio Unit bundle always draws from the system's own rand, which is another
// generator (macosRandDraw()). Its digests for the au cases, after srand(1), are a second table,
// tests/data/golden-macos.txt: one "name digest" line per au case.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fused.h"

namespace fenmoor::golden {

enum class Form { Vst, Au };
enum class Entry { Single, Double };

struct ControlStep {
    uint32_t block = 0;
    float values[6] = {};
};

struct Case {
    std::string name;
    Form form = Form::Vst;
    Entry entry = Entry::Single;
    double sampleRate = 48000.0;
    int channels = 2;
    std::string input;
    uint32_t frames = 0;
    std::vector<uint32_t> blockSizes;
    std::vector<ControlStep> controls;
    uint64_t digest = 0;
};

// Reads the table; throws std::runtime_error with the line number on a malformed line.
std::vector<Case> loadCases(const std::string& path = FENMOOR_GOLDEN_FILE);
std::string formatCase(const Case& c);  // one table line

// The input sample of a channel at a frame: impulse (1.0 at frame 0 on channel 0, at frame 1
// on channel 1, ...), noise (a fixed white noise at about -12 dBFS, different per channel),
// silence (all zero), burst (noise for the first 10 ms, then silence).
float inputSample(const Case& c, int channel, uint32_t frame);

// The blocks of a case in order: (first frame, frame count, control values in effect).
struct Block {
    uint32_t start;
    uint32_t frames;
    const float* controls;
};
std::vector<Block> blocksOf(const Case& c);

// The fixed seed generator (state 1, then state = state * 214013 + 2531011, result bits 16..30).
void resetReferenceDraw();
int referenceDraw();

// macOS's rand: the minimal standard generator of Park and Miller, state = state * 16807 mod
// (2^31 - 1) computed with Schrage's decomposition, the new state being the result (the BSD C
// library's rand; srand sets the state, and a state of 0 is taken as 123459876).
void seedMacosRand(unsigned seed);
int macosRandDraw();

// The seed generator a render draws from.
enum class Seeds { Reference, Macos };

// The au cases' digests with macOS's seeds, by case name; throws on a malformed line.
std::vector<std::pair<std::string, uint64_t>> loadMacosDigests(
    const std::string& path = FENMOOR_GOLDEN_MACOS_FILE);
uint64_t macosDigest(const Case& c);  // of an au case; throws when the table lacks it

struct Digest {
    uint64_t value = 14695981039346656037ull;
    void add(float sample);
};

std::string formatDigest(uint64_t digest);

// Renders a case through the linked engine and returns the digest of its output. The VST form
// uses this build's cycle-step rule and the given fused multiply-add implementation.
// An au case draws its seeds from `seeds`, srand(1) style; vst cases always from referenceDraw.
uint64_t renderWithEngine(const Case& c, FusedPath path = FusedPath::Automatic,
                          Seeds seeds = Seeds::Reference);

}  // namespace fenmoor::golden
