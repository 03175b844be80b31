// What fenmoor-render runs audio through: the linked engine in one of its two forms, or a
// plug-in binary loaded through one of the test hosts. All of them give the same bits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls.h"

namespace fenmoor::render {

// The two plug-in forms the renderer reproduces.
enum class PluginForm {
    Vst,  // stereo engine, six normalised control values 0..1
    Au,   // one kernel per channel, six control values in their own units
};

struct RenderSetup {
    double sampleRate = 48000.0;
    int channels = 2;  // channels the processor runs: 2 for Vst, any count >= 1 for Au
    uint32_t maxBlockFrames = 512;
    float controls[controlCount] = {};  // in the form's own domain
};

class Processor {
public:
    virtual ~Processor() = default;
    virtual PluginForm form() const = 0;
    // Creates or configures the engine for the setup; false and a one-line reason on failure.
    virtual bool prepare(const RenderSetup& setup, std::string& error) = 0;
    // in[c] and out[c] for every channel of the setup; frames <= maxBlockFrames.
    virtual bool process(const float* const* in, float* const* out, uint32_t frames,
                         std::string& error) = 0;
};

}  // namespace fenmoor::render
