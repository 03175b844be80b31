// Processing: parameter changes applied at their frames, both sample sizes, bypass.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "fenmoor_vst3.h"

namespace fenmoor::vst3plug {

namespace {

// Queues followed point by point within one call; a host sending more (one per parameter is
// the rule, seven here) has the rest applied at the start of the call, up to maxQueuesRead in
// all; the queues beyond those are not read, so a bad count cannot hold up the audio thread.
constexpr int maxQueues = 32;
constexpr vst3::int32 maxQueuesRead = 4 * maxQueues;
// Frames per pass when the audio goes through the plug-in's own buffers (bypass, or outputs
// sharing memory with another channel).
constexpr int32_t scratchFrames = 256;

struct Cursor {
    vst3::IParamValueQueue* queue;
    vst3::ParamID id;
    vst3::int32 count;   // points read at most
    vst3::int32 next;    // index of the next point to apply
    vst3::int32 offset;  // its frame (clamped to 0..frames)
    double value;
};

// The points of one queue a block reads at most: one for each frame it can land on (0..frames,
// offsets are clamped into the block). A queue claiming more is read no further.
vst3::int32 pointsRead(vst3::int32 claimed, vst3::int32 frames)
{
    return frames < claimed ? frames + 1 : claimed;
}

// Loads the cursor's next point; false when it has none left. The queue ends at its first
// point that cannot be read.
bool loadPoint(Cursor& c, vst3::int32 frames)
{
    if (c.next >= c.count) return false;
    vst3::int32 offset = 0;
    double value = 0.0;
    if (c.queue->getPoint(c.next, &offset, &value) != vst3::kResultOk) {
        c.count = c.next;
        return false;
    }
    c.offset = std::clamp(offset, 0, frames);
    c.value = value;
    return true;
}

template <typename Sample>
Sample** channelsOf(vst3::AudioBusBuffers& bus);
template <>
float** channelsOf<float>(vst3::AudioBusBuffers& bus)
{
    return bus.channelBuffers32;
}
template <>
double** channelsOf<double>(vst3::AudioBusBuffers& bus)
{
    return bus.channelBuffers64;
}

template <typename Sample>
bool stereoBus(vst3::AudioBusBuffers* buses, vst3::int32 count, Sample**& channels)
{
    if (!buses || count < 1 || buses[0].numChannels != StereoEffect::channels) return false;
    channels = channelsOf<Sample>(buses[0]);
    return channels && channels[0] && channels[1];
}

template <typename Sample>
void silenceBus(vst3::AudioBusBuffers& bus, vst3::int32 frames)
{
    Sample** channels = channelsOf<Sample>(bus);
    if (!channels) return;
    const vst3::int32 count = std::min(bus.numChannels, vst3::int32{StereoEffect::channels});
    for (vst3::int32 c = 0; c < count; ++c)
        if (channels[c]) std::fill(channels[c], channels[c] + frames, Sample(0));
}

// A refused block: whatever output channels the host handed over (at most the two it was
// offered) are silent, so nothing stale reaches the speakers. Without a frame count or a known
// sample size there is nothing that can safely be written.
void silenceOutputs(vst3::ProcessData& data)
{
    if (data.numSamples <= 0 || !data.outputs || data.numOutputs < 1) return;
    if (data.symbolicSampleSize == vst3::kSample32)
        silenceBus<float>(data.outputs[0], data.numSamples);
    else if (data.symbolicSampleSize == vst3::kSample64)
        silenceBus<double>(data.outputs[0], data.numSamples);
}

}  // namespace

void FenmoorVst3::applyChange(vst3::ParamID id, double value)
{
    if (id == bypassId) {
        if (!std::isnan(value)) bypass_.store(value >= 0.5, std::memory_order_relaxed);
        return;
    }
    if (!isControlId(id)) return;
    const int control = static_cast<int>(id);
    float stored = 0.0f;
    if (storedFromNormalised(control, value, effect_->value(control), stored))
        effect_->setValue(control, stored);
}

template <typename Sample>
void FenmoorVst3::renderSpan(Sample* const* in, Sample* const* out, int32_t from, int32_t frames)
{
    if (frames <= 0) return;
    heardSinceClear_.store(true, std::memory_order_relaxed);
    const float target = bypass_.load(std::memory_order_relaxed) ? 1.0f : 0.0f;
    // Nothing has been heard since the activation: there is nothing to fade from.
    if (!heard_) dryShare_ = target;
    heard_ = true;
    const bool shared = out[0] == out[1] || out[0] == in[1] || out[1] == in[0];
    if (target == 0.0f && dryShare_ == 0.0f && !shared) {
        effect_->processSpan(in, out, static_cast<uint32_t>(from), static_cast<uint32_t>(frames));
        return;
    }
    // Inputs are copied before any output is written, so every sharing of memory is safe.
    // While bypassed the reverb still runs on the input, and the input is what leaves; a
    // switch fades between the two over a few milliseconds.
    const float step = 1.0f / static_cast<float>(fadeFrames_);
    Sample dry[2][scratchFrames];
    Sample wet[2][scratchFrames];
    for (int32_t done = 0; done < frames; done += scratchFrames) {
        const int32_t n = std::min(scratchFrames, frames - done);
        for (int c = 0; c < 2; ++c) std::memcpy(dry[c], in[c] + from + done, sizeof(Sample) * n);
        const Sample* const inputs[2] = {dry[0], dry[1]};
        Sample* const outputs[2] = {wet[0], wet[1]};
        effect_->process(inputs, outputs, static_cast<uint32_t>(n));
        if (dryShare_ == target) {
            for (int c = 0; c < 2; ++c)
                std::memcpy(out[c] + from + done, target == 1.0f ? dry[c] : wet[c],
                            sizeof(Sample) * n);
            continue;
        }
        for (int32_t f = 0; f < n; ++f) {
            dryShare_ = target > dryShare_ ? std::min(target, dryShare_ + step)
                                           : std::max(target, dryShare_ - step);
            // The fade's end points are exact: all input, or all reverb.
            const Sample share = static_cast<Sample>(dryShare_);
            for (int c = 0; c < 2; ++c) {
                const Sample d = dry[c][f], w = wet[c][f];
                out[c][from + done + f] =
                    dryShare_ == 1.0f ? d : (dryShare_ == 0.0f ? w : w + (d - w) * share);
            }
        }
    }
}

vst3::tresult FenmoorVst3::process(vst3::ProcessData* data)
{
    if (!data) return vst3::kInvalidArgument;
    if (!active_ || !effect_) {
        silenceOutputs(*data);
        return vst3::kNotInitialized;
    }
    const vst3::int32 frames = data->numSamples;
    if (frames < 0) return vst3::kInvalidArgument;

    Cursor cursors[maxQueues];
    int cursorCount = 0;
    if (vst3::IParameterChanges* changes = data->inputParameterChanges) {
        const vst3::int32 queues = std::min(changes->getParameterCount(), maxQueuesRead);
        for (vst3::int32 q = 0; q < queues; ++q) {
            vst3::IParamValueQueue* queue = changes->getParameterData(q);
            if (!queue) break;  // the list ends at its first missing queue
            Cursor c{queue, queue->getParameterId(), queue->getPointCount(), 0, 0, 0.0};
            if (!isParameterId(c.id) || c.count <= 0) continue;
            c.count = pointsRead(c.count, std::max(frames, 0));
            if (cursorCount == maxQueues) {
                c.next = c.count - 1;
                if (loadPoint(c, frames)) applyChange(c.id, c.value);
                continue;
            }
            if (loadPoint(c, frames)) cursors[cursorCount++] = c;
        }
    }

    float** in32 = nullptr;
    float** out32 = nullptr;
    double** in64 = nullptr;
    double** out64 = nullptr;
    const bool wide = data->symbolicSampleSize == vst3::kSample64;
    bool usable = frames > 0 && (data->symbolicSampleSize == vst3::kSample32 || wide);
    if (usable)
        usable = wide ? stereoBus(data->inputs, data->numInputs, in64) &&
                            stereoBus(data->outputs, data->numOutputs, out64)
                      : stereoBus(data->inputs, data->numInputs, in32) &&
                            stereoBus(data->outputs, data->numOutputs, out32);

    // Each stretch up to the next change's frame runs with the values in effect before it.
    vst3::int32 at = 0;
    while (true) {
        vst3::int32 nextFrame = frames;
        for (int i = 0; i < cursorCount; ++i) {
            Cursor& c = cursors[i];
            while (c.next < c.count && c.offset <= at) {
                applyChange(c.id, c.value);
                ++c.next;
                if (!loadPoint(c, frames)) break;
                c.offset = std::max(c.offset, at);
            }
            if (c.next < c.count) nextFrame = std::min(nextFrame, c.offset);
        }
        if (at >= frames) break;
        if (usable) {
            if (wide)
                renderSpan(in64, out64, at, nextFrame - at);
            else
                renderSpan(in32, out32, at, nextFrame - at);
        }
        at = nextFrame;
    }
    if (frames == 0) return vst3::kResultOk;
    if (!usable) {
        silenceOutputs(*data);
        return vst3::kInvalidArgument;
    }
    data->outputs[0].silenceFlags = 0;
    return vst3::kResultOk;
}

}  // namespace fenmoor::vst3plug
