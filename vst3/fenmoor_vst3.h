// The VST 3 plug-in: one object that is the component, the audio processor and the edit
// controller at once, on the shared stereo effect.
//
// One object rather than two: the controller shows Predlay in milliseconds at the processor's
// sample rate and needs nothing else from it, so no messages pass between two halves and no
// host has to connect them. The factory lists one class; getControllerClassId says there is
// no separate controller, and hosts then ask this object for the controller interface.
//
// Values live twice, as the format has it: the processor's in the effect (set by parameter
// changes inside process and by setState), the controller's here (set by setComponentState and
// setParamNormalized). The component state is the effect's 24 bytes, exactly the VST 2.4 chunk.
//
// Bypass passes the input unchanged; the reverb keeps running on the input behind it, so when
// bypass ends the tail is the one it would have been, and while bypassed nothing of the
// reverb is heard.
//
// Threads:
//   [main-thread]  everything but process and setProcessing; setState and getState may overlap
//                  process, so what they share with it is relaxed atomics only
//   [audio-thread] process, setProcessing (no allocation, no locks, no platform calls)
#pragma once

#include <atomic>
#include <memory>

#include "parameters.h"
#include "stereo_effect.h"
#include "vst3_audio.h"

namespace fenmoor::vst3plug {

// The component and the controller each have a setState and a getState of the same signature
// in their own table slots; these two layers give each slot its own meaning.
class ComponentSlots : public vst3::IComponent {
public:
    vst3::tresult VST3_API setState(vst3::IBStream* state) override
    {
        return componentSetState(state);
    }
    vst3::tresult VST3_API getState(vst3::IBStream* state) override
    {
        return componentGetState(state);
    }

protected:
    virtual vst3::tresult componentSetState(vst3::IBStream* state) = 0;
    virtual vst3::tresult componentGetState(vst3::IBStream* state) = 0;
};

// The controller keeps nothing of its own: its values come from the component state.
class ControllerSlots : public vst3::IEditController {
public:
    vst3::tresult VST3_API setState(vst3::IBStream*) override { return vst3::kResultOk; }
    vst3::tresult VST3_API getState(vst3::IBStream*) override { return vst3::kResultOk; }
};

class FenmoorVst3 final : public ComponentSlots,
                          public vst3::IAudioProcessor,
                          public vst3::IProcessContextRequirements,
                          public ControllerSlots {
public:
    static const vst3::Uid classId;
    static constexpr double bypassFadeSeconds = 0.005;

    FenmoorVst3();
    FenmoorVst3(const FenmoorVst3&) = delete;
    FenmoorVst3& operator=(const FenmoorVst3&) = delete;

    // FUnknown
    vst3::tresult VST3_API queryInterface(const char* iid, void** obj) override;
    vst3::uint32 VST3_API addRef() override;
    vst3::uint32 VST3_API release() override;

    // IPluginBase (reached through both the component and the controller)
    vst3::tresult VST3_API initialize(vst3::FUnknown* context) override;
    vst3::tresult VST3_API terminate() override;

    // IComponent
    vst3::tresult VST3_API getControllerClassId(char* classId) override;
    vst3::tresult VST3_API setIoMode(vst3::int32 mode) override;
    vst3::int32 VST3_API getBusCount(vst3::int32 type, vst3::int32 dir) override;
    vst3::tresult VST3_API getBusInfo(vst3::int32 type, vst3::int32 dir, vst3::int32 index,
                                      vst3::BusInfo* bus) override;
    vst3::tresult VST3_API getRoutingInfo(vst3::RoutingInfo* inInfo,
                                          vst3::RoutingInfo* outInfo) override;
    vst3::tresult VST3_API activateBus(vst3::int32 type, vst3::int32 dir, vst3::int32 index,
                                       vst3::TBool state) override;
    vst3::tresult VST3_API setActive(vst3::TBool state) override;
    // IComponent::setState / getState: the effect's 24 bytes at the stream's position; setState
    // also takes a VST 2 preset-file stream of this plug-in. A truncated or foreign state, or
    // one holding a non-finite value, is refused (kResultFalse) and changes nothing.
    vst3::tresult componentSetState(vst3::IBStream* state) override;
    vst3::tresult componentGetState(vst3::IBStream* state) override;

    // IAudioProcessor
    vst3::tresult VST3_API setBusArrangements(vst3::SpeakerArrangement* inputs, vst3::int32 numIns,
                                              vst3::SpeakerArrangement* outputs,
                                              vst3::int32 numOuts) override;
    vst3::tresult VST3_API getBusArrangement(vst3::int32 dir, vst3::int32 index,
                                             vst3::SpeakerArrangement* arr) override;
    vst3::tresult VST3_API canProcessSampleSize(vst3::int32 symbolicSampleSize) override;
    // One engine cycle at the rate of setupProcessing (the output is that late).
    vst3::uint32 VST3_API getLatencySamples() override
    {
        return effect_ ? effect_->latencyFrames() : 1;
    }
    vst3::tresult VST3_API setupProcessing(vst3::ProcessSetup* setup) override;
    vst3::tresult VST3_API setProcessing(vst3::TBool state) override;
    vst3::tresult VST3_API process(vst3::ProcessData* data) override;
    vst3::uint32 VST3_API getTailSamples() override;

    // IProcessContextRequirements: the reverb needs no transport information.
    vst3::uint32 VST3_API getProcessContextRequirements() override { return 0; }

    // IEditController
    vst3::tresult VST3_API setComponentState(vst3::IBStream* state) override;
    vst3::int32 VST3_API getParameterCount() override { return parameterCount; }
    vst3::tresult VST3_API getParameterInfo(vst3::int32 paramIndex,
                                            vst3::ParameterInfo* info) override;
    vst3::tresult VST3_API getParamStringByValue(vst3::ParamID id, vst3::ParamValue valueNormalized,
                                                 vst3::char16* string) override;
    vst3::tresult VST3_API getParamValueByString(vst3::ParamID id, vst3::char16* string,
                                                 vst3::ParamValue* valueNormalized) override;
    vst3::ParamValue VST3_API normalizedParamToPlain(vst3::ParamID id,
                                                     vst3::ParamValue valueNormalized) override;
    vst3::ParamValue VST3_API plainParamToNormalized(vst3::ParamID id,
                                                     vst3::ParamValue plainValue) override;
    vst3::ParamValue VST3_API getParamNormalized(vst3::ParamID id) override;
    vst3::tresult VST3_API setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override;
    vst3::tresult VST3_API setComponentHandler(vst3::IComponentHandler* handler) override;
    vst3::IPlugView* VST3_API createView(const char*) override { return nullptr; }

private:
    ~FenmoorVst3();

    template <typename Sample>
    void renderSpan(Sample* const* in, Sample* const* out, int32_t from, int32_t frames);
    void applyChange(vst3::ParamID id, double value);
    // Reads a whole component state (ours or a VST 2 preset-file stream) into `values`.
    bool readComponentState(vst3::IBStream* stream, float values[controlCount]) const;

    std::atomic<vst3::uint32> refs_{1};
    std::unique_ptr<StereoEffect> effect_;  // made by the first initialize
    vst3::FUnknown* host_ = nullptr;
    vst3::IComponentHandler* handler_ = nullptr;
    bool initialized_ = false;
    bool active_ = false;
    bool processing_ = false;
    std::atomic<bool> heardSinceClear_{false};  // processed since the reverb was last cleared
    vst3::int32 sampleSize_ = vst3::kSample32;
    std::atomic<bool> bypass_{false};
    // [audio-thread] The input's share of the output, moving toward 1 while bypassed and
    // toward 0 otherwise, by 1 / fadeFrames_ per frame.
    float dryShare_ = 0.0f;
    int32_t fadeFrames_ = 1;
    // [audio-thread] Whether a frame has been rendered since the last activation.
    bool heard_ = false;
    // The controller's values, as the host last set or read them.
    double controllerValues_[parameterCount] = {};
};

}  // namespace fenmoor::vst3plug
