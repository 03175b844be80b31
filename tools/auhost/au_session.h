// Rendering through an open Audio Unit instance as a host does: stream formats, maximum frames
// per slice, an input render callback, time stamps, and buffer lists in either layout.
//
// The caller gives and takes audio as one array per channel; the session converts to the
// stream's layout (one buffer per channel, or one interleaved buffer).
#pragma once

#include <cstdint>
#include <vector>

#include "au_host.h"
#include "controls.h"

namespace fenmoor::auhost {

struct StreamSetup {
    UInt32 channels = 2;
    double sampleRate = 44100.0;
    bool interleaved = false;
    UInt32 maxFrames = 1156;
};

// The stream format of a setup, 32-bit float.
AudioStreamBasicDescription streamFormat(UInt32 channels, double sampleRate, bool interleaved);

// How the host hands the unit its input and takes the output.
struct RenderMode {
    bool unitOutputBuffers = false;  // output buffer list with null data: the unit's memory
    bool pointInputAtHost = false;   // the input callback points the unit's buffers at host memory
    bool flagInputSilent = false;    // the input callback flags its slice silent
};

class Session {
public:
    explicit Session(AuInstance& unit) : unit_(unit) {}

    // [main-thread] Sets the input callback (to this session), the input and output formats and
    // the maximum frames per slice; the first failing status is returned. Then initialise.
    OSStatus configure(const StreamSetup& setup);
    // Input and output formats set separately (channel counts may differ).
    OSStatus configure(const AudioStreamBasicDescription& input,
                       const AudioStreamBasicDescription& output, UInt32 maxFrames);
    OSStatus setParameters(const float values[controlCount]);

    // Renders `frames` frames: in[c] and out[c] for each channel; `flags` gets the render's
    // action flags. The sample time advances by `frames`.
    OSStatus render(const float* const* in, float* const* out, UInt32 frames,
                    const RenderMode& mode = {}, AudioUnitRenderActionFlags* flags = nullptr);
    // Restarts the sample time (after a reset or a new initialise).
    void restartTime() { sampleTime_ = 0.0; }
    UInt32 inputPulls() const { return inputPulls_; }

    AuInstance& unit() { return unit_; }

private:
    static OSStatus inputCallback(void* refCon, AudioUnitRenderActionFlags* flags,
                                  const AudioTimeStamp* timeStamp, UInt32 bus, UInt32 frames,
                                  AudioBufferList* ioData);
    UInt32 bufferCount() const { return interleaved_ ? 1 : channels_; }
    UInt32 stride() const { return interleaved_ ? channels_ : 1; }

    AuInstance& unit_;
    UInt32 channels_ = 2;
    bool interleaved_ = false;
    double sampleTime_ = 0.0;
    UInt32 inputPulls_ = 0;

    // The slice being rendered, in the stream's layout.
    std::vector<float> input_;
    std::vector<float> output_;
    std::vector<uint8_t> outputList_;
    RenderMode mode_;
    UInt32 frames_ = 0;
    bool callbackFailed_ = false;
};

}  // namespace fenmoor::auhost
