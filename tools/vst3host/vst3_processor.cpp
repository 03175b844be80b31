/*
 * Adapts a VST 3 module to the render tool's processor interface. The factory opens the module and
 * the adapter owns it; configure creates the plug-in instance once, starts it and loads the
 * controls as its state, after which runBlock passes stereo blocks through it. Failures come back
 * as false, or null from the factory, with a reason in error.
 */
#include "vst3_processor.h"

#include "stereo_processor.h"
#include "vst3_plugin.h"

namespace fenmoor::vst3host {

namespace {

class Vst3PluginProcessor final : public host::StereoPluginProcessor {
public:
    explicit Vst3PluginProcessor(std::unique_ptr<Vst3Module> module)
        : StereoPluginProcessor("VST 3"), module_(std::move(module))
    {
    }
    ~Vst3PluginProcessor() override { plugin_.reset(); }  // the instance goes before its module

private:
    bool configure(const fenmoor::render::RenderSetup& setup, std::string& error) override
    {
        // Created on the first call only; a later configure keeps the instance, then starts it and
        // loads the state again.
        if (!plugin_) {
            plugin_ = Vst3Plugin::create(*module_, error);
            if (!plugin_) return false;
        }
        if (!plugin_->start(setup.sampleRate, static_cast<int32_t>(setup.maxBlockFrames),
                            vst3::kSample32, error))
            return false;
        if (plugin_->loadState(host::controlState(setup.controls)) != vst3::kResultOk) {
            error = module_->bundle() + " refused the control values as its state";
            return false;
        }
        return true;
    }

    bool runBlock(const float* const* in, float* const* out, uint32_t frames,
                  std::string& error) override
    {
        // process32 takes non-const sample pointers, so the input's const is cast away; only the
        // pointers are copied, not the samples.
        float* inputs[stereo] = {const_cast<float*>(in[0]), const_cast<float*>(in[1])};
        float* outputs[stereo] = {out[0], out[1]};
        if (plugin_->process32(inputs, outputs, static_cast<int32_t>(frames)) != vst3::kResultOk) {
            error = module_->bundle() + " refused a block of " + std::to_string(frames) + " frames";
            return false;
        }
        return true;
    }

    std::unique_ptr<Vst3Module> module_;
    std::unique_ptr<Vst3Plugin> plugin_;
};

}  // namespace

std::unique_ptr<fenmoor::render::Processor> makeVst3PluginProcessor(const std::string& bundle,
                                                                    std::string& error)
{
    std::unique_ptr<Vst3Module> module = Vst3Module::open(bundle, error);
    if (!module) return nullptr;
    return std::make_unique<Vst3PluginProcessor>(std::move(module));
}

}  // namespace fenmoor::vst3host
