// What fenmoor-vsthost does with a loaded effect: list its answers, render a sound through it.
#pragma once

#include <ostream>
#include <string>

#include "vst_plugin.h"
#include "wav_file.h"

namespace fenmoor::vsthost {

using host::readWav;
using host::Sound;
using host::writeWav;

// Capability words the listing asks about.
extern const char* const askedCapabilities[];
extern const int askedCapabilityCount;

// Name, vendor, product, versions, category, channels, flags, unique identifier, latency,
// tail, program name, every parameter with value, name, label and display, canDo answers.
void printAnswers(VstPlugin& plugin, std::ostream& out);

enum class EntryPoint { Single, Double };

struct RenderOptions {
    EntryPoint entry = EntryPoint::Single;
    VstInt32 blockFrames = 512;
    double sampleRate = 0.0;  // 0: the input's
};

// Runs the whole input through the effect, block by block; the effect must already be set up
// (parameters, chunk). Input channels beyond the effect's inputs are dropped and missing ones
// repeat the last; the output has the effect's output count.
bool renderSound(VstPlugin& plugin, const Sound& input, const RenderOptions& options, Sound& output,
                 std::string& error);

}  // namespace fenmoor::vsthost
