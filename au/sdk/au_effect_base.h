// An Audio Unit effect with one processing kernel per channel.
//
// The effect base owns the kernels (made by the unit's NewKernel at Initialize, one per channel
// of output element 0, deleted by Cleanup), the bypass and in-place flags, and the render path:
// pull the input through the host's render callback (or the connection), hand each channel to
// its kernel, deliver the output in the host's buffers or in its own.
//
// Silence: an input slice that the host flags silent counts as silent for the kernels once a
// silent stretch of (latency + tail time) × sample rate frames has passed; the output is then
// flagged silent and holds only zeros.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "au_base.h"

namespace ausdk {

class AUEffectBase;

// One channel's processor.
class AUKernelBase {
public:
    explicit AUKernelBase(AUEffectBase* owner) : mAudioUnit(owner) {}
    virtual ~AUKernelBase() = default;
    AUKernelBase(const AUKernelBase&) = delete;
    AUKernelBase& operator=(const AUKernelBase&) = delete;

    // [audio-thread or while not rendering] Back to the defined start state.
    virtual void Reset() {}
    // [audio-thread] `frames` samples from `source` to `destination`, `stride` samples apart
    // (the channel count of an interleaved buffer, else 1); they may be the same memory.
    // `silence` enters true when the input counts as silent; clearing it marks output sound.
    // Called by the effect base's default ProcessChannels; a unit that renders all its channels
    // together there needs no Process of its kernels (this one leaves everything as it is).
    virtual void Process(const Float32* source, Float32* destination, UInt32 frames, UInt32 stride,
                         bool& silence)
    {
        (void)source, (void)destination, (void)frames, (void)stride, (void)silence;
    }

    void SetChannelNum(UInt32 channel) { mChannelNum = channel; }
    UInt32 GetChannelNum() const { return mChannelNum; }

protected:
    AUEffectBase* mAudioUnit;
    UInt32 mChannelNum = 0;
};

class AUEffectBase : public AUBase {
public:
    AUEffectBase(AudioComponentInstance instance, bool processesInPlace = true);
    ~AUEffectBase() override;

    OSStatus Initialize() override;
    void Cleanup() override;
    // Resets every kernel, in channel order.
    OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override;

    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& size, bool& writable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* data) override;
    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         const void* data, UInt32 size) override;

    // A new kernel for one channel, or null when the unit has none (initialisation fails).
    virtual AUKernelBase* NewKernel() { return nullptr; }

    // [audio-thread] One slice of every channel: channel c reads `frames` samples from
    // sources[c] and writes them to destinations[c], `stride` samples apart (they may be the same
    // memory). `silence` enters true when the input counts as silent; leaving it true flags the
    // output silent. The default runs each channel's kernel in channel order (the output is
    // silent when no kernel clears the flag); a unit whose kernels run better together
    // overrides it.
    virtual void ProcessChannels(const Float32* const* sources, Float32* const* destinations,
                                 UInt32 channels, UInt32 frames, UInt32 stride, bool& silence);

    // [thread-safe] A global parameter; 0 for an ID the unit does not have.
    using AUBase::GetParameter;
    using AUBase::SetParameter;
    AudioUnitParameterValue GetParameter(AudioUnitParameterID id)
    {
        return Globals().HasParameter(id) ? Globals().GetParameter(id) : 0.0f;
    }
    void SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value)
    {
        if (Globals().HasParameter(id)) Globals().SetParameter(id, value);
    }
    // The sample rate of output element 0.
    Float64 GetSampleRate() { return OutputFormat().mSampleRate; }

    bool ProcessesInPlace() const { return inPlace_.load(); }
    bool IsBypassEffect() const { return bypass_.load(); }

    // [audio-thread] The render selector.
    OSStatus DoRender(AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                      UInt32 bus, UInt32 frames, AudioBufferList* ioData);

    OSStatus AddRenderNotify(AURenderCallback proc, void* refCon);
    OSStatus RemoveRenderNotify(AURenderCallback proc, void* refCon);

private:
    OSStatus RenderSlice(AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                         UInt32 frames, AudioBufferList* ioData);
    OSStatus PullInput(AudioUnitRenderActionFlags& flags, const AudioTimeStamp* timeStamp,
                       UInt32 frames, UInt32 buffers, UInt32 bufferBytes);
    void Notify(AudioUnitRenderActionFlags stage, AudioUnitRenderActionFlags* flags,
                const AudioTimeStamp* timeStamp, UInt32 bus, UInt32 frames,
                AudioBufferList* ioData);
    // True when this slice's silent input counts as silent for the kernels.
    bool InputCountsAsSilent(bool inputSilent, UInt32 frames);

    std::vector<std::unique_ptr<AUKernelBase>> kernels_;
    std::vector<const Float32*> sources_;  // per channel, for the slice being rendered
    std::vector<Float32*> destinations_;
    std::vector<Float32> inputStorage_;
    std::vector<Float32> outputStorage_;
    std::vector<uint8_t> inputListStorage_;  // an AudioBufferList with one buffer per channel
    AudioBufferList* inputList_ = nullptr;
    UInt32 bufferFloats_ = 0;  // floats per buffer of the storage

    std::atomic<bool> bypass_{false};
    std::atomic<bool> inPlace_;
    uint64_t silentFrames_ = 0;  // silent input frames in a row before the current slice

    static constexpr int kRenderNotifySlots = 8;
    struct RenderNotify {
        std::atomic<AURenderCallback> proc{nullptr};
        std::atomic<void*> refCon{nullptr};
    };
    RenderNotify notify_[kRenderNotifySlots];
};

}  // namespace ausdk
