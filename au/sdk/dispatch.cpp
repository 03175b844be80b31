// Selector operations shared by the two entries of a unit.
#include "dispatch.h"

namespace ausdk {

// Creates and destroys units and forwards the selector operations to them, with the null checks
// and locking they need. Opening is serialised by one process-wide mutex, while most operations on
// a unit take that unit's own lock through Locked. Parameter access, scheduling and rendering go
// to the unit without that lock, so they can overlap a locked operation on the same unit. An entry
// first gets its unit from OpenUnit, passes it to these operations, and ends with CloseUnit.
std::recursive_mutex& ComponentOpenMutex()
{
    // Made on the first call, which the language keeps to a single construction even when threads
    // race for it.
    static std::recursive_mutex mutex;
    return mutex;
}

// Returns the finished unit, which the caller owns and ends with CloseUnit, or null with the
// reason in status.
AUEffectBase* OpenUnit(UnitMaker make, AudioComponentInstance instance, OSStatus& status)
{
    AUEffectBase* unit = nullptr;
    status = Guarded([&]() -> OSStatus {
        // Recursive, so a caller may already hold it, as the Component Manager entry does to cover
        // storing the unit as well.
        std::lock_guard<std::recursive_mutex> hold(ComponentOpenMutex());
        std::unique_ptr<AUEffectBase> made(make(instance));
        if (!made) return kAudio_MemFullError;
        // Runs after the constructor has finished, when virtual calls reach the derived class. If
        // it throws, the unique_ptr deletes the unit.
        made->PostConstructor();
        // Ownership leaves the unique_ptr as the last step, so `unit` is non-null only for a unit
        // that was set up completely.
        unit = made.release();
        return noErr;
    });
    return unit;
}

// Must be the last call on the unit. It takes no instance lock, so the caller has to make sure
// that no other operation is still running.
void CloseUnit(AUEffectBase* unit)
{
    if (!unit) return;
    Guarded([&]() -> OSStatus {
        // Called while the object is still whole, since virtual calls made from a base destructor
        // no longer reach the derived class.
        unit->PreDestructor();
        return noErr;
    });
    delete unit;
}

// Answers can-do queries and also gates the Component Manager entry. A new selector must be added
// both here and to one of that entry's groups: without this line it is refused before dispatch,
// and without the group can-do promises a call that fails.
bool HandlesSelector(SInt16 selector)
{
    switch (selector) {
    case kComponentOpenSelect:
    case kComponentCloseSelect:
    case kComponentCanDoSelect:
    case kComponentVersionSelect:
    case kAudioUnitInitializeSelect:
    case kAudioUnitUninitializeSelect:
    case kAudioUnitGetPropertyInfoSelect:
    case kAudioUnitGetPropertySelect:
    case kAudioUnitSetPropertySelect:
    case kAudioUnitGetParameterSelect:
    case kAudioUnitSetParameterSelect:
    case kAudioUnitResetSelect:
    case kAudioUnitAddPropertyListenerSelect:
    case kAudioUnitRemovePropertyListenerSelect:
    case kAudioUnitRemovePropertyListenerWithUserDataSelect:
    case kAudioUnitAddRenderNotifySelect:
    case kAudioUnitRemoveRenderNotifySelect:
    case kAudioUnitScheduleParametersSelect:
    case kAudioUnitRenderSelect: return true;
    default: return false;
    }
}

namespace dispatch {

namespace {

// Runs a main-thread selector under the instance lock.
template <typename Operation>
OSStatus Locked(AUEffectBase* unit, Operation&& operation)
{
    // Tested before the lock, which is reached through the unit itself.
    if (!unit) return badComponentInstance;
    return Guarded([&]() -> OSStatus {
        // Taken inside the guarded call, so it is released on every way out of the operation, an
        // exception included. Being recursive, it lets an operation call back in on the same
        // thread.
        std::lock_guard<std::recursive_mutex> hold(unit->InstanceLock());
        return operation();
    });
}

}  // namespace

OSStatus Initialize(AUEffectBase* unit)
{
    return Locked(unit, [&] { return unit->DoInitialize(); });
}

OSStatus Uninitialize(AUEffectBase* unit)
{
    return Locked(unit, [&] {
        // The cleanup reports no result here, so uninitialising a non-null unit that does not
        // throw gives noErr.
        unit->DoCleanup();
        return noErr;
    });
}

OSStatus GetPropertyInfo(AUEffectBase* unit, AudioUnitPropertyID id, AudioUnitScope scope,
                         AudioUnitElement element, UInt32* size, Boolean* writable)
{
    return Locked(unit,
                  [&] { return unit->DoGetPropertyInfo(id, scope, element, size, writable); });
}

OSStatus GetProperty(AUEffectBase* unit, AudioUnitPropertyID id, AudioUnitScope scope,
                     AudioUnitElement element, void* data, UInt32* size)
{
    return Locked(unit, [&] { return unit->DoGetProperty(id, scope, element, data, size); });
}

OSStatus SetProperty(AUEffectBase* unit, AudioUnitPropertyID id, AudioUnitScope scope,
                     AudioUnitElement element, const void* data, UInt32 size)
{
    return Locked(unit, [&] { return unit->DoSetProperty(id, scope, element, data, size); });
}

OSStatus AddPropertyListener(AUEffectBase* unit, AudioUnitPropertyID id,
                             AudioUnitPropertyListenerProc proc, void* userData)
{
    return Locked(unit, [&] { return unit->AddPropertyListener(id, proc, userData); });
}

OSStatus RemovePropertyListener(AUEffectBase* unit, AudioUnitPropertyID id,
                                AudioUnitPropertyListenerProc proc, void* userData,
                                bool matchUserData)
{
    return Locked(unit,
                  [&] { return unit->RemovePropertyListener(id, proc, userData, matchUserData); });
}

OSStatus AddRenderNotify(AUEffectBase* unit, AURenderCallback proc, void* refCon)
{
    return Locked(unit, [&] { return unit->AddRenderNotify(proc, refCon); });
}

OSStatus RemoveRenderNotify(AUEffectBase* unit, AURenderCallback proc, void* refCon)
{
    return Locked(unit, [&] { return unit->RemoveRenderNotify(proc, refCon); });
}

// Runs without the instance lock: parameter selectors arrive on the audio thread, which would
// otherwise wait for a slow property call.
OSStatus GetParameter(AUEffectBase* unit, AudioUnitParameterID id, AudioUnitScope scope,
                      AudioUnitElement element, AudioUnitParameterValue* value)
{
    if (!unit) return badComponentInstance;
    // The unit receives a reference, so the pointer has to be checked before it is dereferenced.
    if (!value) return kAudio_ParamError;
    return Guarded([&] { return unit->GetParameter(id, scope, element, *value); });
}

OSStatus SetParameter(AUEffectBase* unit, AudioUnitParameterID id, AudioUnitScope scope,
                      AudioUnitElement element, AudioUnitParameterValue value, UInt32 offset)
{
    if (!unit) return badComponentInstance;
    return Guarded([&] { return unit->SetParameter(id, scope, element, value, offset); });
}

OSStatus ScheduleParameters(AUEffectBase* unit, const AudioUnitParameterEvent* events, UInt32 count)
{
    if (!unit) return badComponentInstance;
    return Guarded([&] { return unit->ScheduleParameters(events, count); });
}

// Takes no lock, for the same reason as the parameter calls; DoRender has to cope with a property
// change in progress on another thread.
OSStatus Render(AUEffectBase* unit, AudioUnitRenderActionFlags* flags,
                const AudioTimeStamp* timeStamp, UInt32 bus, UInt32 frames, AudioBufferList* ioData)
{
    if (!unit) return badComponentInstance;
    return Guarded([&] { return unit->DoRender(flags, timeStamp, bus, frames, ioData); });
}

// Unlike rendering, a reset takes the instance lock and so waits for any locked operation under
// way on another thread.
OSStatus Reset(AUEffectBase* unit, AudioUnitScope scope, AudioUnitElement element)
{
    return Locked(unit, [&] { return unit->Reset(scope, element); });
}

}  // namespace dispatch
}  // namespace ausdk
