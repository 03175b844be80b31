// What fenmoor-render's processors for a loaded plug-in binary share, whatever its format: two
// channels in and out, the six normalised controls, blocks no longer than the prepared size,
// and no block before a prepare() that succeeded. A format's processor adds how it sets the
// instance up and how it runs one block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controls.h"
#include "processor.h"

namespace fenmoor::host {

class StereoPluginProcessor : public render::Processor {
public:
    // `format` names the plug-in kind in the channel-count refusal ("a VST 3 plug-in ...").
    explicit StereoPluginProcessor(std::string format) : format_(std::move(format)) {}

    render::PluginForm form() const final { return render::PluginForm::Vst; }
    bool prepare(const render::RenderSetup& setup, std::string& error) final;
    bool process(const float* const* in, float* const* out, uint32_t frames,
                 std::string& error) final;

protected:
    static constexpr int stereo = 2;

    // Creates the instance at the first call, then (re)configures it for the setup.
    virtual bool configure(const render::RenderSetup& setup, std::string& error) = 0;
    // One block of at most the prepared size, stereo in and out.
    virtual bool runBlock(const float* const* in, float* const* out, uint32_t frames,
                          std::string& error) = 0;

private:
    std::string format_;
    bool prepared_ = false;
    uint32_t maxFrames_ = 0;
};

// The state bytes of six normalised values (little-endian floats in index order), which carry
// every value exactly.
std::vector<unsigned char> controlState(const float values[controlCount]);

}  // namespace fenmoor::host
