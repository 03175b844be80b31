// Lifecycle and processing of the CLAP effect.
#include "fenmoor_clap.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "parameters.h"

namespace fenmoor::clapfx {

const void* CLAP_CALL extension(const clap_plugin_t* plugin, const char* id);  // extensions.cpp

namespace {

ClapEffect* self(const clap_plugin_t* plugin) { return ClapEffect::from(plugin); }

bool CLAP_CALL initCall(const clap_plugin_t* p) { return self(p) && self(p)->init(); }
void CLAP_CALL destroyCall(const clap_plugin_t* p)
{
    if (self(p)) self(p)->destroy();
}
bool CLAP_CALL activateCall(const clap_plugin_t* p, double rate, uint32_t minFrames,
                            uint32_t maxFrames)
{
    return self(p) && self(p)->activate(rate, minFrames, maxFrames);
}
void CLAP_CALL deactivateCall(const clap_plugin_t* p)
{
    if (self(p)) self(p)->deactivate();
}
bool CLAP_CALL startCall(const clap_plugin_t* p) { return self(p) && self(p)->startProcessing(); }
void CLAP_CALL stopCall(const clap_plugin_t* p)
{
    if (self(p)) self(p)->stopProcessing();
}
void CLAP_CALL resetCall(const clap_plugin_t* p)
{
    if (self(p)) self(p)->reset();
}
int32_t CLAP_CALL processCall(const clap_plugin_t* p, const clap_process_t* process)
{
    return self(p) ? self(p)->process(process) : CLAP_PROCESS_ERROR;
}
void CLAP_CALL onMainThreadCall(const clap_plugin_t*) {}

// The stereo channels of one block, as the host handed them.
template <typename Sample>
struct Channels {
    const Sample* in[2];
    Sample* out[2];
};

template <typename Sample>
bool pick(Sample** in, Sample** out, Channels<Sample>& c)
{
    if (!in || !out || !in[0] || !in[1] || !out[0] || !out[1]) return false;
    c = {{in[0], in[1]}, {out[0], out[1]}};
    return true;
}

// The one stereo input and output: 32-bit when the host gives it, else 64-bit.
bool findChannels(const clap_process_t& p, Channels<float>& single, Channels<double>& twice,
                  bool& isDouble)
{
    if (p.audio_inputs_count < 1 || p.audio_outputs_count < 1 || !p.audio_inputs ||
        !p.audio_outputs)
        return false;
    const clap_audio_buffer_t& in = p.audio_inputs[0];
    const clap_audio_buffer_t& out = p.audio_outputs[0];
    if (in.channel_count < 2 || out.channel_count < 2) return false;
    isDouble = false;
    if (pick(in.data32, out.data32, single)) return true;
    isDouble = true;
    return pick(in.data64, out.data64, twice);
}

template <typename Sample>
void silence(Channels<Sample>& c, uint32_t frames)
{
    for (Sample* channel : c.out)
        for (uint32_t f = 0; f < frames; ++f) channel[f] = Sample(0);
}

template <typename Sample>
void silenceChannels(Sample* const* channels, uint32_t count, uint32_t frames)
{
    for (uint32_t c = 0; c < count; ++c)
        if (channels[c])
            for (uint32_t f = 0; f < frames; ++f) channels[c][f] = Sample(0);
}

// A refused block: whatever output channels the host handed over (at most the two it was
// offered) are silent, so nothing stale reaches the speakers.
void silenceOutputs(const clap_process_t& p)
{
    if (p.audio_outputs_count < 1 || !p.audio_outputs) return;
    const clap_audio_buffer_t& out = p.audio_outputs[0];
    const uint32_t count = out.channel_count < 2 ? out.channel_count : 2;
    if (out.data32)
        silenceChannels(out.data32, count, p.frames_count);
    else if (out.data64)
        silenceChannels(out.data64, count, p.frames_count);
}

// Events a block reads at most per frame: a value for every control at every frame, and room
// for the events of other kinds a host may send along. A list claiming more is read no
// further, so a host's bad count cannot hold up the audio thread.
constexpr uint64_t maxEventsPerFrame = 64;

uint32_t eventCount(const clap_input_events_t* events, uint32_t frames)
{
    if (!events || !events->size || !events->get) return 0;
    const uint32_t claimed = events->size(events);
    const uint64_t bound = maxEventsPerFrame * (frames > 0 ? frames : 1);
    return claimed < bound ? claimed : static_cast<uint32_t>(bound);
}

// Every event readable, within the block and in time order.
bool eventsUsable(const clap_input_events_t* events, uint32_t count, uint32_t frames)
{
    uint32_t last = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const clap_event_header_t* e = events->get(events, i);
        if (!e) return false;
        clap_event_header_t h;
        std::memcpy(&h, e, sizeof h);
        if (h.size < sizeof h || h.time >= frames || h.time < last) return false;
        last = h.time;
    }
    return true;
}

}  // namespace

const clap_plugin_t* ClapEffect::create(const clap_host_t* host)
{
    if (!host || !clap_version_is_compatible(host->clap_version)) return nullptr;
    ClapEffect* effect = new (std::nothrow) ClapEffect(host);
    return effect ? &effect->record_ : nullptr;
}

// The record a CLAP host calls through. It only looks like the VST 2.4 layer's AEffect filling:
// each format's C record has its own fields and calling rules, so each adapter fills its own.
ClapEffect::ClapEffect(const clap_host_t* host) : host_(host)
{
    record_.desc = &descriptor;
    record_.plugin_data = this;
    record_.init = initCall;
    record_.destroy = destroyCall;
    record_.activate = activateCall;
    record_.deactivate = deactivateCall;
    record_.start_processing = startCall;
    record_.stop_processing = stopCall;
    record_.reset = resetCall;
    record_.process = processCall;
    record_.get_extension = extension;
    record_.on_main_thread = onMainThreadCall;
}

ClapEffect* ClapEffect::from(const clap_plugin_t* plugin)
{
    if (!plugin || plugin->desc != &descriptor) return nullptr;
    return static_cast<ClapEffect*>(plugin->plugin_data);
}

bool ClapEffect::init()
{
    // A scanning host answers no extension; the effect needs none.
    if (host_->get_extension) {
        const auto* tail =
            static_cast<const clap_host_tail_t*>(host_->get_extension(host_, CLAP_EXT_TAIL));
        if (tail && tail->changed) hostTail_ = tail;
    }
    return true;
}

void ClapEffect::destroy()
{
    // A host may tear down an instance that still processes or is active.
    processing_.store(false);
    active_.store(false);
    delete this;
}

bool ClapEffect::activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames)
{
    if (active_.load() || !std::isfinite(sampleRate) || sampleRate <= 0.0 || maxFrames < 1 ||
        minFrames > maxFrames)
        return false;
    effect_.setSampleRate(static_cast<float>(sampleRate));
    // A fresh instance starts clear with the seeds it drew when created; a later activation
    // (another rate, say) clears what the last one left and draws new seeds.
    if (activatedBefore_) effect_.reset();
    activatedBefore_ = true;
    lastTail_ = tailSamples();
    active_.store(true);
    return true;
}

void ClapEffect::deactivate()
{
    processing_.store(false);
    active_.store(false);
}

bool ClapEffect::startProcessing()
{
    if (!active_.load()) return false;
    processing_.store(true);
    return true;
}

void ClapEffect::stopProcessing() { processing_.store(false); }

void ClapEffect::reset()
{
    if (active_.load()) effect_.reset();
}

int32_t ClapEffect::process(const clap_process_t* p)
{
    if (!p) return CLAP_PROCESS_ERROR;
    if (!active_.load(std::memory_order_relaxed)) {
        silenceOutputs(*p);
        return CLAP_PROCESS_ERROR;
    }
    const uint32_t frames = p->frames_count;
    if (frames == 0) return CLAP_PROCESS_CONTINUE;  // a host's probe: nothing to do

    Channels<float> single{};
    Channels<double> twice{};
    bool isDouble = false;
    if (!findChannels(*p, single, twice, isDouble)) {
        silenceOutputs(*p);
        return CLAP_PROCESS_ERROR;
    }

    const clap_input_events_t* events = p->in_events;
    const uint32_t count = eventCount(events, frames);
    if (!eventsUsable(events, count, frames)) {
        // A broken event list: no value changes, and no stale samples in the outputs.
        if (isDouble)
            silence(twice, frames);
        else
            silence(single, frames);
        return CLAP_PROCESS_ERROR;
    }

    // Each stretch between events runs as one block with the values then in effect.
    auto run = [&](uint32_t from, uint32_t to) {
        if (to <= from) return;
        if (isDouble)
            effect_.processSpan(twice.in, twice.out, from, to - from);
        else
            effect_.processSpan(single.in, single.out, from, to - from);
    };
    uint32_t done = 0;
    bool changed = false;
    for (uint32_t i = 0; i < count; ++i) {
        const clap_event_header_t* e = events->get(events, i);
        uint32_t time;
        std::memcpy(&time,
                    reinterpret_cast<const unsigned char*>(e) + offsetof(clap_event_header_t, time),
                    sizeof time);
        run(done, time);
        done = time > done ? time : done;
        changed = apply(e) || changed;
    }
    run(done, frames);
    // A state loaded on the main thread may have changed the tail too.
    if (valuesLoaded_.load(std::memory_order_relaxed))
        changed = valuesLoaded_.exchange(false, std::memory_order_relaxed) || changed;
    if (changed) noteTailChange();
    return CLAP_PROCESS_CONTINUE;
}

bool ClapEffect::apply(const clap_event_header_t* event)
{
    // Read by copy: a host may pack events without alignment.
    clap_event_header_t h;
    std::memcpy(&h, event, sizeof h);
    if (h.space_id != CLAP_CORE_EVENT_SPACE_ID || h.type != CLAP_EVENT_PARAM_VALUE ||
        h.size < sizeof(clap_event_param_value_t))
        return false;
    clap_event_param_value_t e;
    std::memcpy(&e, event, sizeof e);
    // Note, port, channel and key do not matter: every value applies to the whole effect.
    float stored;
    if (!isControlId(e.param_id) || !storedFromPlain(static_cast<int>(e.param_id), e.value, stored))
        return false;
    effect_.setValue(static_cast<int>(e.param_id), stored);
    return true;
}

void ClapEffect::noteTailChange()
{
    const uint32_t tail = tailSamples();
    if (tail == lastTail_) return;
    lastTail_ = tail;
    if (hostTail_) hostTail_->changed(host_);
}

void ClapEffect::flush(const clap_input_events_t* in)
{
    const uint32_t count = eventCount(in, 1);
    bool changed = false;
    for (uint32_t i = 0; i < count; ++i) {
        const clap_event_header_t* e = in->get(in, i);
        if (!e) break;  // the list ends at its first missing entry
        changed = apply(e) || changed;
    }
    if (changed && active_.load()) noteTailChange();
}

uint32_t ClapEffect::tailSamples() const
{
    // Hosts read the tail as a signed 32-bit count.
    return effect_.tailFrames(INT32_MAX);
}

}  // namespace fenmoor::clapfx
