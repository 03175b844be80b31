// The methods of the plug-in interface, looked up once after Open (private to the host).
#pragma once

#include <type_traits>

#include "au_host.h"

namespace fenmoor::auhost {

// Filled by lookUp(), and AuInstance::open() discards the instance when that returns false, so an
// instance opened through the factory has each pointer set. One opened through the Component
// Manager entry has no Methods object at all. The leading void* takes the plug-in interface
// itself. A pointer's type has to match its selector's signature, as the cast in lookUp() checks
// nothing.
struct AuInstance::Methods {
    OSStatus (*initialize)(void*) = nullptr;
    OSStatus (*uninitialize)(void*) = nullptr;
    OSStatus (*getPropertyInfo)(void*, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement,
                                UInt32*, Boolean*) = nullptr;
    OSStatus (*getProperty)(void*, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void*,
                            UInt32*) = nullptr;
    OSStatus (*setProperty)(void*, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement,
                            const void*, UInt32) = nullptr;
    OSStatus (*getParameter)(void*, AudioUnitParameterID, AudioUnitScope, AudioUnitElement,
                             AudioUnitParameterValue*) = nullptr;
    OSStatus (*setParameter)(void*, AudioUnitParameterID, AudioUnitScope, AudioUnitElement,
                             AudioUnitParameterValue, UInt32) = nullptr;
    OSStatus (*scheduleParameters)(void*, const AudioUnitParameterEvent*, UInt32) = nullptr;
    OSStatus (*reset)(void*, AudioUnitScope, AudioUnitElement) = nullptr;
    OSStatus (*render)(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32,
                       AudioBufferList*) = nullptr;
    OSStatus (*addPropertyListener)(void*, AudioUnitPropertyID, AudioUnitPropertyListenerProc,
                                    void*) = nullptr;
    // This variant matches on the user data as well as the procedure, so one of two registrations
    // sharing a procedure can be removed alone.
    OSStatus (*removePropertyListenerWithUserData)(void*, AudioUnitPropertyID,
                                                   AudioUnitPropertyListenerProc, void*) = nullptr;
    OSStatus (*addRenderNotify)(void*, AURenderCallback, void*) = nullptr;
    OSStatus (*removeRenderNotify)(void*, AURenderCallback, void*) = nullptr;

    // False when the unit lacks one of them.
    bool lookUp(AudioComponentMethod (*lookup)(SInt16))
    {
        bool all = true;
        // The auto& parameter lets one lambda serve the differing pointer types; decltype(method)
        // is then a reference, which has to be stripped to name the type to cast to.
        auto take = [&](auto& method, SInt16 selector) {
            method = reinterpret_cast<std::remove_reference_t<decltype(method)>>(lookup(selector));
            // One miss makes the result false for good, while the later lookups still run.
            all = all && method;
        };
        // A new method needs both a field above and a line here: a field without its line stays
        // null and lookUp() still returns true.
        take(initialize, kAudioUnitInitializeSelect);
        take(uninitialize, kAudioUnitUninitializeSelect);
        take(getPropertyInfo, kAudioUnitGetPropertyInfoSelect);
        take(getProperty, kAudioUnitGetPropertySelect);
        take(setProperty, kAudioUnitSetPropertySelect);
        take(getParameter, kAudioUnitGetParameterSelect);
        take(setParameter, kAudioUnitSetParameterSelect);
        take(scheduleParameters, kAudioUnitScheduleParametersSelect);
        take(reset, kAudioUnitResetSelect);
        take(render, kAudioUnitRenderSelect);
        take(addPropertyListener, kAudioUnitAddPropertyListenerSelect);
        take(removePropertyListenerWithUserData,
             kAudioUnitRemovePropertyListenerWithUserDataSelect);
        take(addRenderNotify, kAudioUnitAddRenderNotifySelect);
        take(removeRenderNotify, kAudioUnitRemoveRenderNotifySelect);
        return all;
    }
};

}  // namespace fenmoor::auhost
