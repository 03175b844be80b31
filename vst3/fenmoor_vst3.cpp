// Identity, reference counts, life cycle, buses, state and the controller's side.
#include "fenmoor_vst3.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "product_identity.h"
#include "vst3_support.h"

namespace fenmoor::vst3plug {

namespace {

// A bound on what a VST 2 preset-file stream of six values can sensibly hold.
constexpr std::size_t maxPresetStream = 1 << 20;

// Index 0 is the only valid one because getBusCount reports one audio bus in each direction and no
// event buses.
bool isMainAudioBus(vst3::int32 type, vst3::int32 dir, vst3::int32 index)
{
    return type == vst3::kAudio && (dir == vst3::kInput || dir == vst3::kOutput) && index == 0;
}

// Assembles the value by shifts, so the result doesn't depend on the machine's byte order: 3F 00
// 00 00 gives 0x3F000000, which is 0.5.
float readBigEndian(const unsigned char* b)
{
    const uint32_t bits = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

}  // namespace

// The VST 2 effect's identifier and its name in lower case.
const vst3::Uid FenmoorVst3::classId =
    vst3::vst2ReplacementUid(false, static_cast<vst3::uint32>(vst2UniqueId), effectNameLowerCase);

// The controller's values are a separate copy from those inside effect_. They're filled here from
// the control table because the controller can be asked for them before initialize has built the
// effect.
FenmoorVst3::FenmoorVst3()
{
    for (int i = 0; i < controlCount; ++i)
        controllerValues_[i] = normalisedFromStored(i, controlSpecs[i].vstDefault);
}

// Covers a host that drops its last reference without calling terminate. After terminate both
// pointers are null and nothing is released twice.
FenmoorVst3::~FenmoorVst3()
{
    if (handler_) handler_->release();
    if (host_) host_->release();
}

// Each base of this object has its own address, so the cast must match the interface asked for.
// FUnknown is always answered through IComponent, because hosts compare that pointer to tell
// whether two interfaces belong to one object.
vst3::tresult FenmoorVst3::queryInterface(const char* iid, void** obj)
{
    if (!obj) return vst3::kInvalidArgument;
    *obj = nullptr;
    if (!iid) return vst3::kInvalidArgument;
    void* found = nullptr;
    if (vst3::iidFUnknown.matches(iid) || vst3::iidIPluginBase.matches(iid) ||
        vst3::iidIComponent.matches(iid))
        found = static_cast<vst3::IComponent*>(this);
    else if (vst3::iidIAudioProcessor.matches(iid))
        found = static_cast<vst3::IAudioProcessor*>(this);
    else if (vst3::iidIProcessContextRequirements.matches(iid))
        found = static_cast<vst3::IProcessContextRequirements*>(this);
    else if (vst3::iidIEditController.matches(iid))
        found = static_cast<vst3::IEditController*>(this);
    if (!found) return vst3::kNoInterface;
    addRef();
    *obj = found;
    return vst3::kResultOk;
}

// fetch_add returns the count before the change, hence the + 1.
vst3::uint32 FenmoorVst3::addRef() { return refs_.fetch_add(1) + 1; }

vst3::uint32 FenmoorVst3::release()
{
    // The count is kept in a local because no member may be read once the object has deleted
    // itself.
    const vst3::uint32 left = refs_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
}

// A repeated call returns before it touches context, so host_ is referenced once however many
// times the host calls. effect_ survives terminate: a later initialize keeps its control values
// and only marks it as heard, which makes the next setActive clear the old sound.
vst3::tresult FenmoorVst3::initialize(vst3::FUnknown* context)
{
    // The host calls this through the component and again through the controller.
    if (initialized_) return vst3::kResultOk;
    // The noise seeds come from the C library's generator in whatever state the host left it.
    if (!effect_)
        effect_ = std::make_unique<StereoEffect>();
    else
        heardSinceClear_.store(true, std::memory_order_relaxed);
    if (context) {
        context->addRef();
        host_ = context;
    }
    initialized_ = true;
    return vst3::kResultOk;
}

// Can be called twice, through the component and through the controller, since each pointer is
// cleared after its release. effect_ is left in place, so state can still be saved or loaded
// afterwards.
vst3::tresult FenmoorVst3::terminate()
{
    if (active_) setActive(0);
    if (handler_) handler_->release();
    handler_ = nullptr;
    if (host_) host_->release();
    host_ = nullptr;
    initialized_ = false;
    return vst3::kResultOk;
}

vst3::tresult FenmoorVst3::getControllerClassId(char*) { return vst3::kNotImplemented; }
vst3::tresult FenmoorVst3::setIoMode(vst3::int32) { return vst3::kNotImplemented; }

vst3::int32 FenmoorVst3::getBusCount(vst3::int32 type, vst3::int32 dir)
{
    return type == vst3::kAudio && (dir == vst3::kInput || dir == vst3::kOutput) ? 1 : 0;
}

vst3::tresult FenmoorVst3::getBusInfo(vst3::int32 type, vst3::int32 dir, vst3::int32 index,
                                      vst3::BusInfo* bus)
{
    if (!bus || !isMainAudioBus(type, dir, index)) return vst3::kInvalidArgument;
    std::memset(bus, 0, sizeof *bus);
    bus->mediaType = vst3::kAudio;
    bus->direction = dir;
    bus->channelCount = StereoEffect::channels;
    vst3::copyText(bus->name, vst3::stringUnits, dir == vst3::kInput ? "Input" : "Output");
    bus->busType = vst3::kMain;
    bus->flags = vst3::kDefaultActive;
    return vst3::kResultOk;
}

vst3::tresult FenmoorVst3::getRoutingInfo(vst3::RoutingInfo*, vst3::RoutingInfo*)
{
    return vst3::kNotImplemented;
}

vst3::tresult FenmoorVst3::activateBus(vst3::int32 type, vst3::int32 dir, vst3::int32 index,
                                       vst3::TBool)
{
    // Both buses always run; a host switching one off still hands over buffers for it or
    // none at all, which process refuses.
    return isMainAudioBus(type, dir, index) ? vst3::kResultOk : vst3::kInvalidArgument;
}

// Only a change from inactive to active prepares a run; repeating the current state leaves the
// fade and bypass values alone. The reset is skipped when nothing has been heard since the last
// one.
vst3::tresult FenmoorVst3::setActive(vst3::TBool state)
{
    if (state && !initialized_) return vst3::kNotInitialized;
    if (state && !active_ && heardSinceClear_.load(std::memory_order_relaxed)) {
        // A new run starts from silence, with fresh noise seeds.
        effect_->reset();
        heardSinceClear_.store(false, std::memory_order_relaxed);
    }
    if (state && !active_) {
        // A run starts in the bypass state the host left, without a fade.
        dryShare_ = bypass_.load(std::memory_order_relaxed) ? 1.0f : 0.0f;
        heard_ = false;
        // The fade length follows the effect's current rate, so setupProcessing has to come before
        // activation. A product that rounds to 0, such as 0.4, still gives one frame.
        const double fade = std::round(bypassFadeSeconds * effect_->sampleRate());
        fadeFrames_ = fade < 1.0 ? 1 : static_cast<int32_t>(fade);
    }
    active_ = state != 0;
    // Deactivating ends processing too, so the host must call setProcessing again in the next run.
    if (!active_) processing_ = false;
    return vst3::kResultOk;
}

// Reads either the plain state or a VST 2 preset file into values. The caller fills values
// beforehand, because a short preset overwrites only the leading controls. When the answer is
// false, values hasn't been changed. Numbers aren't checked for being finite here; both callers do
// that next.
bool FenmoorVst3::readComponentState(vst3::IBStream* stream, float values[controlCount]) const
{
    unsigned char head[StereoEffect::stateBytes];
    // The first bytes decide the format and are also the data of the plain form, so they're kept
    // and not read again.
    const std::size_t got = vst3::readAll(stream, head, sizeof head);
    if (got >= 4 && vst3::looksLikeVst2Preset(head, got)) {
        // The VST 2 form's saved state in its preset-file wrapper: read the rest too.
        std::vector<unsigned char> bytes(head, head + got);
        unsigned char more[4096];
        // A short read marks the end of the stream. The limit is tested before each block, so the
        // buffer can end up to one block beyond maxPresetStream.
        while (bytes.size() < maxPresetStream) {
            const std::size_t n = vst3::readAll(stream, more, sizeof more);
            bytes.insert(bytes.end(), more, more + n);
            if (n < sizeof more) break;
        }
        vst3::Vst2Preset preset;
        if (!vst3::parseVst2Preset(bytes.data(), bytes.size(), preset)) return false;
        // A well-formed preset of another effect is refused, as its numbers would mean different
        // controls.
        if (preset.pluginId != static_cast<vst3::uint32>(vst2UniqueId)) return false;
        // Whole four-byte values only, capped at controlCount: 20 bytes give 5 values, 23 bytes
        // also give 5, and 3 bytes give none and are refused.
        const std::size_t count = preset.size / 4 < controlCount ? preset.size / 4 : controlCount;
        if (count == 0) return false;
        // A chunk holds the effect's own state bytes, so it's decoded like the plain form; a
        // preset's parameter list is big-endian.
        for (std::size_t i = 0; i < count; ++i)
            values[i] = preset.isChunk ? readStateValue(preset.data + 4 * i)
                                       : readBigEndian(preset.data + 4 * i);
    } else {
        if (got < sizeof head) return false;
        for (int i = 0; i < controlCount; ++i) values[i] = readStateValue(head + 4 * i);
    }
    return true;
}

// Loads the state into the effect itself; the controller's copy is set separately by
// setComponentState.
vst3::tresult FenmoorVst3::componentSetState(vst3::IBStream* state)
{
    if (!state) return vst3::kInvalidArgument;
    if (!effect_) return vst3::kNotInitialized;
    float values[controlCount];
    // Starting from the present values lets controls that a short preset leaves out stay as they
    // are.
    for (int i = 0; i < controlCount; ++i) values[i] = effect_->value(i);
    unsigned char bytes[StereoEffect::stateBytes];
    if (!readComponentState(state, values)) return vst3::kResultFalse;
    // Both formats are brought to the plain layout, so the effect has a single form to check and
    // load.
    writeState(values, bytes);
    // A non-finite value refuses the whole state: the host's project never holds one of ours.
    return effect_->loadFiniteState(bytes, sizeof bytes) ? vst3::kResultOk : vst3::kResultFalse;
}

// Writes the plain form, without the preset wrapper, whichever format was loaded before.
vst3::tresult FenmoorVst3::componentGetState(vst3::IBStream* state)
{
    if (!state) return vst3::kInvalidArgument;
    if (!effect_) return vst3::kNotInitialized;
    unsigned char bytes[StereoEffect::stateBytes];
    effect_->saveState(bytes);
    return vst3::writeAll(state, bytes, sizeof bytes) ? vst3::kResultOk : vst3::kResultFalse;
}

vst3::tresult FenmoorVst3::setBusArrangements(vst3::SpeakerArrangement* inputs, vst3::int32 numIns,
                                              vst3::SpeakerArrangement* outputs,
                                              vst3::int32 numOuts)
{
    if (numIns < 0 || numOuts < 0) return vst3::kInvalidArgument;
    if (active_) return vst3::kResultFalse;
    // The counts and pointers are tested first, so inputs[0] and outputs[0] are read only when
    // they exist.
    const bool stereo = numIns == 1 && numOuts == 1 && inputs && outputs &&
                        inputs[0] == vst3::kSpeakerArrStereo &&
                        outputs[0] == vst3::kSpeakerArrStereo;
    // Anything else keeps the stereo buses, which the host then reads back.
    return stereo ? vst3::kResultTrue : vst3::kResultFalse;
}

vst3::tresult FenmoorVst3::getBusArrangement(vst3::int32 dir, vst3::int32 index,
                                             vst3::SpeakerArrangement* arr)
{
    if (!arr || !isMainAudioBus(vst3::kAudio, dir, index)) return vst3::kInvalidArgument;
    *arr = vst3::kSpeakerArrStereo;
    return vst3::kResultTrue;
}

vst3::tresult FenmoorVst3::canProcessSampleSize(vst3::int32 size)
{
    return size == vst3::kSample32 || size == vst3::kSample64 ? vst3::kResultTrue
                                                              : vst3::kResultFalse;
}

// Accepted only between initialize and activation: effect_ must exist, and a running effect
// mustn't have its rate changed.
vst3::tresult FenmoorVst3::setupProcessing(vst3::ProcessSetup* setup)
{
    if (!setup) return vst3::kInvalidArgument;
    if (!initialized_) return vst3::kNotInitialized;
    if (active_) return vst3::kResultFalse;
    if (canProcessSampleSize(setup->symbolicSampleSize) != vst3::kResultTrue)
        return vst3::kResultFalse;
    // Written as a negated comparison so that a NaN rate is refused too. The block size is checked
    // but not kept.
    if (!(setup->sampleRate > 0.0) || !std::isfinite(setup->sampleRate) ||
        setup->sampleRate > maxSampleRate || setup->maxSamplesPerBlock < 0)
        return vst3::kInvalidArgument;
    sampleSize_ = setup->symbolicSampleSize;
    // The rate as a VST 2 host hands it over, in single precision.
    effect_->setSampleRate(static_cast<float>(setup->sampleRate));
    return vst3::kResultOk;
}

vst3::tresult FenmoorVst3::setProcessing(vst3::TBool state)
{
    // Processing can be switched on only within an active run.
    if (!active_) return vst3::kNotInitialized;
    processing_ = state != 0;
    return vst3::kResultOk;
}

vst3::uint32 FenmoorVst3::getTailSamples()
{
    if (!effect_) return vst3::kNoTail;
    // The largest count below the one that means an endless tail; no frames is kNoTail.
    return effect_->tailFrames(vst3::kInfiniteTail - 1);
}

// ---------------------------------------------------------------------------------------------
// Controller

vst3::tresult FenmoorVst3::setComponentState(vst3::IBStream* state)
{
    // Mirrors a component state into the controller's values and leaves effect_ alone.
    if (!state) return vst3::kInvalidArgument;
    float values[controlCount];
    for (int i = 0; i < controlCount; ++i) values[i] = controlSpecs[i].vstDefault;
    unsigned char bytes[StereoEffect::stateBytes];
    if (!readComponentState(state, values)) return vst3::kResultFalse;
    writeState(values, bytes);
    // The whole state is checked before the first value is stored, so a refused one leaves the
    // controller as it was.
    if (!StereoEffect::isFiniteState(bytes, sizeof bytes)) return vst3::kResultFalse;
    for (int i = 0; i < controlCount; ++i) {
        // Finite values outside the range are accepted and clamped, so 1.2 becomes 1.0.
        const float stored = values[i] < 0.0f ? 0.0f : (values[i] > 1.0f ? 1.0f : values[i]);
        controllerValues_[i] = normalisedFromStored(i, stored);
    }
    return vst3::kResultOk;
}

vst3::tresult FenmoorVst3::getParameterInfo(vst3::int32 index, vst3::ParameterInfo* info)
{
    if (!info) return vst3::kInvalidArgument;
    return describeParameter(index, *info) ? vst3::kResultOk : vst3::kResultFalse;
}

vst3::tresult FenmoorVst3::getParamStringByValue(vst3::ParamID id, vst3::ParamValue value,
                                                 vst3::char16* string)
{
    // The displayed text depends on the sample rate. Before initialize there's no effect to ask,
    // so 44100 stands in.
    const float rate = effect_ ? effect_->sampleRate() : 44100.0f;
    return displayText(id, value, rate, string) ? vst3::kResultOk : vst3::kResultFalse;
}

vst3::tresult FenmoorVst3::getParamValueByString(vst3::ParamID id, vst3::char16* string,
                                                 vst3::ParamValue* value)
{
    if (!value) return vst3::kInvalidArgument;
    const float rate = effect_ ? effect_->sampleRate() : 44100.0f;
    return parseText(id, string, rate, *value) ? vst3::kResultOk : vst3::kResultFalse;
}

vst3::ParamValue FenmoorVst3::normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue value)
{
    return plainFromNormalised(id, value);
}

vst3::ParamValue FenmoorVst3::plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plain)
{
    return normalisedFromPlain(id, plain);
}

vst3::ParamValue FenmoorVst3::getParamNormalized(vst3::ParamID id)
{
    // The identifier doubles as the array index, so it must be checked first; an unknown one reads
    // as 0.
    return isParameterId(id) ? controllerValues_[id] : 0.0;
}

// Changes only the controller's copy. The sound doesn't change through this call.
vst3::tresult FenmoorVst3::setParamNormalized(vst3::ParamID id, vst3::ParamValue value)
{
    // NaN has to be refused here, because both comparisons in the clamp below are false for it and
    // it would be stored.
    if (!isParameterId(id) || std::isnan(value)) return vst3::kResultFalse;
    value = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
    // Bypass is handled before the conversion, which takes a control index.
    if (id == bypassId) {
        controllerValues_[id] = value;
        return vst3::kResultOk;
    }
    const int control = static_cast<int>(id);
    float stored = 0.0f;
    storedFromNormalised(control, value, stored, stored);
    // Continuous values are kept as the host gave them; stepped ones as their step.
    controllerValues_[id] = stepCountOf(id) > 0 ? normalisedFromStored(control, stored) : value;
    return vst3::kResultOk;
}

vst3::tresult FenmoorVst3::setComponentHandler(vst3::IComponentHandler* handler)
{
    if (handler == handler_) return vst3::kResultOk;
    // The new handler is referenced before the old one is released, so an object they share can't
    // vanish in between. Null is accepted and just drops the current handler.
    if (handler) handler->addRef();
    if (handler_) handler_->release();
    handler_ = handler;
    return vst3::kResultOk;
}

}  // namespace fenmoor::vst3plug
