// The Fenmoor unit: parameters, version, latency and tail, kernels.
#include "fenmoor_au.h"

#include <iterator>

#include "controls.h"
#include "tail_time.h"

namespace fenmoor::au {

namespace {

// The parameter names, in ID order; constants the host must not release. A constant string is
// made from a literal, so the names stand here as literals, checked at compile time against the
// control table's names.
#define FENMOOR_AU_PARAMETER_NAMES(name)                                                 \
    name("Damping"), name("UnSolid"), name("UnReflc"), name("Predlay"), name("Dry/Wet"), \
        name("Distnce")

#define FENMOOR_AU_TEXT(literal) literal
constexpr const char* parameterTexts[] = {FENMOOR_AU_PARAMETER_NAMES(FENMOOR_AU_TEXT)};
#undef FENMOOR_AU_TEXT

constexpr bool sameText(const char* a, const char* b)
{
    for (; *a || *b; ++a, ++b)
        if (*a != *b) return false;
    return true;
}

constexpr bool namesMatchTheControlTable()
{
    if (std::size(parameterTexts) != controlCount) return false;
    for (int id = 0; id < controlCount; ++id)
        if (!sameText(parameterTexts[id], controlSpecs[id].name)) return false;
    return true;
}
static_assert(namesMatchTheControlTable(), "the parameter names are the control table's");

CFStringRef parameterName(AudioUnitParameterID id)
{
    static const CFStringRef names[controlCount] = {FENMOOR_AU_PARAMETER_NAMES(CFSTR)};
    return names[id];
}

}  // namespace

// Passing true makes in-place processing the starting state; a host can switch it through the
// property.
Fenmoor::Fenmoor(AudioComponentInstance instance) : AUEffectBase(instance, true)
{
    // Globals() dereferences element 0 of the global scope, so the elements must exist first. The
    // later call from PostConstructor then finds them made and changes nothing.
    CreateElements();
    // This allocates the parameter slots with value 0; the loop below needs them in place to store
    // the defaults.
    Globals().UseIndexedParameters(controlCount);
    for (int id = 0; id < controlCount; ++id) SetParameter(id, controlSpecs[id].auDefault);
}

AudioComponentDescription Fenmoor::GetComponentDescription() const
{
    // Value initialisation leaves the description's remaining fields at 0.
    AudioComponentDescription description{};
    description.componentType = componentType;
    description.componentSubType = componentSubType;
    description.componentManufacturer = componentManufacturer;
    return description;
}

OSStatus Fenmoor::Initialize()
{
    const OSStatus result = AUEffectBase::Initialize();
    if (result != noErr) return result;
    engines_ = std::make_unique<KernelBank>(OutputFormat().mChannelsPerFrame);
    Reset(kAudioUnitScope_Global, 0);
    return result;
}

void Fenmoor::Cleanup()
{
    AUEffectBase::Cleanup();
    engines_.reset();
}

OSStatus Fenmoor::GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                                   AudioUnitParameterInfo& info)
{
    info.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
    if (scope != kAudioUnitScope_Global || id >= AudioUnitParameterID(controlCount))
        return kAudioUnitErr_InvalidParameter;
    const ControlSpec& control = controlSpecs[id];
    // The ID is known to be in range here, which the unchecked name table relies on.
    info.cfNameString = parameterName(id);
    info.flags |= kAudioUnitParameterFlag_HasCFNameString;
    // The name is given twice: as the constant CFString and as UTF-8 text in the fixed-size field.
    CFStringGetCString(info.cfNameString, info.name, sizeof info.name, kCFStringEncodingUTF8);
    info.unit = control.indexed ? kAudioUnitParameterUnit_Indexed : kAudioUnitParameterUnit_Generic;
    info.minValue = control.nativeMin;
    info.maxValue = control.nativeMax;
    info.defaultValue = control.auDefault;
    return noErr;
}

OSStatus Fenmoor::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*)
{
    return kAudioUnitErr_InvalidProperty;
}

// The unit's stated latency is none: (1 / rate) x 0 seconds, which is 0 at every usable rate.
// Written as the 0 it is, since that product is NaN at a rate of 0 and a host must never be
// handed a NaN.
Float64 Fenmoor::GetLatency() { return 0.0; }

void Fenmoor::CurrentControls(float controls[controlCount])
{
    // The values are read one after another, so a parameter set during the loop can give a mix of
    // old and new settings.
    for (int id = 0; id < controlCount; ++id) controls[id] = GetParameter(id);
}

// Worked out afresh on each call, so it follows parameter changes; the effect base asks for it
// during rendering while the input is silent.
Float64 Fenmoor::GetTailTime()
{
    float controls[controlCount];
    CurrentControls(controls);
    return tailSeconds(controls, GetSampleRate());
}

// Ownership passes to the caller. AUEffectBase::Initialize wraps the pointer and then sets the
// channel number, which the kernel's Reset needs.
ausdk::AUKernelBase* Fenmoor::NewKernel() { return new FenmoorKernel(this); }

void Fenmoor::ProcessChannels(const Float32* const* sources, Float32* const* destinations,
                              UInt32 channels, UInt32 frames, UInt32 stride, bool&)
{
    const BlockSettings settings = SliceSettings();
    if (engines_ && engines_->channels() == channels) {
        engines_->process(settings, sources, destinations, frames, stride);
        return;
    }
    // Not reached while initialised (one engine channel per stream channel): silence, not the
    // input, if it ever were.
    for (UInt32 c = 0; c < channels; ++c)
        for (UInt32 i = 0; i < frames; ++i) destinations[c][size_t(i) * stride] = 0.0f;
}

}  // namespace fenmoor::au
