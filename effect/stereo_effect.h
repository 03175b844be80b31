// The stereo effect every stereo plug-in format wraps: six controls stored as normalised values
// (0..1, as a VST host stores them), their 24-byte state, the block setup and the stereo engine.
//
// A format adapter translates its host's calls into these and adds nothing of its own to the
// sound: the same stored values, sample rate and frames give the same bits in every format.
//
// Threads:
//   [main-thread]  construction, reset, saveState, loadState, loadFiniteState
//   [audio-thread] process (never together with reset)
//   [thread-safe]  setValue, value, setSampleRate, sampleRate (one relaxed 32-bit store or load
//                  each), isFiniteState, blockSettings, latencyFrames, tailSeconds
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "block_settings.h"
#include "controls.h"
#include "engine.h"
#include "state_bytes.h"
#include "tail_bound.h"

namespace fenmoor {

class StereoEffect {
public:
    static constexpr int channels = 2;
    static constexpr std::size_t stateBytes = stateByteCount;

    // Default values; the engine seeded from the C library's rand(), left channel first.
    StereoEffect();
    StereoEffect(const StereoEffect&) = delete;
    StereoEffect& operator=(const StereoEffect&) = delete;

    // [thread-safe] The rate as a VST host gives it (single precision).
    void setSampleRate(float rate) { sampleRate_.store(rate, std::memory_order_relaxed); }
    // [thread-safe]
    float sampleRate() const { return sampleRate_.load(std::memory_order_relaxed); }

    // [main-thread] Clears the reverb and draws fresh noise seeds from rand(); values stay.
    void reset();

    // [thread-safe] Indices 0..controlCount-1. A value is stored and reported unchanged, even
    // outside 0..1 (the block setup makes it safe); other indices store nothing and read 0.
    void setValue(int index, float normalised);
    float value(int index) const;

    // [main-thread] The six values as little-endian floats in index order.
    void saveState(unsigned char out[stateBytes]) const;
    // [main-thread] Loads the whole values within size (at most six), each clamped into 0..1;
    // a NaN is stored as it is. Returns false, loading nothing, for a null pointer or size 0.
    // The VST 2.4 chunk's rule.
    bool loadState(const void* data, std::size_t size);
    // [thread-safe] The rule of the CLAP, VST3 and LV2 states, so that no host's project ever
    // holds a non-finite value of ours: a whole state (at least stateBytes, the rest unread)
    // whose six values are all finite.
    static bool isFiniteState(const void* data, std::size_t size);
    // [main-thread] A state isFiniteState accepts loads as loadState loads it; anything else is
    // refused whole (false) and changes nothing.
    bool loadFiniteState(const void* data, std::size_t size);

    // [audio-thread] One block of both channels; in[c] and out[c] may be the same buffer.
    // Values and rate are read once, at the start of the call. Null arrays, null channel
    // pointers or zero frames do nothing. Double samples are processed as the VST double
    // entry processes them.
    void process(const float* const* in, float* const* out, uint32_t frames);
    void process(const double* const* in, double* const* out, uint32_t frames);
    // [audio-thread] Frames from..from + frames - 1 of both channels, as process: how a block
    // that a host's events split runs stretch by stretch.
    template <typename Sample>
    void processSpan(const Sample* const* in, Sample* const* out, uint32_t from, uint32_t frames)
    {
        if (!in || !out || !in[0] || !in[1] || !out[0] || !out[1]) return;
        const Sample* const inputs[channels] = {in[0] + from, in[1] + from};
        Sample* const outputs[channels] = {out[0] + from, out[1] + from};
        process(inputs, outputs, frames);
    }

    // [thread-safe] The settings a block would run with now (tests, tail bounds).
    BlockSettings blockSettings(VstEntryPrecision entry) const;

    // [thread-safe] Frames the output is late against the input at the current rate: one
    // engine cycle. With Dry/Wet 0 an input frame leaves whole this many frames later (1 up to
    // 48000 Hz, 2 at 88200 and 96000 Hz, 4 at 176400 and 192000 Hz).
    uint32_t latencyFrames() const;

    // [thread-safe] Seconds the reverb keeps sounding after its input stops, for the current
    // values and rate (at most maxTailSeconds).
    double tailSeconds() const;
    // [thread-safe] tailSeconds as whole frames at the current rate, rounded up and at most
    // `most` (the largest finite tail a format can report); 0 if the rate gives no number.
    uint32_t tailFrames(uint32_t most) const;

private:
    void storedValues(float (&v)[controlCount]) const;

    std::atomic<float> values_[controlCount];
    std::atomic<float> sampleRate_{44100.0f};
    VstSettingsCache settingsCache_;  // [audio-thread] the last block's settings
    StereoEngine engine_;
};

static_assert(std::atomic<float>::is_always_lock_free, "values are plain 32-bit stores");

}  // namespace fenmoor
