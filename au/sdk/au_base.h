// The base of an Audio Unit: scopes and elements, indexed parameters, properties, saved
// class-info state and the initialise / uninitialise state machine.
//
// This is our own small Audio Unit layer, written from the binary interface. A unit derives from
// AUEffectBase (au_effect_base.h), which adds kernels and rendering; the entry points
// (component_entry.h, plugin_interface.h) turn host calls into the Do* operations below.
//
// Threads: [main-thread] everything but the parameter calls and DoRender; the dispatch layer
// serialises those with a per-instance lock. [thread-safe] GetParameter / SetParameter: one
// 32-bit atomic float per parameter, relaxed order. [audio-thread] DoRender (au_effect_base.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "au_types.h"

namespace ausdk {

constexpr UInt32 kDefaultMaxFramesPerSlice = 1156;
constexpr UInt32 kMaxFramesPerSliceLimit = 1u << 18;  // refused above: memory is per channel
constexpr UInt32 kMaxChannels = 64;
constexpr Float64 kMinSampleRate = 1.0;
constexpr Float64 kMaxSampleRate = 1.0e6;

// The canonical format: 32-bit float, native endian, packed, non-interleaved.
AudioStreamBasicDescription canonicalFormat(Float64 sampleRate, UInt32 channels);

// One element of a scope: its stream format (input and output elements) and its parameters.
class AUElement {
public:
    AUElement() = default;
    AUElement(const AUElement&) = delete;
    AUElement& operator=(const AUElement&) = delete;

    // [main-thread, construction] `count` parameters with the IDs 0 .. count - 1, value 0.
    void UseIndexedParameters(UInt32 count);
    UInt32 ParameterCount() const { return parameterCount_; }
    bool HasParameter(AudioUnitParameterID id) const { return id < parameterCount_; }
    // [thread-safe] The caller checks HasParameter first.
    float GetParameter(AudioUnitParameterID id) const
    {
        return parameters_[id].load(std::memory_order_relaxed);
    }
    void SetParameter(AudioUnitParameterID id, float value)
    {
        parameters_[id].store(value, std::memory_order_relaxed);
    }

    AudioStreamBasicDescription format = canonicalFormat(44100.0, 2);

private:
    std::unique_ptr<std::atomic<float>[]> parameters_;
    UInt32 parameterCount_ = 0;
};

class AUScope {
public:
    void SetElementCount(UInt32 count);
    UInt32 ElementCount() const { return static_cast<UInt32>(elements_.size()); }
    AUElement* GetElement(UInt32 index) const
    {
        return index < elements_.size() ? elements_[index].get() : nullptr;
    }

private:
    std::vector<std::unique_ptr<AUElement>> elements_;
};

class AUBase {
public:
    AUBase(AudioComponentInstance instance, UInt32 inputs, UInt32 outputs);
    virtual ~AUBase();
    AUBase(const AUBase&) = delete;
    AUBase& operator=(const AUBase&) = delete;

    // Makes the elements of every scope, once; later calls change nothing.
    void CreateElements();
    virtual void PostConstructor() { CreateElements(); }
    virtual void PreDestructor() {}

    // The unit's version, 0xMMMMmmbb.
    virtual UInt32 Version() { return 1; }
    // Type, subtype and manufacturer codes (saved with the class-info state).
    virtual AudioComponentDescription GetComponentDescription() const { return {}; }
    virtual OSStatus Initialize() { return noErr; }
    virtual void Cleanup() {}
    virtual OSStatus Reset(AudioUnitScope scope, AudioUnitElement element);

    // Property hooks. GetProperty writes the whole property into `data`, which holds at least
    // the size that GetPropertyInfo gave.
    virtual OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                                     AudioUnitElement element, UInt32& size, bool& writable);
    virtual OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                 AudioUnitElement element, void* data);
    virtual OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                 AudioUnitElement element, const void* data, UInt32 size);

    virtual OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                                      AudioUnitParameterInfo& info);
    virtual OSStatus GetParameterValueStrings(AudioUnitScope scope, AudioUnitParameterID id,
                                              CFArrayRef* strings);
    virtual OSStatus GetPresets(CFArrayRef* presets) const;
    virtual Float64 GetLatency() { return 0.0; }
    virtual Float64 GetTailTime() { return 0.0; }
    virtual bool SupportsTail() { return false; }

    // Class-info state: the six keys and the parameter data of every scope (au_state.cpp).
    virtual OSStatus SaveState(CFPropertyListRef* state);
    virtual OSStatus RestoreState(CFPropertyListRef state);

    // Operations behind the selectors, with their checks.
    OSStatus DoInitialize();
    void DoCleanup();
    OSStatus DoGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                               AudioUnitElement element, UInt32* size, Boolean* writable);
    OSStatus DoGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                           void* data, UInt32* size);
    OSStatus DoSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                           const void* data, UInt32 size);
    OSStatus AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                 void* userData);
    OSStatus RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                    void* userData, bool matchUserData);
    // [thread-safe]
    OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue& value);
    OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue value, UInt32 bufferOffset);
    // Events take effect at once, for the whole of the next slice (a ramp at its end value).
    OSStatus ScheduleParameters(const AudioUnitParameterEvent* events, UInt32 count);

    bool IsInitialized() const { return initialized_; }
    // Null for a scope other than global, input and output.
    AUScope* FindScope(AudioUnitScope scope) { return scope <= 2 ? &scopes_[scope] : nullptr; }
    AUElement& Globals() { return *scopes_[kAudioUnitScope_Global].GetElement(0); }
    const AudioStreamBasicDescription& InputFormat() { return Input(0).format; }
    const AudioStreamBasicDescription& OutputFormat() { return Output(0).format; }
    AUElement& Input(UInt32 i) { return *scopes_[kAudioUnitScope_Input].GetElement(i); }
    AUElement& Output(UInt32 i) { return *scopes_[kAudioUnitScope_Output].GetElement(i); }
    UInt32 GetMaxFramesPerSlice() const { return maxFramesPerSlice_; }

    // Tells the registered listeners that a property changed.
    void PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);

    // The per-instance lock that the dispatch layer holds around main-thread selectors.
    std::recursive_mutex& InstanceLock() { return lock_; }

protected:
    // True for a stream format the unit can run.
    virtual bool ValidFormat(const AudioStreamBasicDescription& format) const;
    OSStatus SetStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                             const AudioStreamBasicDescription& format);
    void SetLastRenderError(OSStatus error) { lastRenderError_.store(error); }

    // The input source: a render callback or a connection (callback preferred).
    std::atomic<AURenderCallback> inputProc_{nullptr};
    std::atomic<void*> inputRefCon_{nullptr};
    AudioUnitConnection connection_{};

private:
    OSStatus CheckElement(AudioUnitScope scope, AudioUnitElement element);

public:
    // How many of the class-info objects handed to the host on Linux stay valid: the host never
    // releases them, so the unit keeps the newest ones (oldest first), releases the oldest when
    // a new one is handed out beyond this, and accepts only those it keeps back in SetProperty.
    static constexpr size_t kKeptClassInfoStates = 64;

private:
    std::vector<CFPropertyListRef> handedOutStates_;
    CFStringRef presetName_ = nullptr;

    struct Listener {
        AudioUnitPropertyID id;
        AudioUnitPropertyListenerProc proc;
        void* userData;
    };
    std::vector<Listener> listeners_;

    AudioComponentInstance instance_;
    AUScope scopes_[3];
    UInt32 inputCount_;
    UInt32 outputCount_;
    bool elementsCreated_ = false;
    bool initialized_ = false;
    UInt32 maxFramesPerSlice_ = kDefaultMaxFramesPerSlice;
    std::atomic<OSStatus> lastRenderError_{noErr};
    HostCallbackInfo hostCallbacks_{};
    std::recursive_mutex lock_;
};

}  // namespace ausdk
