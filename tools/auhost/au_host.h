// A small Audio Unit host: loads a unit's Linux library and drives it only through its two
// exported entries and the binary interface, as a macOS host drives a version 2 unit.
//
//   openAuLibrary  the loaded library (host::DynamicLibrary) and its entries (FenmoorFactory,
//                  FenmoorEntry).
//   AuInstance     one open instance, reached through the factory's plug-in interface or the
//                  Component Manager entry; every Audio Unit call of the interface.
//
// Conventions kept for the unit: the instance pointer is unique and points into inaccessible
// memory; this program provides the instance storage calls and the render call for units made
// into connections (exported from the executable); class-info objects are never released.
//
// Threads: [main-thread] everything; render from one thread at a time.
#pragma once

#include <memory>
#include <string>

#include "au_types.h"
#include "dynamic_library.h"

namespace fenmoor::auhost {

enum class EntryKind { Factory, Component };

using EntryFunction = ComponentResult (*)(ComponentParameters* params, void* storage);
using FactoryFunction = AudioComponentPlugInInterface* (*)(const AudioComponentDescription*);

// The unit's library, loaded through host::DynamicLibrary. Null and a one-line reason when the
// file does not load or has neither entry.
std::unique_ptr<host::DynamicLibrary> openAuLibrary(const std::string& path, std::string& error);

// The library's Component Manager entry (FenmoorEntry) and factory (FenmoorFactory), or null.
EntryFunction componentEntry(const host::DynamicLibrary& library);
FactoryFunction factoryEntry(const host::DynamicLibrary& library);

class AuInstance {
public:
    // Opens an instance (the library must outlive it); null and a reason on failure.
    static std::unique_ptr<AuInstance> open(const host::DynamicLibrary& library, EntryKind kind,
                                            std::string& error);
    ~AuInstance();  // closes the instance
    AuInstance(const AuInstance&) = delete;
    AuInstance& operator=(const AuInstance&) = delete;

    EntryKind kind() const { return kind_; }
    AudioUnit handle() const { return instance_; }

    OSStatus initialize();
    OSStatus uninitialize();
    OSStatus getPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32* size, Boolean* writable);
    OSStatus getProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* data, UInt32* size);
    OSStatus setProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         const void* data, UInt32 size);
    OSStatus getParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue* value);
    OSStatus setParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue value, UInt32 bufferOffset = 0);
    OSStatus scheduleParameters(const AudioUnitParameterEvent* events, UInt32 count);
    OSStatus reset(AudioUnitScope scope, AudioUnitElement element);
    OSStatus render(AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp, UInt32 bus,
                    UInt32 frames, AudioBufferList* ioData);
    OSStatus addPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                 void* userData);
    OSStatus removePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                    void* userData);
    OSStatus addRenderNotify(AURenderCallback proc, void* refCon);
    OSStatus removeRenderNotify(AURenderCallback proc, void* refCon);

    // Component Manager entry only: the version and can-do selectors (-4 without the entry).
    OSStatus version();
    OSStatus canDo(SInt16 selector);

    // A fixed-size property.
    template <typename T>
    OSStatus get(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, T& value)
    {
        UInt32 size = sizeof(T);
        return getProperty(id, scope, element, &value, &size);
    }
    template <typename T>
    OSStatus set(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                 const T& value)
    {
        return setProperty(id, scope, element, &value, sizeof(T));
    }

private:
    struct Methods;
    AuInstance() = default;
    // One call through the Component Manager entry: `slots` 64-bit argument slots after the
    // instance; 32-bit arguments fill the first four bytes of theirs, garbage the rest.
    OSStatus callEntry(SInt16 selector, const long* slots, int count);

    EntryKind kind_ = EntryKind::Factory;
    AudioUnit instance_ = nullptr;
    EntryFunction entry_ = nullptr;
    AudioComponentPlugInInterface* plugIn_ = nullptr;
    std::unique_ptr<Methods> methods_;
};

}  // namespace fenmoor::auhost
