/*
 * Two processors drive the linked engine block by block, one for each plug-in form. prepare()
 * checks the channel count, copies the rate and controls, and builds and seeds a new engine;
 * process() derives the settings afresh for each block and runs the engine with them. process()
 * uses the engine without a null check, so a prepare() that succeeded must come first.
 */
#include "engine_processor.h"

#include "block_settings.h"
#include "engine.h"
#include "kernel_bank.h"
#include "seed_draw.h"

namespace fenmoor::render {
namespace {

class VstEngineProcessor final : public Processor {
public:
    PluginForm form() const override { return PluginForm::Vst; }

    bool prepare(const RenderSetup& setup, std::string& error) override
    {
        if (setup.channels != 2) {
            error = "the VST form processes exactly two channels";
            return false;
        }
        // Narrowed once here, so every block's settings start from the single-precision rate.
        sampleRate_ = static_cast<float>(setup.sampleRate);
        for (int i = 0; i < controlCount; ++i) controls_[i] = setup.controls[i];
        // A new engine at each prepare carries nothing over from an earlier render.
        engine_ = std::make_unique<StereoEngine>();
        engine_->reset(drawSeed);
        return true;
    }

    bool process(const float* const* in, float* const* out, uint32_t frames, std::string&) override
    {
        const BlockSettings settings = vstBlockSettings(
            controls_, sampleRate_, nativeCycleStepPrecision, VstEntryPrecision::Single);
        engine_->process(settings, in, out, frames);
        return true;
    }

private:
    std::unique_ptr<StereoEngine> engine_;
    float controls_[controlCount] = {};
    float sampleRate_ = 44100.0f;
};

class AuEngineProcessor final : public Processor {
public:
    PluginForm form() const override { return PluginForm::Au; }

    bool prepare(const RenderSetup& setup, std::string& error) override
    {
        // Tested before the cast below, which would turn a negative count into a huge unsigned
        // one.
        if (setup.channels < 1) {
            error = "the Audio Unit form needs at least one channel";
            return false;
        }
        sampleRate_ = setup.sampleRate;
        for (int i = 0; i < controlCount; ++i) controls_[i] = setup.controls[i];
        kernels_ = std::make_unique<KernelBank>(static_cast<uint32_t>(setup.channels));
        // The channels draw their seeds from one shared sequence, so this order decides which
        // seeds each channel gets.
        for (uint32_t c = 0; c < kernels_->channels(); ++c) kernels_->resetChannel(c, drawSeed);
        return true;
    }

    bool process(const float* const* in, float* const* out, uint32_t frames, std::string&) override
    {
        kernels_->process(auBlockSettings(controls_, sampleRate_), in, out, frames);
        return true;
    }

private:
    std::unique_ptr<KernelBank> kernels_;
    float controls_[controlCount] = {};
    double sampleRate_ = 44100.0;
};

}  // namespace

std::unique_ptr<Processor> makeEngineProcessor(PluginForm form)
{
    if (form == PluginForm::Vst) return std::make_unique<VstEngineProcessor>();
    return std::make_unique<AuEngineProcessor>();
}

}  // namespace fenmoor::render
