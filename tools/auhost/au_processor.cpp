/*
 * Runs an Audio Unit library as a block processor. The maker function loads the library, opens an
 * instance and gives both to the processor, which drives the instance through a Session. A
 * successful prepare() has to come before process(): it sets formats and parameters, then
 * initialises the unit and restarts the time. Failing statuses come back as false with a message.
 */
#include "au_processor.h"

#include "au_host.h"
#include "au_session.h"

namespace fenmoor::auhost {

namespace {

class AuPluginProcessor : public render::Processor {
public:
    // session_ binds to the object behind the member unit_, as the parameter unit is already empty
    // by then; unit_ has to stay declared before session_.
    AuPluginProcessor(std::unique_ptr<host::DynamicLibrary> library,
                      std::unique_ptr<AuInstance> unit)
        : library_(std::move(library)), unit_(std::move(unit)), session_(*unit_)
    {
    }
    ~AuPluginProcessor() override { unit_.reset(); }  // close before the library unloads

    render::PluginForm form() const override { return render::PluginForm::Au; }

    bool prepare(const render::RenderSetup& setup, std::string& error) override
    {
        if (setup.channels < 1) {
            error = "the Audio Unit needs at least one channel";
            return false;
        }
        // Formats are set on an uninitialised unit. The status is ignored, since on the first
        // prepare() there is nothing to uninitialise.
        unit_->uninitialize();
        StreamSetup stream;
        stream.channels = static_cast<UInt32>(setup.channels);
        stream.sampleRate = setup.sampleRate;
        stream.maxFrames = setup.maxBlockFrames;
        if (!check(session_.configure(stream), "setting the stream format", error)) return false;
        if (!check(session_.setParameters(setup.controls), "setting the parameters", error))
            return false;
        if (!check(unit_->initialize(), "initialising", error)) return false;
        session_.restartTime();
        // Stays 0 until a first prepare() succeeds, so process() refuses a block of even one frame
        // before that.
        maxFrames_ = setup.maxBlockFrames;
        return true;
    }

    bool process(const float* const* in, float* const* out, uint32_t frames,
                 std::string& error) override
    {
        if (frames > maxFrames_) {
            error = "block of " + std::to_string(frames) + " frames exceeds the prepared maximum";
            return false;
        }
        return check(session_.render(in, out, frames), "rendering", error);
    }

private:
    static bool check(OSStatus status, const char* what, std::string& error)
    {
        if (status == noErr) return true;
        error =
            std::string("Audio Unit failed ") + what + " (status " + std::to_string(status) + ")";
        return false;
    }

    std::unique_ptr<host::DynamicLibrary> library_;
    std::unique_ptr<AuInstance> unit_;
    Session session_;
    uint32_t maxFrames_ = 0;
};

}  // namespace

std::unique_ptr<render::Processor> makeAuPluginProcessor(const std::string& path,
                                                         std::string& error)
{
    auto library = openAuLibrary(path, error);
    if (!library) return nullptr;
    // openAuLibrary() has made sure of one entry, so without a factory the Component Manager entry
    // is there.
    const EntryKind kind = factoryEntry(*library) ? EntryKind::Factory : EntryKind::Component;
    std::unique_ptr<AuInstance> unit = AuInstance::open(*library, kind, error);
    if (!unit) return nullptr;
    return std::make_unique<AuPluginProcessor>(std::move(library), std::move(unit));
}

}  // namespace fenmoor::auhost
