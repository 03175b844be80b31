// The render cases of the engine benchmarks and of the callgrind driver, by name.
//
// A case fixes the engine (the VST effect's stereo engine, one Audio Unit kernel, or a stereo
// Audio Unit stream: two kernels run side by side as the unit runs them), the sample rate, the
// controls (defaults, or defaults with Distnce at 1), the input (noise, or silence after a second
// of noise), for the stereo engine the fused path, and the frames of one processing call (512
// unless the name ends in /blockN). Names read like "stereo/48000/default/noise/hardware",
// "stereo/48000/default/noise/hardware/block16", "mono/96000/distance1/tail" or
// "au-stereo/48000/default/noise".
#pragma once

#include <string>
#include <vector>

#include "fused.h"

namespace fenmoor::bench {

enum class EngineKind { Stereo, Mono, AuStereo };

enum class InputKind {
    Noise,       // -12 dBFS white noise on every channel
    SilentTail,  // zeros, after the reverb has been fed one second of noise
};

struct BenchCase {
    std::string name;
    EngineKind engine = EngineKind::Stereo;
    float sampleRate = 48000.0f;  // hertz
    float distance = 0.0f;        // the Distnce control, 0 (default) or 1
    InputKind input = InputKind::Noise;
    FusedPath path = FusedPath::Hardware;  // stereo only: Audio Unit kernels have one fused form
    uint32_t block = 512;                  // frames per processing call, a divisor of 512
};

// Every case, in the order the benchmarks list them.
const std::vector<BenchCase>& benchCases();

// The case of that name, or nullptr.
const BenchCase* findBenchCase(const std::string& name);

}  // namespace fenmoor::bench
