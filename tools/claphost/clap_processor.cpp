#include "clap_processor.h"

#include <cstdint>
#include <cstring>

#include "clap_instance.h"
#include "controls.h"

namespace fenmoor::claphost {

namespace {

constexpr int stereo = 2;

class ClapPluginProcessor final : public fenmoor::render::Processor {
public:
    explicit ClapPluginProcessor(std::unique_ptr<ClapLibrary> library)
        : library_(std::move(library))
    {
    }
    ~ClapPluginProcessor() override { instance_.reset(); }  // the instance goes before its library

    fenmoor::render::PluginForm form() const override { return fenmoor::render::PluginForm::Vst; }

    bool prepare(const fenmoor::render::RenderSetup& setup, std::string& error) override
    {
        if (setup.channels != stereo) {
            error = "a CLAP plug-in renders 2 channels, not " + std::to_string(setup.channels);
            return false;
        }
        if (!instance_) {
            instance_ = ClapInstance::create(*library_, error);
            if (!instance_) return false;
            const std::vector<PortInfo> in = instance_->ports(true), out = instance_->ports(false);
            if (in.empty() || out.empty() || in[0].channels != stereo ||
                out[0].channels != stereo) {
                error = library_->path() + " has no stereo main input and output";
                instance_.reset();
                return false;
            }
        } else {
            instance_->stopProcessing();
            instance_->deactivate();
        }
        if (!instance_->activate(setup.sampleRate, 1, setup.maxBlockFrames)) {
            error = library_->path() + " refused to activate at " +
                    std::to_string(setup.sampleRate) + " Hz";
            return false;
        }
        if (!instance_->loadState(stateOf(setup.controls))) {
            error = library_->path() + " refused the control values";
            return false;
        }
        if (!instance_->startProcessing()) {
            error = library_->path() + " refused to start processing";
            return false;
        }
        maxFrames_ = setup.maxBlockFrames;
        return true;
    }

    bool process(const float* const* in, float* const* out, uint32_t frames,
                 std::string& error) override
    {
        if (!instance_) {
            error = "the plug-in was not prepared";
            return false;
        }
        if (frames > maxFrames_) {
            error = "a block of " + std::to_string(frames) + " frames is larger than the " +
                    std::to_string(maxFrames_) + " prepared";
            return false;
        }
        if (instance_->process(in, out, frames, noEvents_) == CLAP_PROCESS_ERROR) {
            error = library_->path() + " failed to process a block";
            return false;
        }
        return true;
    }

private:
    std::unique_ptr<ClapLibrary> library_;
    std::unique_ptr<ClapInstance> instance_;
    EventList noEvents_;
    uint32_t maxFrames_ = 0;
};

}  // namespace

std::vector<unsigned char> stateOf(const float values[controlCount])
{
    std::vector<unsigned char> bytes(4 * controlCount);
    for (int i = 0; i < controlCount; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &values[i], sizeof bits);
        for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<unsigned char>(bits >> (8 * b));
    }
    return bytes;
}

std::unique_ptr<fenmoor::render::Processor> makeClapPluginProcessor(const std::string& path,
                                                                    std::string& error)
{
    std::unique_ptr<ClapLibrary> library = ClapLibrary::open(path, error);
    if (!library) return nullptr;
    return std::make_unique<ClapPluginProcessor>(std::move(library));
}

}  // namespace fenmoor::claphost
