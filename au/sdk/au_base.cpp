// Elements, parameters, listeners and the initialise state machine of an Audio Unit.
#include "au_base.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ausdk {

namespace {

// Keeps what a unit must remember between host calls: elements with their formats and parameters,
// the initialised flag and the property listeners. CreateElements has to run before formats or
// parameters are reached, since the scopes start empty. DoInitialize and DoCleanup move the unit
// between its two states, and SetStreamFormat allows a change of format only while it is
// uninitialised. Parameter calls pass through CheckElement and HasParameter before they touch the
// atomic value. Hooks that a unit does not override do nothing or answer with an error.
bool sameFormat(const AudioStreamBasicDescription& a, const AudioStreamBasicDescription& b)
{
    // mReserved is left out of the comparison, because SetStreamFormat stores it as 0 whatever the
    // host sent.
    return a.mSampleRate == b.mSampleRate && a.mFormatID == b.mFormatID &&
           a.mFormatFlags == b.mFormatFlags && a.mBytesPerPacket == b.mBytesPerPacket &&
           a.mFramesPerPacket == b.mFramesPerPacket && a.mBytesPerFrame == b.mBytesPerFrame &&
           a.mChannelsPerFrame == b.mChannelsPerFrame && a.mBitsPerChannel == b.mBitsPerChannel;
}

}  // namespace

AudioStreamBasicDescription canonicalFormat(Float64 sampleRate, UInt32 channels)
{
    AudioStreamBasicDescription format{};
    format.mSampleRate = sampleRate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags =
        kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    // In the non-interleaved layout a buffer carries one channel, so a frame is 4 bytes whatever
    // the channel count: stereo is two buffers of 4-byte frames, not one of 8-byte frames.
    format.mBytesPerPacket = sizeof(Float32);
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = sizeof(Float32);
    format.mChannelsPerFrame = channels;
    format.mBitsPerChannel = 32;
    return format;
}

void AUElement::UseIndexedParameters(UInt32 count)
{
    // Replaces the whole array, so no other thread may be reading parameters at this point.
    parameters_.reset(new std::atomic<float>[count]);
    // The explicit stores give the values a defined start; before C++20 a default-constructed
    // atomic holds no usable value.
    for (UInt32 i = 0; i < count; ++i) parameters_[i].store(0.0f);
    parameterCount_ = count;
}

void AUScope::SetElementCount(UInt32 count)
{
    while (elements_.size() < count) elements_.push_back(std::make_unique<AUElement>());
    // The loop above does the growing, because resize alone would add null pointers. What is left
    // for resize is to shrink, which destroys the elements past count.
    elements_.resize(count);
}

AUBase::AUBase(AudioComponentInstance instance, UInt32 inputs, UInt32 outputs)
    : instance_(instance), inputCount_(inputs), outputCount_(outputs)
{
}

AUBase::~AUBase()
{
    // The unit still owns a reference to the state objects it kept for the host, so they are
    // released with it.
    for (CFPropertyListRef state : handedOutStates_) CFRelease(state);
    // CFRelease must not be given null, and the name is null until one has been set.
    if (presetName_) CFRelease(presetName_);
}

void AUBase::CreateElements()
{
    // A derived constructor can call this early to reach Globals(), and PostConstructor can call
    // it again without effect.
    if (elementsCreated_) return;
    scopes_[kAudioUnitScope_Global].SetElementCount(1);
    scopes_[kAudioUnitScope_Input].SetElementCount(inputCount_);
    scopes_[kAudioUnitScope_Output].SetElementCount(outputCount_);
    elementsCreated_ = true;
}

// The base has no audio memory to clear; AUEffectBase overrides this to reset its kernels.
OSStatus AUBase::Reset(AudioUnitScope, AudioUnitElement) { return noErr; }

OSStatus AUBase::DoInitialize()
{
    // A repeated initialise succeeds without running Initialize again, so existing kernels and
    // buffers stay as they are.
    if (initialized_) return noErr;
    OSStatus result;
    try {
        result = Initialize();
    } catch (...) {
        // Cleanup is called directly, because DoCleanup would return at once while initialized_ is
        // still false. The exception then goes on to the caller.
        Cleanup();
        throw;
    }
    // Raised only after success, so DoRender refuses to run on a half-made unit.
    if (result == noErr) initialized_ = true;
    return result;
}

void AUBase::DoCleanup()
{
    if (!initialized_) return;
    Cleanup();
    initialized_ = false;
}

// The scope is checked before the element, which gives the two failures different codes. After
// noErr, scopes_[scope].GetElement(element) is not null, and the callers dereference it on that
// promise.
OSStatus AUBase::CheckElement(AudioUnitScope scope, AudioUnitElement element)
{
    AUScope* found = FindScope(scope);
    if (!found) return kAudioUnitErr_InvalidScope;
    return found->GetElement(element) ? noErr : kAudioUnitErr_InvalidElement;
}

bool AUBase::ValidFormat(const AudioStreamBasicDescription& f) const
{
    const bool nonInterleaved = (f.mFormatFlags & kAudioFormatFlagIsNonInterleaved) != 0;
    // Bytes of one frame in one buffer: interleaved stereo needs 4 * 2 = 8, non-interleaved stereo
    // 4. The format's frame and packet sizes must both match this.
    const UInt32 frameBytes = sizeof(Float32) * (nonInterleaved ? 1 : f.mChannelsPerFrame);
    return f.mFormatID == kAudioFormatLinearPCM && (f.mFormatFlags & kAudioFormatFlagIsFloat) &&
           !(f.mFormatFlags & (kAudioFormatFlagIsBigEndian | kAudioFormatFlagIsSignedInteger)) &&
           f.mBitsPerChannel == 32 && f.mFramesPerPacket == 1 && f.mChannelsPerFrame >= 1 &&
           f.mChannelsPerFrame <= kMaxChannels && f.mBytesPerFrame == frameBytes &&
           f.mBytesPerPacket == frameBytes && std::isfinite(f.mSampleRate) &&
           f.mSampleRate >= kMinSampleRate && f.mSampleRate <= kMaxSampleRate;
}

OSStatus AUBase::SetStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                 const AudioStreamBasicDescription& format)
{
    if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output)
        return kAudioUnitErr_InvalidScope;
    if (OSStatus r = CheckElement(scope, element)) return r;
    AUElement& target = *scopes_[scope].GetElement(element);
    // Initialize sizes its buffers from the formats, so they are frozen until cleanup. Setting the
    // same format again is accepted, as it changes nothing.
    if (initialized_)
        return sameFormat(target.format, format) ? noErr : kAudioUnitErr_PropertyNotWritable;
    if (!ValidFormat(format)) return kAudioUnitErr_FormatNotSupported;
    target.format = format;
    target.format.mReserved = 0;
    return noErr;
}

OSStatus AUBase::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&)
{
    return kAudioUnitErr_InvalidParameter;
}

OSStatus AUBase::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, CFArrayRef*)
{
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::GetPresets(CFArrayRef*) const { return kAudioUnitErr_InvalidProperty; }

OSStatus AUBase::GetParameter(AudioUnitParameterID id, AudioUnitScope scope,
                              AudioUnitElement element, AudioUnitParameterValue& value)
{
    // On an error return, value is left untouched.
    if (OSStatus r = CheckElement(scope, element)) return r;
    const AUElement& target = *scopes_[scope].GetElement(element);
    if (!target.HasParameter(id)) return kAudioUnitErr_InvalidParameter;
    value = target.GetParameter(id);
    return noErr;
}

// The last argument, the buffer offset, is ignored: a value applies from the moment it is stored,
// not from a frame within the slice.
OSStatus AUBase::SetParameter(AudioUnitParameterID id, AudioUnitScope scope,
                              AudioUnitElement element, AudioUnitParameterValue value, UInt32)
{
    if (OSStatus r = CheckElement(scope, element)) return r;
    AUElement& target = *scopes_[scope].GetElement(element);
    if (!target.HasParameter(id)) return kAudioUnitErr_InvalidParameter;
    // Every value is kept as given, out of range or not a number included: the unit reads it
    // as it is and makes it safe where it is used.
    target.SetParameter(id, value);
    return noErr;
}

OSStatus AUBase::ScheduleParameters(const AudioUnitParameterEvent* events, UInt32 count)
{
    // A null list is accepted when count is 0, since nothing is read from it.
    if (!events && count > 0) return kAudio_ParamError;
    for (UInt32 i = 0; i < count; ++i) {
        const AudioUnitParameterEvent& e = events[i];
        // A ramp is reduced to its end: one from 0.2 to 0.8 stores 0.8 at once.
        const float value = e.eventType == kParameterEvent_Ramped ? e.eventValues.ramp.endValue
                                                                  : e.eventValues.immediate.value;
        // Stops at the first refused event; the events before it have already taken effect.
        if (OSStatus r = SetParameter(e.parameter, e.scope, e.element, value, 0)) return r;
    }
    return noErr;
}

OSStatus AUBase::AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                     void* userData)
{
    if (!proc) return kAudio_ParamError;
    // Duplicates are not filtered, so a listener added twice is called twice.
    listeners_.push_back({id, proc, userData});
    return noErr;
}

// With matchUserData false, every entry with this property and procedure goes, whatever its user
// data. Finding no match still counts as success.
OSStatus AUBase::RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                        void* userData, bool matchUserData)
{
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [&](const Listener& l) {
                                        return l.id == id && l.proc == proc &&
                                               (!matchUserData || l.userData == userData);
                                    }),
                     listeners_.end());
    return noErr;
}

void AUBase::PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element)
{
    // A copy: a listener may remove itself.
    const std::vector<Listener> current = listeners_;
    // Walks the copy, so listeners added or removed by a callback count from the next notification
    // on.
    for (const Listener& l : current)
        if (l.id == id) l.proc(l.userData, instance_, id, scope, element);
}

}  // namespace ausdk
