// The CLAP effect: one stereo reverb instance, a thin adapter on the shared stereo effect.
//
// It keeps the instance record the host holds, the host's interfaces and the activation state;
// values, state bytes and sound are the shared effect's. Processing splits a block at each
// parameter event, so a change takes effect at exactly its frame.
//
// Threads (the host's rules):
//   [main-thread]  init, destroy, activate, deactivate, parameter queries and texts, state,
//                  flush while inactive
//   [audio-thread] startProcessing, stopProcessing, reset, process, flush while active
//   [thread-safe]  extension lookup, latency, tail; values cross as relaxed atomics
#pragma once

#include <atomic>
#include <cstdint>

#include "clap_extensions.h"
#include "stereo_effect.h"

namespace fenmoor::clapfx {

extern const clap_plugin_descriptor_t descriptor;

class ClapEffect {
public:
    // [thread-safe] Null for a null or incompatible host, or when memory is exhausted. Calls
    // nothing of the host. The noise seeds come from the C library's rand, here.
    static const clap_plugin_t* create(const clap_host_t* host);
    // The effect behind a record, or null for a null record or one not made by create.
    static ClapEffect* from(const clap_plugin_t* plugin);

    bool init();
    void destroy();
    bool activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    int32_t process(const clap_process_t* process);

    // Parameters (ids are control indices).
    bool value(clap_id id, double& plain) const;
    bool valueText(clap_id id, double plain, char* text, uint32_t capacity) const;
    bool textValue(clap_id id, const char* text, double& plain) const;
    void flush(const clap_input_events_t* in);

    // State: the 24 bytes of the shared effect.
    bool save(const clap_ostream_t* stream) const;
    bool load(const clap_istream_t* stream);

    uint32_t tailSamples() const;
    uint32_t latencySamples() const { return effect_.latencyFrames(); }

private:
    explicit ClapEffect(const clap_host_t* host);

    // Applies one event if it is a parameter value; true when a value changed.
    bool apply(const clap_event_header_t* event);
    void noteTailChange();

    clap_plugin_t record_;
    const clap_host_t* host_;
    const clap_host_tail_t* hostTail_ = nullptr;
    std::atomic<bool> active_{false};
    std::atomic<bool> processing_{false};
    bool activatedBefore_ = false;           // [main-thread]
    uint32_t lastTail_ = 0;                  // [audio-thread] the tail last reported to the host
    std::atomic<bool> valuesLoaded_{false};  // a state load the audio thread has not yet seen
    StereoEffect effect_;
};

}  // namespace fenmoor::clapfx
