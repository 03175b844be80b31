#include "vst3_processor.h"

#include <cstring>
#include <vector>

#include "vst3_plugin.h"

namespace fenmoor::vst3host {

namespace {

constexpr int stereo = 2;
constexpr int controlCount = 6;

class Vst3PluginProcessor final : public fenmoor::render::Processor {
public:
    explicit Vst3PluginProcessor(std::unique_ptr<Vst3Module> module) : module_(std::move(module)) {}
    ~Vst3PluginProcessor() override { plugin_.reset(); }  // the instance goes before its module

    fenmoor::render::PluginForm form() const override { return fenmoor::render::PluginForm::Vst; }

    bool prepare(const fenmoor::render::RenderSetup& setup, std::string& error) override
    {
        if (setup.channels != stereo) {
            error = "a VST 3 plug-in renders 2 channels, not " + std::to_string(setup.channels);
            return false;
        }
        if (!plugin_) {
            plugin_ = Vst3Plugin::create(*module_, error);
            if (!plugin_) return false;
        }
        if (!plugin_->start(setup.sampleRate, static_cast<int32_t>(setup.maxBlockFrames),
                            vst3::kSample32, error))
            return false;
        std::vector<unsigned char> state(4 * controlCount);
        for (int i = 0; i < controlCount; ++i) {
            uint32_t bits;
            std::memcpy(&bits, &setup.controls[i], sizeof bits);
            for (int b = 0; b < 4; ++b)
                state[4 * i + b] = static_cast<unsigned char>(bits >> (8 * b));
        }
        if (plugin_->loadState(state) != vst3::kResultOk) {
            error = module_->bundle() + " refused the control values as its state";
            return false;
        }
        maxFrames_ = setup.maxBlockFrames;
        return true;
    }

    bool process(const float* const* in, float* const* out, uint32_t frames,
                 std::string& error) override
    {
        if (!plugin_) {
            error = "the plug-in was not prepared";
            return false;
        }
        if (frames > maxFrames_) {
            error = "a block of " + std::to_string(frames) + " frames is larger than the " +
                    std::to_string(maxFrames_) + " prepared";
            return false;
        }
        float* inputs[stereo] = {const_cast<float*>(in[0]), const_cast<float*>(in[1])};
        float* outputs[stereo] = {out[0], out[1]};
        if (plugin_->process32(inputs, outputs, static_cast<int32_t>(frames)) != vst3::kResultOk) {
            error = module_->bundle() + " refused a block of " + std::to_string(frames) + " frames";
            return false;
        }
        return true;
    }

private:
    std::unique_ptr<Vst3Module> module_;
    std::unique_ptr<Vst3Plugin> plugin_;
    uint32_t maxFrames_ = 0;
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
