// What fenmoor-claphost does with an instance: list its answers, render a sound through it
// with parameter changes at frames.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "clap_instance.h"
#include "wav_file.h"

namespace fenmoor::claphost {

// The descriptor, the ports, latency, tail and every parameter with its range, flags, value
// and display.
void printAnswers(const ClapLibrary& library, const ClapInstance& instance, std::ostream& out);

struct RenderOptions {
    bool doubleSamples = false;  // 64-bit buffers instead of 32-bit
    uint32_t blockFrames = 512;
    std::vector<ParamChange> changes;  // frames count from the start of the sound
};

// Activates the instance at the input's rate and runs the whole input through it, block by
// block, each change sent as an event at its frame of the block it falls in. The input must
// have one or two channels (one is used for both sides); the output has two.
bool renderSound(ClapInstance& instance, const host::Sound& input, const RenderOptions& options,
                 host::Sound& output, std::string& error);

}  // namespace fenmoor::claphost
