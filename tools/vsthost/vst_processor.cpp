/*
 * Loads a plug-in library and runs its effect as a stereo processor. The factory only opens the
 * library; configure() creates the effect on its first call and keeps it, so a later setup
 * suspends the same instance, sends rate, block size and controls again and resumes it. runBlock()
 * uses that instance without a check, so a configure() that returned true must come first.
 */
#include "vst_processor.h"

#include "stereo_processor.h"
#include "vst_library.h"
#include "vst_plugin.h"

namespace fenmoor::vsthost {

namespace {

class VstPluginProcessor final : public host::StereoPluginProcessor {
public:
    explicit VstPluginProcessor(std::unique_ptr<host::DynamicLibrary> library)
        : StereoPluginProcessor("VST"), library_(std::move(library))
    {
    }
    ~VstPluginProcessor() override { plugin_.reset(); }  // the effect goes before its library

private:
    bool configure(const fenmoor::render::RenderSetup& setup, std::string& error) override
    {
        // A failed creation or a wrong channel count leaves plugin_ null, so the next configure()
        // starts again from here and repeats the channel check.
        if (!plugin_) {
            HostConfig config;
            config.sampleRate = static_cast<float>(setup.sampleRate);
            config.blockSize = static_cast<VstInt32>(setup.maxBlockFrames);
            plugin_ = VstPlugin::create(*library_, config, error);
            if (!plugin_) return false;
            AEffect* e = plugin_->effect();
            if (e->numInputs != stereo || e->numOutputs != stereo) {
                error = library_->path() + " has " + std::to_string(e->numInputs) + " inputs and " +
                        std::to_string(e->numOutputs) + " outputs, not 2 and 2";
                plugin_.reset();
                return false;
            }
            plugin_->open();
        } else {
            plugin_->suspend();
        }
        plugin_->setSampleRate(static_cast<float>(setup.sampleRate));
        plugin_->setBlockSize(static_cast<VstInt32>(setup.maxBlockFrames));
        // Control i goes to parameter i, so the plug-in must number its parameters in the order of
        // setup.controls.
        for (int i = 0; i < controlCount; ++i) plugin_->setParameter(i, setup.controls[i]);
        plugin_->resume();
        return true;
    }

    bool runBlock(const float* const* in, float* const* out, uint32_t frames, std::string&) override
    {
        // The interface takes non-const channel arrays; the effect only reads the inputs.
        float* inputs[stereo] = {const_cast<float*>(in[0]), const_cast<float*>(in[1])};
        float* outputs[stereo] = {out[0], out[1]};
        plugin_->processFloat(inputs, outputs, static_cast<VstInt32>(frames));
        return true;
    }

    // Declared before plugin_, because members are destroyed in reverse order and the effect's
    // code lives in this library.
    std::unique_ptr<host::DynamicLibrary> library_;
    std::unique_ptr<VstPlugin> plugin_;
};

}  // namespace

std::unique_ptr<fenmoor::render::Processor> makeVstPluginProcessor(const std::string& path,
                                                                   std::string& error)
{
    // Success here means only that the library opened; the channel count is not known until
    // configure() has an effect.
    std::unique_ptr<host::DynamicLibrary> library = openVstLibrary(path, error);
    if (!library) return nullptr;
    return std::make_unique<VstPluginProcessor>(std::move(library));
}

}  // namespace fenmoor::vsthost
