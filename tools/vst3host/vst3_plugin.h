// One instance of a module's audio class, set up as a host sets it up: created through the
// factory, initialised with the host context, its controller found (the component itself or
// the separate class it names), the handler set, the processor's state handed to the
// controller; then processing set up and activated on request.
//
// [main-thread] everything except process32/process64, which a test may call from any one
// thread at a time; the handler's thread rules count that thread as the audio thread during
// the call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host_objects.h"
#include "vst3_module.h"

namespace fenmoor::vst3host {

class Vst3Plugin {
public:
    // The class at `classIndex` (its category must be "Audio Module Class").
    static std::unique_ptr<Vst3Plugin> create(const Vst3Module& module, std::string& error,
                                              int classIndex = 0);
    ~Vst3Plugin();
    Vst3Plugin(const Vst3Plugin&) = delete;
    Vst3Plugin& operator=(const Vst3Plugin&) = delete;

    vst3::IComponent* component() const { return component_; }
    vst3::IAudioProcessor* processor() const { return processor_; }
    vst3::IEditController* controller() const { return controller_; }
    ComponentHandler& handler() { return handler_; }

    // setupProcessing, then setActive and setProcessing (true); false with a reason.
    bool start(double sampleRate, int32_t maxBlock, int32_t sampleSize, std::string& error);
    // setProcessing and setActive (false), if started.
    void stop();

    // One call of process with stereo in and out; changes may be null. Returns the result.
    vst3::tresult process32(float* const* in, float* const* out, int32_t frames,
                            vst3::IParameterChanges* changes = nullptr);
    vst3::tresult process64(double* const* in, double* const* out, int32_t frames,
                            vst3::IParameterChanges* changes = nullptr);

    // Component state out and in (the controller gets the same bytes, as hosts do).
    bool saveState(std::vector<unsigned char>& bytes);
    vst3::tresult loadState(const std::vector<unsigned char>& bytes);

    // The controller's text for a normalised value of a parameter ("" on failure).
    std::string valueText(vst3::ParamID id, double normalised);

private:
    Vst3Plugin() = default;
    template <typename Sample>
    vst3::tresult run(Sample* const* in, Sample* const* out, int32_t frames,
                      vst3::IParameterChanges* changes, int32_t sampleSize);

    HostApplication host_;
    ComponentHandler handler_;
    vst3::IComponent* component_ = nullptr;
    vst3::IAudioProcessor* processor_ = nullptr;
    vst3::IEditController* controller_ = nullptr;
    bool separateController_ = false;
    bool started_ = false;
};

std::string utf8(const vst3::char16* text, std::size_t units);

}  // namespace fenmoor::vst3host
