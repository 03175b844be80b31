// The selector operations shared by both entries of a unit (the Component Manager entry and
// the AudioComponent plug-in interface), with the calling rules of the interface: null and
// size checks, the per-instance lock around main-thread selectors, and exceptions turned into
// statuses.
#pragma once

#include <mutex>
#include <new>

#include "au_effect_base.h"

namespace ausdk {

// Makes the unit for a host instance (the product's constructor behind a plain function).
using UnitMaker = AUEffectBase* (*)(AudioComponentInstance instance);

// Serialises the opening of instances across the process.
std::recursive_mutex& ComponentOpenMutex();

// A thrown 32-bit status as it is, a 16-bit one sign-extended, allocation failure as
// kAudio_MemFullError, anything else as -1.
template <typename Operation>
OSStatus Guarded(Operation&& operation)
{
    try {
        return operation();
    } catch (OSStatus status) {
        return status;
    } catch (OSErr status) {
        return status;
    } catch (const std::bad_alloc&) {
        return kAudio_MemFullError;
    } catch (...) {
        return -1;
    }
}

// Constructs a unit under the open mutex and runs its post-constructor; null on failure, with
// the status in `status`.
AUEffectBase* OpenUnit(UnitMaker make, AudioComponentInstance instance, OSStatus& status);
void CloseUnit(AUEffectBase* unit);

// True for the selectors that the unit answers (the can-do query).
bool HandlesSelector(SInt16 selector);

namespace dispatch {
OSStatus Initialize(AUEffectBase* unit);
OSStatus Uninitialize(AUEffectBase* unit);
OSStatus GetPropertyInfo(AUEffectBase* unit, AudioUnitPropertyID id, AudioUnitScope scope,
                         AudioUnitElement element, UInt32* size, Boolean* writable);
OSStatus GetProperty(AUEffectBase* unit, AudioUnitPropertyID id, AudioUnitScope scope,
                     AudioUnitElement element, void* data, UInt32* size);
OSStatus SetProperty(AUEffectBase* unit, AudioUnitPropertyID id, AudioUnitScope scope,
                     AudioUnitElement element, const void* data, UInt32 size);
OSStatus AddPropertyListener(AUEffectBase* unit, AudioUnitPropertyID id,
                             AudioUnitPropertyListenerProc proc, void* userData);
OSStatus RemovePropertyListener(AUEffectBase* unit, AudioUnitPropertyID id,
                                AudioUnitPropertyListenerProc proc, void* userData,
                                bool matchUserData);
OSStatus AddRenderNotify(AUEffectBase* unit, AURenderCallback proc, void* refCon);
OSStatus RemoveRenderNotify(AUEffectBase* unit, AURenderCallback proc, void* refCon);
OSStatus GetParameter(AUEffectBase* unit, AudioUnitParameterID id, AudioUnitScope scope,
                      AudioUnitElement element, AudioUnitParameterValue* value);
OSStatus SetParameter(AUEffectBase* unit, AudioUnitParameterID id, AudioUnitScope scope,
                      AudioUnitElement element, AudioUnitParameterValue value, UInt32 offset);
OSStatus ScheduleParameters(AUEffectBase* unit, const AudioUnitParameterEvent* events,
                            UInt32 count);
OSStatus Render(AUEffectBase* unit, AudioUnitRenderActionFlags* flags,
                const AudioTimeStamp* timeStamp, UInt32 bus, UInt32 frames,
                AudioBufferList* ioData);
OSStatus Reset(AUEffectBase* unit, AudioUnitScope scope, AudioUnitElement element);
}  // namespace dispatch

}  // namespace ausdk
