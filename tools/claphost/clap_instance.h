// One plug-in instance of a loaded CLAP file, with the host side of the interface: the host
// record, the lifecycle calls in their order, parameter queries, state through memory streams,
// and processing with parameter events at frames.
//
// Threads: everything on one [main-thread] except process(), which stands for the audio
// thread; events and buffers are prepared before the call, so it allocates nothing. The host
// answers clap.thread-check from its thread rules: the main thread is the one that made the
// instance, the audio thread the one inside start_processing, stop_processing, process or a
// flush while active. Each host callback checks its caller against its rule and records a
// violation there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "clap_extensions.h"
#include "clap_library.h"
#include "thread_rules.h"

namespace fenmoor::claphost {

// A parameter change at a frame of the next block.
struct ParamChange {
    uint32_t frame = 0;
    clap_id id = 0;
    double value = 0.0;
};

// A fixed list of events the plug-in reads (the host side of clap_input_events_t).
class EventList {
public:
    EventList();
    void clear() { events_.clear(); }
    void add(const ParamChange& change);
    const clap_input_events_t* list() const { return &list_; }
    size_t size() const { return events_.size(); }

private:
    static uint32_t CLAP_CALL sizeOf(const clap_input_events_t* list);
    static const clap_event_header_t* CLAP_CALL eventAt(const clap_input_events_t* list,
                                                        uint32_t index);
    std::vector<clap_event_param_value_t> events_;
    clap_input_events_t list_;
};

struct ParamInfo {
    clap_id id = 0;
    uint32_t flags = 0;
    std::string name;
    double minimum = 0.0, maximum = 0.0, defaultValue = 0.0;
};

struct PortInfo {
    std::string name;
    uint32_t flags = 0, channels = 0;
    std::string type;
};

class ClapInstance {
public:
    // factory.create_plugin and init with this host. Null and a reason on failure.
    static std::unique_ptr<ClapInstance> create(const ClapLibrary& library, std::string& error);
    ~ClapInstance();  // stops, deactivates and destroys as needed
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    const clap_plugin_t* plugin() const { return plugin_; }
    template <typename Extension>
    const Extension* extension(const char* id) const
    {
        return static_cast<const Extension*>(plugin_->get_extension(plugin_, id));
    }
    // Times the plug-in called the host's tail change so far.
    int tailChanges() const { return tailChanges_; }
    // The calls the plug-in made to the host on the wrong thread.
    host::ThreadRules& threads() { return threads_; }
    const clap_host_t* host() const { return &host_; }

    bool activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();

    // One stereo block (in may equal out), events applied at their frames.
    int32_t process(const float* const* in, float* const* out, uint32_t frames,
                    const EventList& events);
    int32_t process(const double* const* in, double* const* out, uint32_t frames,
                    const EventList& events);
    // Parameter values without audio.
    void flush(const EventList& events);

    std::vector<ParamInfo> params() const;
    bool value(clap_id id, double& value) const;
    std::string text(clap_id id, double value) const;  // empty when refused
    std::vector<PortInfo> ports(bool input) const;
    uint32_t latency() const;
    uint32_t tail() const;

    // State through streams that move at most `chunk` bytes per call (0: any amount).
    bool saveState(std::vector<unsigned char>& bytes, size_t chunk = 0) const;
    bool loadState(const std::vector<unsigned char>& bytes, size_t chunk = 0);

private:
    ClapInstance();
    static const void* CLAP_CALL hostExtension(const clap_host_t* host, const char* id);
    static void CLAP_CALL hostRequest(const clap_host_t* host);
    static void CLAP_CALL hostTailChanged(const clap_host_t* host);
    static bool CLAP_CALL hostIsMainThread(const clap_host_t* host);
    static bool CLAP_CALL hostIsAudioThread(const clap_host_t* host);
    static ClapInstance& of(const clap_host_t* host);
    template <typename Sample>
    int32_t run(Sample* const* in, Sample* const* out, uint32_t frames, const EventList& events);

    clap_host_t host_;
    clap_host_tail_t hostTail_;
    clap_host_thread_check_t hostThreadCheck_;
    host::ThreadRules threads_;
    const clap_plugin_t* plugin_ = nullptr;
    bool active_ = false, processing_ = false;
    int tailChanges_ = 0;
    int64_t steadyTime_ = 0;
};

}  // namespace fenmoor::claphost
