// Kernels, bypass, in-place processing and the render path of an Audio Unit effect.
#include "au_effect_base.h"

#include <cmath>
#include <cstring>

namespace ausdk {

namespace {

// Runs an effect one slice at a time. Initialize makes a kernel per channel and sizes the buffers
// from the formats and the maximum slice, and rendering relies on those staying unchanged until
// Cleanup. DoRender checks the call and notifies listeners before and after RenderSlice, which
// pulls the input, settles where the output goes, and then copies for bypass or hands the channels
// to ProcessChannels. A silence flag from the input is held back by InputCountsAsSilent until the
// tail has run out, and the result is reported to the host.
bool isNonInterleaved(const AudioStreamBasicDescription& format)
{
    return (format.mFormatFlags & kAudioFormatFlagIsNonInterleaved) != 0 ||
           format.mChannelsPerFrame == 1;
}

// The interface declares mBuffers with one element, but a list really holds mNumberBuffers of
// them, so callers index past the first.
AudioBuffer* buffersOf(AudioBufferList* list) { return list->mBuffers; }

// Whether an input made with a connection can be pulled: on Linux only in a host that provides
// the render call.
bool canPullConnection()
{
#if defined(__APPLE__)
    return true;
#else
    return AudioUnitRender != nullptr;
#endif
}

}  // namespace

// An effect has one input and one output element. The in-place setting given here is a starting
// value that SetProperty can change.
AUEffectBase::AUEffectBase(AudioComponentInstance instance, bool processesInPlace)
    : AUBase(instance, 1, 1), inPlace_(processesInPlace)
{
}

AUEffectBase::~AUEffectBase() = default;

OSStatus AUEffectBase::Initialize()
{
    const AudioStreamBasicDescription& in = InputFormat();
    const AudioStreamBasicDescription& out = OutputFormat();
    // No list of supported configurations: equal, non-zero channel counts in one layout.
    if (in.mChannelsPerFrame == 0 || in.mChannelsPerFrame != out.mChannelsPerFrame ||
        isNonInterleaved(in) != isNonInterleaved(out))
        return kAudioUnitErr_FormatNotSupported;
    const UInt32 channels = out.mChannelsPerFrame;

    // Kernels from an earlier attempt are dropped, so the list matches the present channel count.
    kernels_.clear();
    for (UInt32 c = 0; c < channels; ++c) {
        std::unique_ptr<AUKernelBase> kernel(NewKernel());
        if (!kernel) {
            kernels_.clear();
            return kAudioUnitErr_FailedInitialization;
        }
        // The number is set before the kernel can be reset or run, since a kernel may use it to
        // find its channel's data.
        kernel->SetChannelNum(c);
        kernels_.push_back(std::move(kernel));
    }

    sources_.assign(channels, nullptr);
    destinations_.assign(channels, nullptr);
    const UInt32 buffers = isNonInterleaved(out) ? channels : 1;
    // Floats in one buffer. For stereo at 1156 frames, planar gives 2 buffers of 1156 floats and
    // interleaved 1 buffer of 2312, so the total is the same.
    bufferFloats_ = GetMaxFramesPerSlice() * (channels / buffers);
    inputStorage_.assign(size_t(bufferFloats_) * buffers, 0.0f);
    outputStorage_.assign(size_t(bufferFloats_) * buffers, 0.0f);
    // A buffer list has variable length: the part before mBuffers plus one AudioBuffer per buffer.
    // The storage must not be resized while inputList_ points into it.
    inputListStorage_.assign(offsetof(AudioBufferList, mBuffers) + sizeof(AudioBuffer) * buffers,
                             0);
    inputList_ = reinterpret_cast<AudioBufferList*>(inputListStorage_.data());
    silentFrames_ = 0;
    return noErr;
}

void AUEffectBase::Cleanup()
{
    kernels_.clear();
    // DoRender treats a null list as uninitialised. The sample storage itself is kept until the
    // next Initialize assigns it again.
    inputList_ = nullptr;
}

// Scope and element are ignored: the whole effect is reset. The silence count restarts too, so the
// next silent input is given a full tail again.
OSStatus AUEffectBase::Reset(AudioUnitScope, AudioUnitElement)
{
    for (auto& kernel : kernels_) kernel->Reset();
    silentFrames_ = 0;
    return noErr;
}

OSStatus AUEffectBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                                       AudioUnitElement element, UInt32& size, bool& writable)
{
    // These two properties belong to the effect level and exist on the global scope only; other
    // IDs go on to AUBase.
    if (id == kAudioUnitProperty_BypassEffect || id == kAudioUnitProperty_InPlaceProcessing) {
        if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
        size = sizeof(UInt32);
        writable = true;
        return noErr;
    }
    return AUBase::GetPropertyInfo(id, scope, element, size, writable);
}

OSStatus AUEffectBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                   AudioUnitElement element, void* data)
{
    if (id == kAudioUnitProperty_BypassEffect || id == kAudioUnitProperty_InPlaceProcessing) {
        const UInt32 value = (id == kAudioUnitProperty_BypassEffect ? bypass_ : inPlace_) ? 1 : 0;
        // Copied as bytes, so the host's pointer needs no particular alignment.
        std::memcpy(data, &value, sizeof value);
        return noErr;
    }
    return AUBase::GetProperty(id, scope, element, data);
}

OSStatus AUEffectBase::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                   AudioUnitElement element, const void* data, UInt32 size)
{
    if (id == kAudioUnitProperty_BypassEffect || id == kAudioUnitProperty_InPlaceProcessing) {
        if (size != sizeof(UInt32)) return kAudio_ParamError;
        UInt32 value;
        std::memcpy(&value, data, sizeof value);
        if (id == kAudioUnitProperty_InPlaceProcessing) {
            inPlace_ = value != 0;
            return noErr;
        }
        // The exchange returns the old state in the same step, so the reset below follows a real
        // change from bypassed to active and not a repeated write of 0.
        const bool wasBypassed = bypass_.exchange(value != 0);
        // Leaving bypass starts the kernels again from cleared memories.
        if (wasBypassed && value == 0 && IsInitialized()) Reset(kAudioUnitScope_Global, 0);
        return noErr;
    }
    return AUBase::SetProperty(id, scope, element, data, size);
}

OSStatus AUEffectBase::AddRenderNotify(AURenderCallback proc, void* refCon)
{
    if (!proc) return kAudio_ParamError;
    for (RenderNotify& slot : notify_) {
        // A null procedure marks a free slot. The table has a fixed size, and when it is full the
        // call fails with kAudio_MemFullError.
        if (!slot.proc.load()) {
            // The context is stored before the procedure, because Notify looks at the procedure
            // first: once it sees the new one, the matching context is already there.
            slot.refCon.store(refCon);
            slot.proc.store(proc);
            return noErr;
        }
    }
    return kAudio_MemFullError;
}

OSStatus AUEffectBase::RemoveRenderNotify(AURenderCallback proc, void* refCon)
{
    for (RenderNotify& slot : notify_)
        if (slot.proc.load() == proc && slot.refCon.load() == refCon) slot.proc.store(nullptr);
    return noErr;
}

void AUEffectBase::Notify(AudioUnitRenderActionFlags stage, AudioUnitRenderActionFlags* flags,
                          const AudioTimeStamp* timeStamp, UInt32 bus, UInt32 frames,
                          AudioBufferList* ioData)
{
    for (RenderNotify& slot : notify_) {
        // Loaded once, so the pointer tested for null is the one that gets called even if the slot
        // is cleared meanwhile.
        const AURenderCallback proc = slot.proc.load();
        if (!proc) continue;
        // Each listener gets its own copy of the flags, so what it writes there reaches neither
        // the render nor the next listener.
        AudioUnitRenderActionFlags notifyFlags = *flags | stage;
        proc(slot.refCon.load(), &notifyFlags, timeStamp, bus, frames, ioData);
    }
}

OSStatus AUEffectBase::DoRender(AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                                UInt32 bus, UInt32 frames, AudioBufferList* ioData)
{
    if (!flags || !timeStamp || !ioData) return kAudio_ParamError;
    if (bus != 0) return kAudioUnitErr_InvalidElement;
    if (!IsInitialized() || !inputList_) return kAudioUnitErr_Uninitialized;
    // The buffers hold the maximum slice and no more, so a longer one is refused before listeners
    // or input are called.
    if (frames > GetMaxFramesPerSlice()) {
        SetLastRenderError(kAudioUnitErr_TooManyFramesToProcess);
        return kAudioUnitErr_TooManyFramesToProcess;
    }
    Notify(kAudioUnitRenderAction_PreRender, flags, timeStamp, bus, frames, ioData);
    const OSStatus result = RenderSlice(flags, timeStamp, frames, ioData);
    if (result != noErr) SetLastRenderError(result);
    // Sent after a failed slice as well, so listeners see the two stages in pairs.
    Notify(kAudioUnitRenderAction_PostRender, flags, timeStamp, bus, frames, ioData);
    return result;
}

OSStatus AUEffectBase::PullInput(AudioUnitRenderActionFlags& flags, const AudioTimeStamp* timeStamp,
                                 UInt32 frames, UInt32 buffers, UInt32 bufferBytes)
{
    // The host fills these buffers or points them at its own memory.
    inputList_->mNumberBuffers = buffers;
    // The list is rebuilt for every slice, because the source may have pointed it at its own
    // memory last time.
    for (UInt32 b = 0; b < buffers; ++b) {
        AudioBuffer& buffer = buffersOf(inputList_)[b];
        // Channels in one buffer: for stereo, 2 / 2 = 1 when planar and 2 / 1 = 2 when
        // interleaved.
        buffer.mNumberChannels = OutputFormat().mChannelsPerFrame / buffers;
        buffer.mDataByteSize = bufferBytes;
        buffer.mData = inputStorage_.data() + size_t(b) * bufferFloats_;
    }
    OSStatus result;
    // A render callback wins over a connection when both are set.
    if (const AURenderCallback proc = inputProc_.load()) {
        result = proc(inputRefCon_.load(), &flags, timeStamp, 0, frames, inputList_);
    } else if (connection_.sourceAudioUnit && canPullConnection()) {
        result = AudioUnitRender(connection_.sourceAudioUnit, &flags, timeStamp,
                                 connection_.sourceOutputNumber, frames, inputList_);
    } else {
        return kAudioUnitErr_NoConnection;
    }
    if (result != noErr) return result;
    // The source may have rewritten the list, so the buffer count, pointers and sizes are checked
    // again before samples are read.
    if (inputList_->mNumberBuffers != buffers) return kAudio_ParamError;
    for (UInt32 b = 0; b < buffers; ++b) {
        const AudioBuffer& buffer = buffersOf(inputList_)[b];
        if (!buffer.mData || buffer.mDataByteSize < bufferBytes) return kAudio_ParamError;
    }
    return noErr;
}

void AUEffectBase::ProcessChannels(const Float32* const* sources, Float32* const* destinations,
                                   UInt32 channels, UInt32 frames, UInt32 stride, bool& silence)
{
    bool sound = false;
    for (UInt32 c = 0; c < channels && c < kernels_.size(); ++c) {
        // Each kernel starts from the input's silence state in a variable of its own, so one
        // kernel's answer does not affect the next. The output counts as silent only if every
        // kernel that ran reports silence.
        bool kernelSilence = silence;
        kernels_[c]->Process(sources[c], destinations[c], frames, stride, kernelSilence);
        sound = sound || !kernelSilence;
    }
    silence = !sound;
}

// Says whether silent input may be treated as silence yet, or whether the effect is still ringing.
// Sound sets the count back to 0.
bool AUEffectBase::InputCountsAsSilent(bool inputSilent, UInt32 frames)
{
    if (!inputSilent) {
        silentFrames_ = 0;
        return false;
    }
    const double seconds = GetLatency() + (SupportsTail() ? GetTailTime() : 0.0);
    // The latency and tail in whole frames, rounded up. A 0.5 s tail at 44100 Hz gives 22050; with
    // slices of 512, the 44th silent slice starts at 22016 and still counts as sounding, the 45th
    // at 22528 counts as silent.
    const double span = std::ceil(seconds * GetSampleRate());
    const bool silent = span <= 0.0 || double(silentFrames_) >= span;
    // Added after the comparison, so the decision rests on the silence before this slice.
    silentFrames_ += frames;
    return silent;
}

OSStatus AUEffectBase::RenderSlice(AudioUnitRenderActionFlags* flags,
                                   const AudioTimeStamp* timeStamp, UInt32 frames,
                                   AudioBufferList* ioData)
{
    const AudioStreamBasicDescription& format = OutputFormat();
    const UInt32 channels = format.mChannelsPerFrame;
    const bool planar = isNonInterleaved(format);
    const UInt32 buffers = planar ? channels : 1;
    const UInt32 stride = planar ? 1 : channels;
    // Bytes used in one buffer: 512 stereo frames take 4096 when interleaved, or 2048 in each
    // planar buffer.
    const UInt32 bufferBytes = frames * sizeof(Float32) * stride;

    // The output list is checked before the input is pulled, so a refused call does not use up the
    // source's audio. A null mData is allowed and is filled in below.
    if (ioData->mNumberBuffers != buffers) return kAudio_ParamError;
    AudioBuffer* out = buffersOf(ioData);
    for (UInt32 b = 0; b < buffers; ++b)
        if (out[b].mData && out[b].mDataByteSize < bufferBytes) return kAudio_ParamError;

    // The source gets a copy of the flags; its silence bit is read from there and the host's flags
    // stay unchanged until the outcome is known.
    AudioUnitRenderActionFlags pullFlags = *flags;
    if (OSStatus r = PullInput(pullFlags, timeStamp, frames, buffers, bufferBytes)) return r;
    const bool inputSilent = (pullFlags & kAudioUnitRenderAction_OutputIsSilence) != 0;

    AudioBuffer* in = buffersOf(inputList_);
    for (UInt32 b = 0; b < buffers; ++b) {
        Float32* own = inputStorage_.data() + size_t(b) * bufferFloats_;
        if (!out[b].mData) {
            // Our own memory: the input buffer itself when in place (and the input is ours).
            const bool reuseInput = ProcessesInPlace() && in[b].mData == own;
            out[b].mData = reuseInput ? own : outputStorage_.data() + size_t(b) * bufferFloats_;
        }
        // The host's buffer may be larger, so its size is set to the bytes this slice really
        // fills.
        out[b].mDataByteSize = bufferBytes;
    }

    if (IsBypassEffect()) {
        // memmove allows for input and output that overlap, and buffers that are already shared
        // need no copy. Bypass adds no tail, so the input's silence flag is passed straight on.
        for (UInt32 b = 0; b < buffers; ++b)
            if (out[b].mData != in[b].mData) std::memmove(out[b].mData, in[b].mData, bufferBytes);
        if (inputSilent)
            *flags |= kAudioUnitRenderAction_OutputIsSilence;
        else
            *flags &= ~kAudioUnitRenderAction_OutputIsSilence;
        return noErr;
    }

    bool silence = InputCountsAsSilent(inputSilent, frames);
    // Limits the loop to the pointer arrays that Initialize sized.
    const UInt32 served = channels < sources_.size() ? channels : UInt32(sources_.size());
    for (UInt32 c = 0; c < served; ++c) {
        // For channel 1 of interleaved stereo this gives buffer 0, offset 1 and stride 2, hence
        // samples 1, 3, 5; planar gives buffer 1, offset 0 and stride 1.
        const UInt32 b = planar ? c : 0;
        const UInt32 offset = planar ? 0 : c;
        sources_[c] = static_cast<const Float32*>(in[b].mData) + offset;
        destinations_[c] = static_cast<Float32*>(out[b].mData) + offset;
    }
    // silence goes in as the state of the input and comes back as the state of the output. When
    // processing in place, a channel's source and destination are the same memory.
    ProcessChannels(sources_.data(), destinations_.data(), served, frames, stride, silence);
    if (silence)
        *flags |= kAudioUnitRenderAction_OutputIsSilence;
    else
        *flags &= ~kAudioUnitRenderAction_OutputIsSilence;
    // A slice flagged silent holds only zeros, in place or not.
    if (*flags & kAudioUnitRenderAction_OutputIsSilence)
        for (UInt32 b = 0; b < buffers; ++b) std::memset(out[b].mData, 0, bufferBytes);
    return noErr;
}

}  // namespace ausdk
