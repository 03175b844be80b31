/*
 * Drives a loaded CLAP plug-in through the two steps the shared stereo processor leaves open,
 * configure() and runBlock(). The factory opens the library and hands its ownership to the
 * processor, while the instance is made inside the first configure() and kept for later ones. Each
 * configure() activates, loads the control values and starts processing, in that order; a failure
 * at any of these steps leaves the base class unprepared, so no block reaches the instance.
 */
#include "clap_processor.h"

#include "clap_instance.h"
#include "controls.h"
#include "stereo_processor.h"

namespace fenmoor::claphost {

namespace {

class ClapPluginProcessor final : public host::StereoPluginProcessor {
public:
    explicit ClapPluginProcessor(std::unique_ptr<ClapLibrary> library)
        : StereoPluginProcessor("CLAP"), library_(std::move(library))
    {
    }
    ~ClapPluginProcessor() override { instance_.reset(); }  // the instance goes before its library

private:
    bool configure(const fenmoor::render::RenderSetup& setup, std::string& error) override
    {
        if (!instance_) {
            instance_ = ClapInstance::create(*library_, error);
            if (!instance_) return false;
            const std::vector<PortInfo> in = instance_->ports(true), out = instance_->ports(false);
            if (in.empty() || out.empty() || in[0].channels != stereo ||
                out[0].channels != stereo) {
                error = library_->path() + " has no stereo main input and output";
                // Dropping the instance sends the next configure() through creation and the port
                // check again; if it were kept, that call would take the else branch and skip the
                // check.
                instance_.reset();
                return false;
            }
        } else {
            // CLAP allows activation only from the deactivated state, and processing has to stop
            // before deactivation.
            instance_->stopProcessing();
            instance_->deactivate();
        }
        if (!instance_->activate(setup.sampleRate, 1, setup.maxBlockFrames)) {
            error = library_->path() + " refused to activate at " +
                    std::to_string(setup.sampleRate) + " Hz";
            return false;
        }
        // Loaded on every configure(), so new control values take effect without a new instance.
        if (!instance_->loadState(stateOf(setup.controls))) {
            error = library_->path() + " refused the control values";
            return false;
        }
        if (!instance_->startProcessing()) {
            error = library_->path() + " refused to start processing";
            return false;
        }
        return true;
    }

    bool runBlock(const float* const* in, float* const* out, uint32_t frames,
                  std::string& error) override
    {
        // Only the error status fails the block. Nothing adds to noEvents_, so the processor
        // itself sends no parameter changes between blocks.
        if (instance_->process(in, out, frames, noEvents_) == CLAP_PROCESS_ERROR) {
            error = library_->path() + " failed to process a block";
            return false;
        }
        return true;
    }

    std::unique_ptr<ClapLibrary> library_;
    std::unique_ptr<ClapInstance> instance_;
    EventList noEvents_;
};

}  // namespace

std::vector<unsigned char> stateOf(const float values[controlCount])
{
    return host::controlState(values);
}

std::unique_ptr<fenmoor::render::Processor> makeClapPluginProcessor(const std::string& path,
                                                                    std::string& error)
{
    std::unique_ptr<ClapLibrary> library = ClapLibrary::open(path, error);
    if (!library) return nullptr;
    return std::make_unique<ClapPluginProcessor>(std::move(library));
}

}  // namespace fenmoor::claphost
