/*
 * Creates one plug-in instance from a loaded module and drives it through the VST 3 life cycle,
 * offline and in stereo. create yields an instance with its component, controller and processor
 * interfaces; start then has to succeed before process32 or process64 is called, and stop or the
 * destructor undoes it. Both process calls share run, which wraps the caller's channel pointers in
 * the structures the interface expects. State travels as bytes through a MemoryStream and is given
 * to the controller as well as the component, so that the two agree on the parameters.
 */
#include "vst3_plugin.h"

#include <cstring>

#include "vst3_support.h"

namespace fenmoor::vst3host {

// Keeps ASCII and writes '?' for every other UTF-16 unit, so a character stored as a surrogate
// pair gives two. Reading stops at a zero or after `units`, whichever comes first, and a null text
// gives an empty string.
std::string utf8(const vst3::char16* text, std::size_t units)
{
    std::string out;
    for (std::size_t i = 0; text && i < units && text[i]; ++i)
        out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return out;
}

// Builds the instance step by step and returns null with a reason in `error` at the first step
// that fails. Once the component is initialised, an early return leaves the clean-up to the
// destructor, which copes with interfaces that are still null.
std::unique_ptr<Vst3Plugin> Vst3Plugin::create(const Vst3Module& module, std::string& error,
                                               int classIndex)
{
    vst3::IPluginFactory* factory = module.factory();
    vst3::PClassInfo info{};
    if (!factory || factory->getClassInfo(classIndex, &info) != vst3::kResultOk) {
        error = module.bundle() + ": no class " + std::to_string(classIndex);
        return nullptr;
    }
    // The comparison is bounded by the size of the field, so it cannot run past a category that
    // fills it without a terminator.
    if (std::strncmp(info.category, "Audio Module Class", sizeof info.category) != 0) {
        error = module.bundle() + ": class " + std::to_string(classIndex) + " is no audio module";
        return nullptr;
    }
    std::unique_ptr<Vst3Plugin> plugin(new Vst3Plugin());
    void* obj = nullptr;
    if (factory->createInstance(reinterpret_cast<const char*>(info.cid), vst3::iidIComponent.data(),
                                &obj) != vst3::kResultOk ||
        !obj) {
        error = module.bundle() + ": the factory made no component";
        return nullptr;
    }
    plugin->component_ = static_cast<vst3::IComponent*>(obj);
    // A component that refused initialize is released and cleared here; otherwise the destructor
    // would call terminate on it.
    if (plugin->component_->initialize(&plugin->host_) != vst3::kResultOk) {
        error = module.bundle() + ": the component refused initialize";
        plugin->component_->release();
        plugin->component_ = nullptr;
        return nullptr;
    }
    obj = nullptr;
    // The component may implement the controller itself; if not, it names the controller's class
    // and the factory makes a separate object.
    if (plugin->component_->queryInterface(vst3::iidIEditController.data(), &obj) ==
            vst3::kResultOk &&
        obj) {
        plugin->controller_ = static_cast<vst3::IEditController*>(obj);
    } else {
        char cid[16];
        if (plugin->component_->getControllerClassId(cid) != vst3::kResultOk ||
            factory->createInstance(cid, vst3::iidIEditController.data(), &obj) !=
                vst3::kResultOk ||
            !obj) {
            error = module.bundle() + ": no edit controller";
            return nullptr;
        }
        plugin->controller_ = static_cast<vst3::IEditController*>(obj);
        plugin->separateController_ = true;
    }
    plugin->controller_->initialize(&plugin->host_);
    if (plugin->controller_->setComponentHandler(&plugin->handler_) != vst3::kResultOk) {
        error = module.bundle() + ": the controller refused the component handler";
        return nullptr;
    }
    obj = nullptr;
    if (plugin->component_->queryInterface(vst3::iidIAudioProcessor.data(), &obj) !=
            vst3::kResultOk ||
        !obj) {
        error = module.bundle() + ": the component is no audio processor";
        return nullptr;
    }
    plugin->processor_ = static_cast<vst3::IAudioProcessor*>(obj);
    // Hands the component's initial state to the controller. getState leaves the stream position
    // behind the last byte written, so without the rewind the controller would find nothing to
    // read. A component that gives no state does not make create fail.
    MemoryStream state;
    if (plugin->component_->getState(&state) == vst3::kResultOk) {
        state.rewind();
        plugin->controller_->setComponentState(&state);
    }
    return plugin;
}

// Also runs on an instance that create gave up halfway, hence the null checks. Processing stops
// first, and the controller lets go of the handler before that member is destroyed. processor_ is
// a second interface of the component, so it is released but not terminated on its own.
Vst3Plugin::~Vst3Plugin()
{
    stop();
    if (controller_) {
        controller_->setComponentHandler(nullptr);
        controller_->terminate();
        controller_->release();
    }
    if (processor_) processor_->release();
    if (component_) {
        component_->terminate();
        component_->release();
    }
}

// Can be called again with other settings, since it stops a running plug-in first. The order is
// the one VST 3 asks for: arrangements and setup while inactive, then the buses, activation and
// processing.
bool Vst3Plugin::start(double sampleRate, int32_t maxBlock, int32_t sampleSize, std::string& error)
{
    stop();
    vst3::ProcessSetup setup{vst3::kOffline, sampleSize, maxBlock, sampleRate};
    vst3::SpeakerArrangement in = vst3::kSpeakerArrStereo, out = vst3::kSpeakerArrStereo;
    if (processor_->setBusArrangements(&in, 1, &out, 1) != vst3::kResultTrue) {
        error = "the plug-in refused stereo in and out";
        return false;
    }
    if (processor_->setupProcessing(&setup) != vst3::kResultOk) {
        error = "the plug-in refused the processing setup";
        return false;
    }
    component_->activateBus(vst3::kAudio, vst3::kInput, 0, 1);
    component_->activateBus(vst3::kAudio, vst3::kOutput, 0, 1);
    if (component_->setActive(1) != vst3::kResultOk) {
        error = "the plug-in refused to activate";
        return false;
    }
    // Plug-ins may leave setProcessing unimplemented, so that answer counts as success. On a real
    // refusal the activation is undone here, because started_ is still false and stop would do
    // nothing.
    const vst3::tresult processing = processor_->setProcessing(1);
    if (processing != vst3::kResultOk && processing != vst3::kNotImplemented) {
        component_->setActive(0);
        error = "the plug-in refused to start processing";
        return false;
    }
    started_ = true;
    return true;
}

// Undoes start in reverse order. The flag makes a second call, or one without a start, harmless
// even while processor_ is null.
void Vst3Plugin::stop()
{
    if (!started_) return;
    processor_->setProcessing(0);
    component_->setActive(0);
    started_ = false;
}

// Makes one process call with one stereo bus each way. sampleSize has to agree with Sample, which
// the two public callers see to. The bus structures and pointer arrays live on this stack frame,
// so they hold only for the duration of the call.
template <typename Sample>
vst3::tresult Vst3Plugin::run(Sample* const* in, Sample* const* out, int32_t frames,
                              vst3::IParameterChanges* changes, int32_t sampleSize)
{
    Sample* inputs[2] = {in ? in[0] : nullptr, in ? in[1] : nullptr};
    Sample* outputs[2] = {out ? out[0] : nullptr, out ? out[1] : nullptr};
    vst3::AudioBusBuffers inBus{};
    vst3::AudioBusBuffers outBus{};
    inBus.numChannels = 2;
    outBus.numChannels = 2;
    // Chosen at compile time, since the pointer type fits only one of the two fields.
    if constexpr (sizeof(Sample) == 4) {
        inBus.channelBuffers32 = inputs;
        outBus.channelBuffers32 = outputs;
    } else {
        inBus.channelBuffers64 = inputs;
        outBus.channelBuffers64 = outputs;
    }
    vst3::ProcessData data{};
    data.processMode = vst3::kOffline;
    data.symbolicSampleSize = sampleSize;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = changes;
    // Marks the audio call until process has returned. It needs a name: an unnamed temporary would
    // end at the semicolon, before the call.
    host::ThreadRules::AudioCall audio(handler_.threads);
    return processor_->process(&data);
}

vst3::tresult Vst3Plugin::process32(float* const* in, float* const* out, int32_t frames,
                                    vst3::IParameterChanges* changes)
{
    return run(in, out, frames, changes, vst3::kSample32);
}

vst3::tresult Vst3Plugin::process64(double* const* in, double* const* out, int32_t frames,
                                    vst3::IParameterChanges* changes)
{
    return run(in, out, frames, changes, vst3::kSample64);
}

// Leaves `bytes` as it was when the component gives no state.
bool Vst3Plugin::saveState(std::vector<unsigned char>& bytes)
{
    MemoryStream stream;
    if (component_->getState(&stream) != vst3::kResultOk) return false;
    bytes = stream.bytes();
    return true;
}

// The controller gets the state only after the component has accepted it, and from the start
// again, as setState has moved the read position.
vst3::tresult Vst3Plugin::loadState(const std::vector<unsigned char>& bytes)
{
    MemoryStream stream(bytes);
    const vst3::tresult result = component_->setState(&stream);
    if (result == vst3::kResultOk) {
        stream.rewind();
        controller_->setComponentState(&stream);
    }
    return result;
}

// Gives an empty text when the controller cannot format the value, so callers can print the result
// without a check.
std::string Vst3Plugin::valueText(vst3::ParamID id, double normalised)
{
    vst3::String128 text{};
    if (controller_->getParamStringByValue(id, normalised, text) != vst3::kResultOk) return "";
    return utf8(text, vst3::stringUnits);
}

}  // namespace fenmoor::vst3host
