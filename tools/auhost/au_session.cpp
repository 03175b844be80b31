/*
 * Renders through an Audio Unit by laying channel arrays out as the stream wants them and reading
 * the result back. configure() comes first: it fixes the layout and installs inputCallback().
 * render() then fills input_, builds the output list and calls the unit, which pulls its input
 * through the callback during that call. The two share the slice's frame count, mode and sample
 * time, and a failure flag.
 */
#include "au_session.h"

#include <cstddef>
#include <cstring>

namespace fenmoor::auhost {

AudioStreamBasicDescription streamFormat(UInt32 channels, double sampleRate, bool interleaved)
{
    AudioStreamBasicDescription format{};
    format.mSampleRate = sampleRate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked |
                          (interleaved ? 0u : UInt32(kAudioFormatFlagIsNonInterleaved));
    // Counts one buffer's bytes per frame: stereo gives 8 interleaved and 4 with a buffer per
    // channel, while mChannelsPerFrame is 2 in both.
    const UInt32 frameBytes = sizeof(float) * (interleaved ? channels : 1);
    format.mBytesPerPacket = frameBytes;
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = frameBytes;
    format.mChannelsPerFrame = channels;
    format.mBitsPerChannel = 32;
    return format;
}

OSStatus Session::configure(const StreamSetup& setup)
{
    const AudioStreamBasicDescription format =
        streamFormat(setup.channels, setup.sampleRate, setup.interleaved);
    return configure(format, format, setup.maxFrames);
}

OSStatus Session::configure(const AudioStreamBasicDescription& input,
                            const AudioStreamBasicDescription& output, UInt32 maxFrames)
{
    channels_ = output.mChannelsPerFrame;
    // A single channel looks the same in both layouts and is treated as one buffer per channel.
    interleaved_ = channels_ > 1 && !(output.mFormatFlags & kAudioFormatFlagIsNonInterleaved);
    // The callback first: a session always takes over the input, even when the unit refuses
    // a format while initialised.
    const AURenderCallbackStruct callback{inputCallback, this};
    if (OSStatus r =
            unit_.set(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, callback))
        return r;
    if (OSStatus r = unit_.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, input))
        return r;
    if (OSStatus r = unit_.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, output))
        return r;
    return unit_.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                     maxFrames);
}

OSStatus Session::setParameters(const float values[controlCount])
{
    // The array index is the parameter id. On a failure the values before it stay set.
    for (UInt32 id = 0; id < UInt32(controlCount); ++id)
        if (OSStatus r = unit_.setParameter(id, kAudioUnitScope_Global, 0, values[id])) return r;
    return noErr;
}

// refCon is the session's own address, so a configured session must not move or go away while the
// unit can still render.
OSStatus Session::inputCallback(void* refCon, AudioUnitRenderActionFlags* flags,
                                const AudioTimeStamp* timeStamp, UInt32 bus, UInt32 frames,
                                AudioBufferList* ioData)
{
    auto* self = static_cast<Session*>(refCon);
    ++self->inputPulls_;
    // The unit must pass the render's time stamp, bus 0 and frame count, and a list that fits.
    if (!flags || !timeStamp || timeStamp->mSampleTime != self->sampleTime_ || bus != 0 ||
        frames != self->frames_ || !ioData || ioData->mNumberBuffers != self->bufferCount()) {
        // Remembered so that render() fails even when the unit swallows this status.
        self->callbackFailed_ = true;
        return kAudio_ParamError;
    }
    // Bytes in one buffer: 256 stereo frames take 2048 interleaved, or 1024 in each of two
    // buffers.
    const UInt32 bytes = frames * self->stride() * sizeof(float);
    for (UInt32 b = 0; b < self->bufferCount(); ++b) {
        AudioBuffer& buffer = ioData->mBuffers[b];
        float* source = self->input_.data() + size_t(b) * frames * self->stride();
        // A null pointer asks the host for memory, so the buffer is aimed into input_, which holds
        // until the next render() refills it. Otherwise mDataByteSize is the room available, and
        // is then set to the bytes written.
        if (!buffer.mData || self->mode_.pointInputAtHost) {
            buffer.mData = source;
            buffer.mDataByteSize = bytes;
        } else if (buffer.mDataByteSize >= bytes) {
            std::memcpy(buffer.mData, source, bytes);
            buffer.mDataByteSize = bytes;
        } else {
            self->callbackFailed_ = true;
            return kAudio_ParamError;
        }
    }
    if (self->mode_.flagInputSilent) *flags |= kAudioUnitRenderAction_OutputIsSilence;
    return noErr;
}

OSStatus Session::render(const float* const* in, float* const* out, UInt32 frames,
                         const RenderMode& mode, AudioUnitRenderActionFlags* flagsOut)
{
    const UInt32 buffers = bufferCount();
    const UInt32 perBuffer = frames * stride();
    mode_ = mode;
    frames_ = frames;
    callbackFailed_ = false;

    input_.assign(size_t(perBuffer) * buffers, 0.0f);
    // For stereo and 256 frames, frame 3 of channel 1 goes to 3 * 2 + 1 = 7 interleaved, or 1 *
    // 256 + 3 = 259 otherwise.
    for (UInt32 c = 0; c < channels_; ++c)
        for (UInt32 i = 0; i < frames; ++i)
            input_[interleaved_ ? size_t(i) * channels_ + c : size_t(c) * frames + i] = in[c][i];

    output_.assign(size_t(perBuffer) * buffers, 0.0f);
    // AudioBufferList declares an array of one buffer, so the size for more is worked out from the
    // array's offset.
    outputList_.assign(offsetof(AudioBufferList, mBuffers) + sizeof(AudioBuffer) * buffers, 0);
    auto* list = reinterpret_cast<AudioBufferList*>(outputList_.data());
    list->mNumberBuffers = buffers;
    for (UInt32 b = 0; b < buffers; ++b) {
        list->mBuffers[b].mNumberChannels = stride();
        list->mBuffers[b].mDataByteSize = perBuffer * sizeof(float);
        list->mBuffers[b].mData =
            mode.unitOutputBuffers ? nullptr : output_.data() + size_t(b) * perBuffer;
    }

    AudioTimeStamp timeStamp{};
    timeStamp.mSampleTime = sampleTime_;
    timeStamp.mFlags = kAudioTimeStampSampleTimeValid;
    AudioUnitRenderActionFlags flags = 0;
    const OSStatus result = unit_.render(&flags, &timeStamp, 0, frames, list);
    if (flagsOut) *flagsOut = flags;
    if (result != noErr) return result;
    if (callbackFailed_) return kAudio_ParamError;
    // A render that failed has returned above, which leaves the time where it was.
    sampleTime_ += frames;

    for (UInt32 b = 0; b < buffers; ++b)
        if (!list->mBuffers[b].mData || list->mBuffers[b].mDataByteSize < perBuffer * sizeof(float))
            return kAudio_ParamError;
    for (UInt32 c = 0; c < channels_; ++c) {
        // Read through the list and not from output_, as the unit may have put its own pointers
        // there.
        const auto* data = static_cast<const float*>(list->mBuffers[interleaved_ ? 0 : c].mData);
        for (UInt32 i = 0; i < frames; ++i)
            out[c][i] = data[interleaved_ ? size_t(i) * channels_ + c : i];
    }
    return noErr;
}

}  // namespace fenmoor::auhost
