// The AudioComponent plug-in interface: Open, Close and the per-selector methods.
#include "plugin_interface.h"

#include <new>

namespace ausdk {

namespace {

// The allocation behind one host instance. The host holds only the address of `interface`, and
// because that member is first, the same address casts back to the whole record. `unit` is null
// from creation until open succeeds, so a null there means not opened yet.
struct PlugInInstance {
    AudioComponentPlugInInterface interface;  // first: the host's `self` points here
    UnitMaker make;
    AUEffectBase* unit;
};

// Gives null both for a null `self` and for an instance whose Open has not succeeded, so the
// methods below hand either case to dispatch as a null unit instead of dereferencing here.
AUEffectBase* unitOf(void* self)
{
    return self ? static_cast<PlugInInstance*>(self)->unit : nullptr;
}

// A second call on an open instance keeps the existing unit and ignores the new `instance`. When
// OpenUnit fails, `unit` stays null and its status goes back to the host, so a later Open starts
// afresh.
OSStatus open(void* self, AudioComponentInstance instance)
{
    if (!self) return kAudio_ParamError;
    auto* plugIn = static_cast<PlugInInstance*>(self);
    if (plugIn->unit) return noErr;  // opened already
    OSStatus status = noErr;
    plugIn->unit = OpenUnit(plugIn->make, instance, status);
    return status;
}

// The unit goes first, while the record that points to it still exists. If Open never succeeded,
// CloseUnit receives null. `self` dangles after this call, so it must be the last one on the
// interface.
OSStatus close(void* self)
{
    if (!self) return kAudio_ParamError;
    auto* plugIn = static_cast<PlugInInstance*>(self);
    CloseUnit(plugIn->unit);
    delete plugIn;
    return noErr;
}

// The methods from here to reset hold no state: they exchange `self` for the unit and forward,
// leaving locking and the handling of exceptions to dispatch.
OSStatus initialize(void* self) { return dispatch::Initialize(unitOf(self)); }
OSStatus uninitialize(void* self) { return dispatch::Uninitialize(unitOf(self)); }

OSStatus getPropertyInfo(void* self, AudioUnitPropertyID id, AudioUnitScope scope,
                         AudioUnitElement element, UInt32* size, Boolean* writable)
{
    return dispatch::GetPropertyInfo(unitOf(self), id, scope, element, size, writable);
}

// `size` is a pointer because it works both ways: the room in `data` on entry, the bytes used on
// return. setProperty takes it by value.
OSStatus getProperty(void* self, AudioUnitPropertyID id, AudioUnitScope scope,
                     AudioUnitElement element, void* data, UInt32* size)
{
    return dispatch::GetProperty(unitOf(self), id, scope, element, data, size);
}

OSStatus setProperty(void* self, AudioUnitPropertyID id, AudioUnitScope scope,
                     AudioUnitElement element, const void* data, UInt32 size)
{
    return dispatch::SetProperty(unitOf(self), id, scope, element, data, size);
}

OSStatus addPropertyListener(void* self, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                             void* userData)
{
    return dispatch::AddPropertyListener(unitOf(self), id, proc, userData);
}

// This selector carries no user data, so the nullptr is only a filler and the false flag tells
// dispatch not to compare it.
OSStatus removePropertyListener(void* self, AudioUnitPropertyID id,
                                AudioUnitPropertyListenerProc proc)
{
    return dispatch::RemovePropertyListener(unitOf(self), id, proc, nullptr, false);
}

OSStatus removePropertyListenerWithUserData(void* self, AudioUnitPropertyID id,
                                            AudioUnitPropertyListenerProc proc, void* userData)
{
    return dispatch::RemovePropertyListener(unitOf(self), id, proc, userData, true);
}

OSStatus addRenderNotify(void* self, AURenderCallback proc, void* refCon)
{
    return dispatch::AddRenderNotify(unitOf(self), proc, refCon);
}

OSStatus removeRenderNotify(void* self, AURenderCallback proc, void* refCon)
{
    return dispatch::RemoveRenderNotify(unitOf(self), proc, refCon);
}

OSStatus getParameter(void* self, AudioUnitParameterID id, AudioUnitScope scope,
                      AudioUnitElement element, AudioUnitParameterValue* value)
{
    return dispatch::GetParameter(unitOf(self), id, scope, element, value);
}

OSStatus setParameter(void* self, AudioUnitParameterID id, AudioUnitScope scope,
                      AudioUnitElement element, AudioUnitParameterValue value, UInt32 offset)
{
    return dispatch::SetParameter(unitOf(self), id, scope, element, value, offset);
}

OSStatus scheduleParameters(void* self, const AudioUnitParameterEvent* events, UInt32 count)
{
    return dispatch::ScheduleParameters(unitOf(self), events, count);
}

OSStatus render(void* self, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                UInt32 bus, UInt32 frames, AudioBufferList* ioData)
{
    return dispatch::Render(unitOf(self), flags, timeStamp, bus, frames, ioData);
}

OSStatus reset(void* self, AudioUnitScope scope, AudioUnitElement element)
{
    return dispatch::Reset(unitOf(self), scope, element);
}

// Erases the signature so that lookup can return a single type. The host calls the pointer with
// the signature that belongs to the selector, and the compiler cannot check that after this cast,
// so a method's parameters must match its selector exactly.
template <typename F>
AudioComponentMethod method(F function)
{
    return reinterpret_cast<AudioComponentMethod>(function);
}

// Takes no `self`, so the answer is the same before and after Open. Null tells the host that a
// selector is not supported; a new selector needs both a method and a case here.
AudioComponentMethod lookup(SInt16 selector)
{
    switch (selector) {
    case kAudioUnitInitializeSelect: return method(initialize);
    case kAudioUnitUninitializeSelect: return method(uninitialize);
    case kAudioUnitGetPropertyInfoSelect: return method(getPropertyInfo);
    case kAudioUnitGetPropertySelect: return method(getProperty);
    case kAudioUnitSetPropertySelect: return method(setProperty);
    case kAudioUnitAddPropertyListenerSelect: return method(addPropertyListener);
    case kAudioUnitRemovePropertyListenerSelect: return method(removePropertyListener);
    case kAudioUnitRemovePropertyListenerWithUserDataSelect:
        return method(removePropertyListenerWithUserData);
    case kAudioUnitAddRenderNotifySelect: return method(addRenderNotify);
    case kAudioUnitRemoveRenderNotifySelect: return method(removeRenderNotify);
    case kAudioUnitGetParameterSelect: return method(getParameter);
    case kAudioUnitSetParameterSelect: return method(setParameter);
    case kAudioUnitScheduleParametersSelect: return method(scheduleParameters);
    case kAudioUnitRenderSelect: return method(render);
    case kAudioUnitResetSelect: return method(reset);
    default: return nullptr;
    }
}

}  // namespace

// Stores `make` without calling it; the unit is built in open. The nothrow allocation turns lack
// of memory into a null result instead of an exception.
AudioComponentPlugInInterface* NewPlugInInterface(UnitMaker make)
{
    auto* plugIn = new (std::nothrow) PlugInInstance{{open, close, lookup, nullptr}, make, nullptr};
    return plugIn ? &plugIn->interface : nullptr;
}

}  // namespace ausdk
