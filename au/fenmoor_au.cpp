// The Fenmoor unit: parameters, version, latency and tail, kernels.
#include "fenmoor_au.h"

#include "controls.h"
#include "tail_time.h"

namespace fenmoor::au {

namespace {

// The parameter names, in ID order; constants the host must not release. A constant string
// needs a literal, so the names stand here as well as in the control table; the tests pin
// both to the published names.
static const CFStringRef kParameterAName = CFSTR("Damping");
// The names are spelled as the host will see them, because GetParameterInfo hands out these
// strings directly.
static const CFStringRef kParameterBName = CFSTR("UnSolid");
static const CFStringRef kParameterCName = CFSTR("UnReflc");
static const CFStringRef kParameterDName = CFSTR("Predlay");
static const CFStringRef kParameterEName = CFSTR("Dry/Wet");
static const CFStringRef kParameterFName = CFSTR("Distnce");

CFStringRef parameterName(AudioUnitParameterID id)
{
    // The array is indexed by parameter ID without a check, so GetParameterInfo must refuse IDs
    // from controlCount upwards before it calls here.
    static const CFStringRef names[controlCount] = {kParameterAName, kParameterBName,
                                                    kParameterCName, kParameterDName,
                                                    kParameterEName, kParameterFName};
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
    // The base makes the kernels, so the reset has to follow it, and it is skipped when the base
    // refuses the formats.
    const OSStatus result = AUEffectBase::Initialize();
    if (result == noErr) Reset(kAudioUnitScope_Global, 0);
    return result;
}

OSStatus Fenmoor::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, UInt32& size, bool& writable)
{
    return AUEffectBase::GetPropertyInfo(id, scope, element, size, writable);
}

OSStatus Fenmoor::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, void* data)
{
    return AUEffectBase::GetProperty(id, scope, element, data);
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

// Gives 0 for the rates that ValidFormat accepts (1 Hz to 1 MHz), so the silence count in the
// effect base depends on the tail alone.
Float64 Fenmoor::GetLatency() { return (1.0 / GetSampleRate()) * 0.0; }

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

}  // namespace fenmoor::au
