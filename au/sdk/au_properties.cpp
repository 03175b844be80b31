// The properties of an Audio Unit: sizes, scopes, reads and writes, and the calling rules of
// the property selectors.
#include <algorithm>
#include <cstring>

#include "au_base.h"

namespace ausdk {

namespace {

// Answers a host's property calls in two layers. The Do functions apply the pointer and size
// rules, then ask GetPropertyInfo whether the property exists for that scope and element; after
// that they call GetProperty or SetProperty, which index scopes_ without checking again. A new
// property therefore needs its GetPropertyInfo case first, with a size that matches what
// GetProperty writes. All three inner functions can be overridden, as AUEffectBase does, and the
// Do functions reach the override. Values move by memcpy because a host's buffer need not be
// aligned for the type.
template <typename T>
T readValue(const void* data)
{
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// T sets how many bytes are written, so the argument must have exactly the type whose size
// GetPropertyInfo reported; a wider one would run past the host's buffer.
template <typename T>
void writeValue(void* data, const T& value)
{
    std::memcpy(data, &value, sizeof value);
}

}  // namespace

// The gate for reads and writes alike. On failure size may be left untouched, so callers must not
// use it then.
OSStatus AUBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                                 AudioUnitElement element, UInt32& size, bool& writable)
{
    const bool global = scope == kAudioUnitScope_Global;
    const bool stream = scope == kAudioUnitScope_Input || scope == kAudioUnitScope_Output;
    // Read-only is the starting point, so a case mentions writable just when a write can be
    // accepted.
    writable = false;
    switch (id) {
    case kAudioUnitProperty_ClassInfo:
        if (!global) return kAudioUnitErr_InvalidScope;
        size = sizeof(CFPropertyListRef);
        writable = true;
        return noErr;
    case kAudioUnitProperty_MakeConnection:
        if (scope != kAudioUnitScope_Input) return kAudioUnitErr_InvalidScope;
        if (OSStatus r = CheckElement(scope, element)) return r;
        size = sizeof(AudioUnitConnection);
        writable = true;
        return noErr;
    case kAudioUnitProperty_SampleRate:
    case kAudioUnitProperty_StreamFormat:
        if (!stream) return kAudioUnitErr_InvalidScope;
        // GetProperty and SetProperty fetch this element by index without a check of their own, so
        // an element that does not exist has to be stopped here.
        if (OSStatus r = CheckElement(scope, element)) return r;
        size = id == kAudioUnitProperty_SampleRate ? sizeof(Float64)
                                                   : sizeof(AudioStreamBasicDescription);
        // Formats are reported as frozen from initialisation until the unit is uninitialised.
        writable = !initialized_;
        return noErr;
    case kAudioUnitProperty_ParameterList:
        if (!FindScope(scope)) return kAudioUnitErr_InvalidScope;
        // The scope number comes from the host, so FindScope has to pass before it indexes
        // scopes_. The element is ignored and element 0 answers; three parameters give 3 × 4 = 12
        // bytes.
        size = sizeof(AudioUnitParameterID) * scopes_[scope].GetElement(0)->ParameterCount();
        return noErr;
    case kAudioUnitProperty_ParameterInfo:
        // The parameter is checked when the info is read (the element is its ID).
        if (!FindScope(scope)) return kAudioUnitErr_InvalidScope;
        size = sizeof(AudioUnitParameterInfo);
        return noErr;
    case kAudioUnitProperty_ElementCount:
        if (!FindScope(scope)) return kAudioUnitErr_InvalidScope;
        size = sizeof(UInt32);
        return noErr;
    case kAudioUnitProperty_Latency:
    case kAudioUnitProperty_TailTime:
        if (!global) return kAudioUnitErr_InvalidScope;
        // A unit without a tail reports the property as missing, not as a tail of zero seconds.
        if (id == kAudioUnitProperty_TailTime && !SupportsTail())
            return kAudioUnitErr_InvalidProperty;
        size = sizeof(Float64);
        return noErr;
    case kAudioUnitProperty_MaximumFramesPerSlice:
        if (!global) return kAudioUnitErr_InvalidScope;
        size = sizeof(UInt32);
        writable = true;
        return noErr;
    case kAudioUnitProperty_ParameterValueStrings:
        // The null output pointer asks for the status alone; GetProperty repeats the call with a
        // real pointer to obtain the array.
        if (OSStatus r = GetParameterValueStrings(scope, element, nullptr)) return r;
        size = sizeof(CFArrayRef);
        return noErr;
    case kAudioUnitProperty_LastRenderError:
        if (!global) return kAudioUnitErr_InvalidScope;
        size = sizeof(OSStatus);
        return noErr;
    case kAudioUnitProperty_SetRenderCallback:
        // Global scope is accepted as well as input, but the element is looked up among the inputs
        // in both cases.
        if (scope != kAudioUnitScope_Input && !global) return kAudioUnitErr_InvalidScope;
        if (OSStatus r = CheckElement(kAudioUnitScope_Input, element)) return r;
        size = sizeof(AURenderCallbackStruct);
        writable = true;
        return noErr;
    case kAudioUnitProperty_FactoryPresets:
        if (!global) return kAudioUnitErr_InvalidScope;
        if (OSStatus r = GetPresets(nullptr)) return r;
        size = sizeof(CFArrayRef);
        return noErr;
    case kAudioUnitProperty_HostCallbacks:
        if (!global) return kAudioUnitErr_InvalidScope;
        size = sizeof(HostCallbackInfo);
        writable = true;
        return noErr;
    default:
        // Among them SupportedNumChannels (the unit lists no configurations) and the Cocoa
        // view (the unit has none: hosts show their generic view).
        return kAudioUnitErr_InvalidProperty;
    }
}

// Expects a successful GetPropertyInfo for the same arguments and room in data for the full size
// it reported; neither is checked here.
OSStatus AUBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             void* data)
{
    switch (id) {
    case kAudioUnitProperty_ClassInfo: {
        CFPropertyListRef state = nullptr;
        // Saving comes before the window is touched, so a failed save releases none of the states
        // handed out earlier.
        if (OSStatus r = SaveState(&state)) return r;
#if !defined(__APPLE__)
        // The newest states stay readable; the oldest is released once the window is full, so
        // a host that polls the state holds a bounded amount of memory.
        if (handedOutStates_.size() == kKeptClassInfoStates) {
            // The entry holds a reference, so it is released before the erase drops the pointer. A
            // host still keeping this state can no longer restore it, because SetProperty looks it
            // up in the same list.
            CFRelease(handedOutStates_.front());
            handedOutStates_.erase(handedOutStates_.begin());
        }
        handedOutStates_.push_back(state);
#endif
        writeValue(data, state);
        return noErr;
    }
    case kAudioUnitProperty_SampleRate:
        writeValue(data, scopes_[scope].GetElement(element)->format.mSampleRate);
        return noErr;
    case kAudioUnitProperty_StreamFormat:
        writeValue(data, scopes_[scope].GetElement(element)->format);
        return noErr;
    case kAudioUnitProperty_ParameterList: {
        const UInt32 count = scopes_[scope].GetElement(0)->ParameterCount();
        // Parameter IDs are the indexes 0 to count − 1: three parameters yield 0, 1 and 2 at byte
        // offsets 0, 4 and 8. A unit with gaps in its IDs would be listed wrongly.
        for (UInt32 i = 0; i < count; ++i)
            writeValue(static_cast<char*>(data) + i * sizeof(AudioUnitParameterID), i);
        return noErr;
    }
    case kAudioUnitProperty_ParameterInfo: {
        // Filled in place: what the unit writes before refusing stays in the host's record.
        AudioUnitParameterInfo info;
        std::memcpy(&info, data, sizeof info);
        const OSStatus r = GetParameterInfo(scope, element, info);
        // Written back before the status is returned, so the record is updated on refusal too.
        writeValue(data, info);
        return r;
    }
    case kAudioUnitProperty_ElementCount:
        writeValue(data, scopes_[scope].ElementCount());
        return noErr;
    case kAudioUnitProperty_Latency: writeValue(data, GetLatency()); return noErr;
    case kAudioUnitProperty_TailTime: writeValue(data, GetTailTime()); return noErr;
    case kAudioUnitProperty_MaximumFramesPerSlice:
        writeValue(data, maxFramesPerSlice_);
        return noErr;
    case kAudioUnitProperty_ParameterValueStrings: {
        CFArrayRef strings = nullptr;
        if (OSStatus r = GetParameterValueStrings(scope, element, &strings)) return r;
        writeValue(data, strings);
        return noErr;
    }
    case kAudioUnitProperty_LastRenderError:
        // Reading clears the error: a second read gives noErr unless another error has been stored
        // meanwhile. The exchange is one atomic step, so an error stored by another thread cannot
        // slip in between the read and the reset and be lost.
        writeValue(data, lastRenderError_.exchange(noErr));
        return noErr;
    case kAudioUnitProperty_FactoryPresets: {
        CFArrayRef presets = nullptr;
        if (OSStatus r = GetPresets(&presets)) return r;
        writeValue(data, presets);
        return noErr;
    }
    case kAudioUnitProperty_HostCallbacks: writeValue(data, hostCallbacks_); return noErr;
    default:
        // Write-only properties (connection, render callback) end here too.
        return kAudioUnitErr_InvalidProperty;
    }
}

// Sizes are checked case by case, since DoSetProperty does not compare them with the reported
// size. Most cases refuse a short value and ignore extra bytes; ClassInfo wants an exact size and
// HostCallbacks takes a shorter record.
OSStatus AUBase::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             const void* data, UInt32 size)
{
    switch (id) {
    case kAudioUnitProperty_ClassInfo: {
        if (size != sizeof(CFPropertyListRef)) return kAudio_ParamError;
        // The data holds a reference to the property list, not the list itself.
        const auto state = readValue<CFPropertyListRef>(data);
#if !defined(__APPLE__)
        // Only an object this instance handed out is ever read.
        if (std::find(handedOutStates_.begin(), handedOutStates_.end(), state) ==
            handedOutStates_.end())
            return kAudioUnitErr_InvalidPropertyValue;
#endif
        return RestoreState(state);
    }
    case kAudioUnitProperty_MakeConnection: {
        if (size < sizeof(AudioUnitConnection)) return kAudio_ParamError;
        const auto connection = readValue<AudioUnitConnection>(data);
        // The target input is named twice, in the record and by the element. A record for input 1
        // sent to element 0 is refused before connection_ changes.
        if (connection.destInputNumber != element) return kAudioUnitErr_InvalidElement;
        connection_ = connection;
        return noErr;
    }
    case kAudioUnitProperty_SampleRate: {
        if (size < sizeof(Float64)) return kAudio_ParamError;
        // Starts from the current format so that just the rate changes, then goes through
        // SetStreamFormat, which puts a new rate under the same checks as a full format.
        AudioStreamBasicDescription format = scopes_[scope].GetElement(element)->format;
        format.mSampleRate = readValue<Float64>(data);
        return SetStreamFormat(scope, element, format);
    }
    case kAudioUnitProperty_StreamFormat: {
        // The last field (reserved) may be left out.
        if (size < offsetof(AudioStreamBasicDescription, mReserved)) return kAudio_ParamError;
        // Zeroed first, so a 36-byte value without the reserved field leaves that field 0. A value
        // longer than 40 bytes is cut to 40.
        AudioStreamBasicDescription format{};
        std::memcpy(&format, data, std::min<size_t>(size, sizeof format));
        return SetStreamFormat(scope, element, format);
    }
    case kAudioUnitProperty_MaximumFramesPerSlice: {
        if (size < sizeof(UInt32)) return kAudio_ParamError;
        // The slice limit cannot change under an initialised unit; the host has to uninitialise it
        // first.
        if (initialized_) return kAudioUnitErr_Initialized;
        const auto frames = readValue<UInt32>(data);
        if (frames == 0 || frames > kMaxFramesPerSliceLimit)
            return kAudioUnitErr_InvalidPropertyValue;
        maxFramesPerSlice_ = frames;
        return noErr;
    }
    case kAudioUnitProperty_SetRenderCallback: {
        if (size < sizeof(AURenderCallbackStruct)) return kAudio_ParamError;
        const auto callback = readValue<AURenderCallbackStruct>(data);
        // Scope and element play no part here: the unit keeps one input callback. The reference is
        // stored before the procedure, so a reader that loads the new procedure and then the
        // reference does not find the earlier reference.
        inputRefCon_.store(callback.inputProcRefCon);
        inputProc_.store(callback.inputProc);
        return noErr;
    }
    case kAudioUnitProperty_HostCallbacks:
        // Cleared first so that callbacks absent from a shorter record become null instead of
        // keeping old values. A 32-byte record sets the first four pointers and leaves
        // transportStateProc2 null.
        hostCallbacks_ = HostCallbackInfo{};
        std::memcpy(&hostCallbacks_, data, std::min<size_t>(size, sizeof hostCallbacks_));
        return noErr;
    default: return kAudioUnitErr_PropertyNotWritable;
    }
}

// Either output pointer may be null when the host wants just the other answer or the status.
OSStatus AUBase::DoGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                                   AudioUnitElement element, UInt32* size, Boolean* writable)
{
    UInt32 dataSize = 0;
    bool canWrite = false;
    const OSStatus result = GetPropertyInfo(id, scope, element, dataSize, canWrite);
    // An implementation may have filled the outputs before it failed; zeroing them keeps half-made
    // answers from the host.
    if (result != noErr) {
        dataSize = 0;
        canWrite = false;
    }
    if (size) *size = dataSize;
    if (writable) *writable = canWrite ? 1 : 0;
    return result;
}

// On entry size holds the buffer's capacity, on return the bytes delivered, or 0 when the property
// is refused or reading it fails.
OSStatus AUBase::DoGetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                               AudioUnitElement element, void* data, UInt32* size)
{
    if (!size) return kAudio_ParamError;
    UInt32 dataSize = 0;
    bool writable = false;
    OSStatus result = GetPropertyInfo(id, scope, element, dataSize, writable);
    if (result != noErr) {
        *size = 0;
        return result;
    }
    // A size query ends here without calling GetProperty, so it neither creates a state object nor
    // clears the last render error.
    if (!data) {
        *size = dataSize;
        return noErr;
    }
    // Comes after the property check, so an unsupported property reports its own error even when
    // the capacity is 0.
    if (*size == 0) return kAudio_ParamError;
    // A larger buffer is fine: 16 bytes offered for an 8-byte latency get 8 written and size set
    // to 8.
    if (*size >= dataSize) {
        result = GetProperty(id, scope, element, data);
        *size = result == noErr ? dataSize : 0;
        return result;
    }
    // A short buffer gets the start of the property.
    std::vector<char> whole(dataSize);
    // GetProperty writes the full size, so it needs a buffer of its own here. With 8 bytes offered
    // for the 40-byte stream format, the host gets the sample rate and size stays 8. The temporary
    // starts as zeros, so a ParameterInfo read this way does not begin from the host's record, and
    // on failure nothing is copied back.
    result = GetProperty(id, scope, element, whole.data());
    if (result == noErr)
        std::memcpy(data, whole.data(), *size);
    else
        *size = 0;
    return result;
}

OSStatus AUBase::DoSetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                               AudioUnitElement element, const void* data, UInt32 size)
{
    // Null with size 0 is a request to remove the property's value, so it gets a different error
    // from a call where just one of the two is missing.
    if (!data && size == 0) return kAudioUnitErr_InvalidPropertyValue;  // nothing is removable
    if (!data || size == 0) return kAudio_ParamError;
    UInt32 dataSize = 0;
    bool writable = false;
    // Run for its scope and element checks; writable is not consulted. A write to a read-only
    // property is refused by the default case of SetProperty.
    if (OSStatus r = GetPropertyInfo(id, scope, element, dataSize, writable)) return r;
    const OSStatus result = SetProperty(id, scope, element, data, size);
    // Listeners hear of accepted writes alone, after the new value is in place. Writing the same
    // value again notifies them too.
    if (result == noErr) PropertyChanged(id, scope, element);
    return result;
}

}  // namespace ausdk
