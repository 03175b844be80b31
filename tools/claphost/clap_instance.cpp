/*
 * Drives a plug-in through CLAP's C function tables and answers the calls it makes back to the
 * host. Each callback finds its C++ object through a context pointer: ctx for event lists and
 * streams, host_data for the instance. create() comes first, then activate(), startProcessing()
 * and any number of process() calls; the destructor undoes the steps still in force. Queries fetch
 * their extension anew and give an empty, zero or false answer when the plug-in lacks it.
 * Audio-side calls hold an AudioCall on threads_, the same object that the thread-check callbacks
 * ask.
 */
#include "clap_instance.h"

#include <algorithm>
#include <cstring>

namespace fenmoor::claphost {

EventList::EventList()
{
    // The record points back at this object, so an EventList has to stay where it was built: the
    // ctx of a copy would still name the original.
    list_.ctx = this;
    list_.size = sizeOf;
    list_.get = eventAt;
}

// Events are handed out in the order they were added, and CLAP wants them sorted by time, so
// callers add changes by rising frame. Adding can move the vector's storage, so a pointer from
// eventAt() holds only until the next add().
void EventList::add(const ParamChange& change)
{
    // Value-initialised so that the cookie is null; the plug-in then has to find the parameter by
    // its id.
    clap_event_param_value_t e{};
    e.header.size = sizeof e;
    e.header.time = change.frame;
    e.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    e.header.type = CLAP_EVENT_PARAM_VALUE;
    e.param_id = change.id;
    // -1 is CLAP's wildcard for note, port, channel and key: the change applies to the parameter
    // as a whole, not to one voice.
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = change.value;
    events_.push_back(e);
}

uint32_t CLAP_CALL EventList::sizeOf(const clap_input_events_t* list)
{
    return static_cast<uint32_t>(static_cast<const EventList*>(list->ctx)->events_.size());
}

const clap_event_header_t* CLAP_CALL EventList::eventAt(const clap_input_events_t* list,
                                                        uint32_t index)
{
    const auto& events = static_cast<const EventList*>(list->ctx)->events_;
    // The header is the event's first member, so the plug-in can cast this pointer back to the
    // full event once it has read the type. An index past the end gives null.
    return index < events.size() ? &events[index].header : nullptr;
}

namespace {

// ctx is set to the struct itself once it exists, so it must not move while the plug-in uses the
// stream. The bytes belong to the caller; a chunk of 0 sets no limit.
struct OutStream {
    clap_ostream_t stream;
    std::vector<unsigned char>* bytes;
    size_t chunk;
};

int64_t CLAP_CALL writeBytes(const clap_ostream_t* stream, const void* buffer, uint64_t size)
{
    auto* s = static_cast<const OutStream*>(stream->ctx);
    // A short write is legal in CLAP and the plug-in must go on with the rest. With a chunk of 10,
    // a 24-byte state goes through as 10, 10 and 4 bytes.
    const uint64_t n = s->chunk ? std::min<uint64_t>(size, s->chunk) : size;
    const auto* from = static_cast<const unsigned char*>(buffer);
    s->bytes->insert(s->bytes->end(), from, from + n);
    return static_cast<int64_t>(n);
}

struct InStream {
    clap_istream_t stream;
    const std::vector<unsigned char>* bytes;
    size_t chunk;
    size_t position;
};

int64_t CLAP_CALL readBytes(const clap_istream_t* stream, void* buffer, uint64_t size)
{
    auto* s = reinterpret_cast<InStream*>(stream->ctx);
    // The position never passes the size, so the subtraction cannot wrap. At the end n is 0, which
    // tells the plug-in that the stream is finished.
    uint64_t n = std::min<uint64_t>(size, s->bytes->size() - s->position);
    if (s->chunk) n = std::min<uint64_t>(n, s->chunk);
    if (n > 0) std::memcpy(buffer, s->bytes->data() + s->position, static_cast<size_t>(n));
    s->position += static_cast<size_t>(n);
    return static_cast<int64_t>(n);
}

}  // namespace

// The host record and both extension tables are members, and the plug-in keeps pointers to them.
// The deleted copy operations keep those addresses valid for as long as the plug-in lives.
ClapInstance::ClapInstance()
{
    host_ = {};
    host_.clap_version = CLAP_VERSION_CURRENT;
    host_.host_data = this;
    host_.name = "fenmoor-claphost";
    host_.vendor = "larkspire";
    host_.url = "";
    host_.version = "1.0";
    host_.get_extension = hostExtension;
    host_.request_restart = hostRequest;
    host_.request_process = hostRequest;
    host_.request_callback = hostRequest;
    hostTail_.changed = hostTailChanged;
    hostThreadCheck_.is_main_thread = hostIsMainThread;
    hostThreadCheck_.is_audio_thread = hostIsAudioThread;
}

ClapInstance& ClapInstance::of(const clap_host_t* host)
{
    return *static_cast<ClapInstance*>(host->host_data);
}

// Null tells the plug-in that this host does not support the extension, so a new table has to be
// listed here before a plug-in can find it.
const void* CLAP_CALL ClapInstance::hostExtension(const clap_host_t* host, const char* id)
{
    ClapInstance& self = of(host);
    if (!id) return nullptr;
    if (std::strcmp(id, CLAP_EXT_TAIL) == 0) return &self.hostTail_;
    if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0) return &self.hostThreadCheck_;
    return nullptr;
}

// request_restart, request_process and request_callback may come from any thread.
void CLAP_CALL ClapInstance::hostRequest(const clap_host_t*) {}

void CLAP_CALL ClapInstance::hostTailChanged(const clap_host_t* host)
{
    ClapInstance& self = of(host);
    self.threads_.needAudio("tail.changed");
    ++self.tailChanges_;
}

bool CLAP_CALL ClapInstance::hostIsMainThread(const clap_host_t* host)
{
    return of(host).threads_.onMainThread();
}

bool CLAP_CALL ClapInstance::hostIsAudioThread(const clap_host_t* host)
{
    return of(host).threads_.onAudioThread();
}

std::unique_ptr<ClapInstance> ClapInstance::create(const ClapLibrary& library, std::string& error)
{
    const clap_plugin_descriptor_t* descriptor = library.descriptor();
    if (!descriptor || !descriptor->id || !clap_version_is_compatible(descriptor->clap_version)) {
        error = library.path() + " lists no usable plug-in";
        return nullptr;
    }
    // The instance is made before the plug-in because create_plugin needs the address of a filled
    // host record; the plug-in may query the host as early as init.
    std::unique_ptr<ClapInstance> instance(new ClapInstance);
    instance->plugin_ =
        library.factory().create_plugin(&library.factory(), &instance->host_, descriptor->id);
    if (!instance->plugin_) {
        error = library.path() + ": create_plugin gave no instance";
        return nullptr;
    }
    if (!instance->plugin_->init(instance->plugin_)) {
        error = library.path() + ": the instance's init failed";
        return nullptr;  // the destructor destroys it
    }
    return instance;
}

// Undoes the lifecycle in reverse, as CLAP requires: stop, deactivate, destroy. plugin_ is null
// when create_plugin gave nothing, and then there is nothing to undo.
ClapInstance::~ClapInstance()
{
    if (!plugin_) return;
    if (processing_) stopProcessing();
    if (active_) deactivate();
    plugin_->destroy(plugin_);
}

// The instance must not be active already. A refusal leaves active_ false, so the destructor will
// not deactivate what never started. The steady time begins again at 0 with each activation.
bool ClapInstance::activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames)
{
    active_ = plugin_->activate(plugin_, sampleRate, minFrames, maxFrames);
    steadyTime_ = 0;
    return active_;
}

void ClapInstance::deactivate()
{
    plugin_->deactivate(plugin_);
    active_ = false;
}

bool ClapInstance::startProcessing()
{
    // Held until the function returns, so a thread check made by the plug-in inside
    // start_processing is answered as on the audio thread.
    host::ThreadRules::AudioCall audio(threads_);
    processing_ = plugin_->start_processing(plugin_);
    return processing_;
}

void ClapInstance::stopProcessing()
{
    host::ThreadRules::AudioCall audio(threads_);
    plugin_->stop_processing(plugin_);
    processing_ = false;
}

// Shared by both sample widths. The channel pointers are copied to local arrays because the CLAP
// buffer wants a pointer to non-const pointers.
template <typename Sample>
int32_t ClapInstance::run(Sample* const* in, Sample* const* out, uint32_t frames,
                          const EventList& events)
{
    Sample* inputs[2] = {in[0], in[1]};
    Sample* outputs[2] = {out[0], out[1]};
    clap_audio_buffer_t input{}, output{};
    input.channel_count = output.channel_count = 2;
    // Just one of data32 and data64 is set and the other stays null, which is how the plug-in
    // learns the sample width.
    if constexpr (sizeof(Sample) == sizeof(float)) {
        input.data32 = inputs;
        output.data32 = outputs;
    } else {
        input.data64 = inputs;
        output.data64 = outputs;
    }
    clap_process_t p{};
    p.steady_time = steadyTime_;
    p.frames_count = frames;
    p.audio_inputs = &input;
    p.audio_outputs = &output;
    p.audio_inputs_count = p.audio_outputs_count = 1;
    p.in_events = events.list();
    host::ThreadRules::AudioCall audio(threads_);
    const int32_t status = plugin_->process(plugin_, &p);
    // Advances whatever the status was: three blocks of 512 frames are stamped 0, 512 and 1024.
    steadyTime_ += frames;
    return status;
}

int32_t ClapInstance::process(const float* const* in, float* const* out, uint32_t frames,
                              const EventList& events)
{
    // The interface takes non-const channel arrays; a plug-in only reads its inputs.
    float* inputs[2] = {const_cast<float*>(in[0]), const_cast<float*>(in[1])};
    return run(inputs, out, frames, events);
}

int32_t ClapInstance::process(const double* const* in, double* const* out, uint32_t frames,
                              const EventList& events)
{
    double* inputs[2] = {const_cast<double*>(in[0]), const_cast<double*>(in[1])};
    return run(inputs, out, frames, events);
}

// Without a parameter extension the events are dropped silently, so callers that care check the
// ids with value() first.
void ClapInstance::flush(const EventList& events)
{
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    if (!params || !params->flush) return;
    // CLAP places the flush of an inactive instance on the main thread, so no AudioCall may be
    // held on this path.
    if (!active_) {
        params->flush(plugin_, events.list(), nullptr);
        return;
    }
    host::ThreadRules::AudioCall audio(threads_);  // an active instance flushes on the audio side
    params->flush(plugin_, events.list(), nullptr);
}

std::vector<ParamInfo> ClapInstance::params() const
{
    std::vector<ParamInfo> result;
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    if (!params) return result;
    const uint32_t count = params->count(plugin_);
    for (uint32_t i = 0; i < count; ++i) {
        clap_param_info_t info{};
        // A parameter that gives no info is left out, so positions in the result can differ from
        // the plug-in's own indices; use the id.
        if (!params->get_info(plugin_, i, &info)) continue;
        // Ends the name even if the plug-in filled the whole array.
        info.name[sizeof info.name - 1] = '\0';
        result.push_back(
            {info.id, info.flags, info.name, info.min_value, info.max_value, info.default_value});
    }
    return result;
}

// False when the plug-in has no parameters or refuses the id, which makes this a test for whether
// an id exists.
bool ClapInstance::value(clap_id id, double& value) const
{
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    return params && params->get_value(plugin_, id, &value);
}

std::string ClapInstance::text(clap_id id, double value) const
{
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    char buffer[CLAP_NAME_SIZE] = {};
    if (!params || !params->value_to_text(plugin_, id, value, buffer, sizeof buffer)) return {};
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

std::vector<PortInfo> ClapInstance::ports(bool input) const
{
    std::vector<PortInfo> result;
    const auto* ports = extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    if (!ports) return result;
    const uint32_t count = ports->count(plugin_, input);
    for (uint32_t i = 0; i < count; ++i) {
        clap_audio_port_info_t info{};
        if (!ports->get(plugin_, i, input, &info)) continue;
        info.name[sizeof info.name - 1] = '\0';
        // A port type may be null in CLAP, and a std::string cannot be built from null.
        result.push_back(
            {info.name, info.flags, info.channel_count, info.port_type ? info.port_type : ""});
    }
    return result;
}

uint32_t ClapInstance::latency() const
{
    const auto* latency = extension<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
    return latency ? latency->get(plugin_) : 0;
}

uint32_t ClapInstance::tail() const
{
    const auto* tail = extension<clap_plugin_tail_t>(CLAP_EXT_TAIL);
    return tail ? tail->get(plugin_) : 0;
}

// The bytes are cleared first, so old content is lost even on failure, and a save that fails
// midway can leave part of a state behind.
bool ClapInstance::saveState(std::vector<unsigned char>& bytes, size_t chunk) const
{
    const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    bytes.clear();
    OutStream s{{nullptr, writeBytes}, &bytes, chunk};
    s.stream.ctx = &s;
    return state && state->save(plugin_, &s.stream);
}

bool ClapInstance::loadState(const std::vector<unsigned char>& bytes, size_t chunk)
{
    const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    // Reading starts at position 0 on each call, so the same bytes can be loaded repeatedly.
    InStream s{{nullptr, readBytes}, &bytes, chunk, 0};
    s.stream.ctx = &s;
    return state && state->load(plugin_, &s.stream);
}

}  // namespace fenmoor::claphost
