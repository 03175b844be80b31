// The extensions the CLAP effect offers: audio ports, parameters, state, latency and tail.
// Every table is static and lives as long as the library.
#include <cstdio>
#include <cstring>

#include "control_text.h"
#include "fenmoor_clap.h"
#include "parameters.h"

namespace fenmoor::clapfx {

namespace {

// A null result makes the callbacks below refuse with 0, false or nullptr, and makes paramFlush do
// nothing.
ClapEffect* self(const clap_plugin_t* plugin) { return ClapEffect::from(plugin); }

void copyText(char* to, std::size_t capacity, const char* from)
{
    // Cuts a long name to capacity - 1 characters and still terminates it; the "%s" keeps a
    // percent sign in a name from being read as a format.
    std::snprintf(to, capacity, "%s", from);
}

// [main-thread] One stereo input and one stereo output, which may share buffers.
uint32_t CLAP_CALL portCount(const clap_plugin_t* p, bool) { return self(p) ? 1 : 0; }

// Input and output share this one description and differ only in name, so a change to the channel
// count or flags applies to both directions.
bool CLAP_CALL portInfo(const clap_plugin_t* p, uint32_t index, bool isInput,
                        clap_audio_port_info_t* info)
{
    if (!self(p) || index != 0 || !info) return false;
    std::memset(info, 0, sizeof *info);
    info->id = 0;
    copyText(info->name, sizeof info->name, isInput ? "Stereo In" : "Stereo Out");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS;
    info->channel_count = StereoEffect::channels;
    info->port_type = CLAP_PORT_STEREO;
    // Names the port of the opposite direction that may use the same buffers; both ports have id
    // 0, so each names the other.
    info->in_place_pair = 0;
    return true;
}

const clap_plugin_audio_ports_t audioPorts = {portCount, portInfo};

// [main-thread] Parameters; flush also on the audio thread while active.
uint32_t CLAP_CALL paramCount(const clap_plugin_t* p) { return self(p) ? controlCount : 0; }

// A parameter's id is its index in controlSpecs, so the single isControlId test guards both the id
// and the array access.
bool CLAP_CALL paramInfo(const clap_plugin_t* p, uint32_t index, clap_param_info_t* info)
{
    if (!self(p) || !isControlId(index) || !info) return false;
    const int i = static_cast<int>(index);
    std::memset(info, 0, sizeof *info);
    info->id = index;
    info->flags = CLAP_PARAM_IS_AUTOMATABLE | (shownStepped(i) ? CLAP_PARAM_IS_STEPPED : 0u);
    // With no cookie, a parameter event can be matched to its control by id alone.
    info->cookie = nullptr;
    copyText(info->name, sizeof info->name, controlSpecs[i].name);
    // Range and default are in plain units, the same units that paramValue returns and paramText
    // accepts.
    info->min_value = plainMinimum(i);
    info->max_value = plainMaximum(i);
    info->default_value = plainDefault(i);
    return true;
}

// The pointer is tested here because ClapEffect::value takes a reference; a null must be refused
// before it is dereferenced.
bool CLAP_CALL paramValue(const clap_plugin_t* p, clap_id id, double* value)
{
    return self(p) && value && self(p)->value(id, *value);
}

bool CLAP_CALL paramText(const clap_plugin_t* p, clap_id id, double value, char* text,
                         uint32_t capacity)
{
    return self(p) && self(p)->valueText(id, value, text, capacity);
}

bool CLAP_CALL paramParse(const clap_plugin_t* p, clap_id id, const char* text, double* value)
{
    return self(p) && value && self(p)->textValue(id, text, *value);
}

// The output event list is ignored, so a flush reports nothing back to the host.
void CLAP_CALL paramFlush(const clap_plugin_t* p, const clap_input_events_t* in,
                          const clap_output_events_t*)
{
    if (self(p)) self(p)->flush(in);
}

// Filled by position: the order must be that of the fields in clap_plugin_params_t.
const clap_plugin_params_t params = {paramCount, paramInfo,  paramValue,
                                     paramText,  paramParse, paramFlush};

// [main-thread] State.
bool CLAP_CALL stateSave(const clap_plugin_t* p, const clap_ostream_t* stream)
{
    return self(p) && self(p)->save(stream);
}

bool CLAP_CALL stateLoad(const clap_plugin_t* p, const clap_istream_t* stream)
{
    return self(p) && self(p)->load(stream);
}

const clap_plugin_state_t state = {stateSave, stateLoad};

// [thread-safe] The output is one engine cycle late (the rate is the activation's); the tail
// follows the controls.
uint32_t CLAP_CALL latencyGet(const clap_plugin_t* p)
{
    return self(p) ? self(p)->latencySamples() : 0;
}
const clap_plugin_latency_t latency = {latencyGet};

uint32_t CLAP_CALL tailGet(const clap_plugin_t* p) { return self(p) ? self(p)->tailSamples() : 0; }
const clap_plugin_tail_t tail = {tailGet};

}  // namespace

// [thread-safe]
const void* CLAP_CALL extension(const clap_plugin_t* plugin, const char* id)
{
    // A null answer tells the host that the extension isn't offered, so a new table stays
    // unreachable until its id is compared here.
    if (!self(plugin) || !id) return nullptr;
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0) return &audioPorts;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &params;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &state;
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &latency;
    if (std::strcmp(id, CLAP_EXT_TAIL) == 0) return &tail;
    return nullptr;
}

// Converts the effect's stored value to plain units. An unknown id returns false and leaves
// `plain` as it was.
bool ClapEffect::value(clap_id id, double& plain) const
{
    if (!isControlId(id)) return false;
    const int i = static_cast<int>(id);
    plain = plainFromStored(i, effect_.value(i));
    return true;
}

// Formats the value passed in, not the effect's current one: plain to stored, then stored to text
// at the effect's sample rate. Nothing in the effect changes, so a host can ask for the text of
// any value.
bool ClapEffect::valueText(clap_id id, double plain, char* text, uint32_t capacity) const
{
    float stored;
    // The order matters: the id is tested before it is converted, and `stored` is read below only
    // after storedFromPlain has succeeded.
    if (!isControlId(id) || !text || capacity == 0 ||
        !storedFromPlain(static_cast<int>(id), plain, stored))
        return false;
    return formatControl(static_cast<int>(id), stored, effect_.sampleRate(), text, capacity);
}

// The way back from valueText: text is parsed to a stored value, then turned into plain units.
// `plain` is written only on success, and the control itself isn't set.
bool ClapEffect::textValue(clap_id id, const char* text, double& plain) const
{
    float stored;
    if (!isControlId(id) || !text ||
        !parseControl(static_cast<int>(id), text, effect_.sampleRate(), &stored))
        return false;
    plain = plainFromStored(static_cast<int>(id), stored);
    return true;
}

bool ClapEffect::save(const clap_ostream_t* stream) const
{
    if (!stream || !stream->write) return false;
    // The state is captured once before the first write, so a stream that takes it in pieces still
    // gets one snapshot.
    unsigned char bytes[StereoEffect::stateBytes];
    effect_.saveState(bytes);
    std::size_t done = 0;
    while (done < sizeof bytes) {
        const uint64_t left = sizeof bytes - done;
        // A stream may take fewer bytes than offered: if the first call takes 10, `done` becomes
        // 10 and the next call offers the rest from bytes + 10.
        const int64_t wrote = stream->write(stream, bytes + done, left);
        // Nothing written counts as a failure too: a stream that takes nothing never will.
        if (wrote <= 0 || static_cast<uint64_t>(wrote) > left) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// Collects the complete state in a local buffer before the effect sees any of it, so a load either
// replaces the values together or fails without touching them.
bool ClapEffect::load(const clap_istream_t* stream)
{
    if (!stream || !stream->read) return false;
    unsigned char bytes[StereoEffect::stateBytes];
    std::size_t done = 0;
    while (done < sizeof bytes) {
        const uint64_t left = sizeof bytes - done;
        // Asks for no more than the buffer has left, so anything in the stream beyond stateBytes
        // stays unread.
        const int64_t got = stream->read(stream, bytes + done, left);
        // An error, or the end before all six values: the current values stay.
        if (got <= 0 || static_cast<uint64_t>(got) > left) return false;
        done += static_cast<std::size_t>(got);
    }
    // A non-finite value refuses the whole state: the host's project never holds one of ours.
    if (!effect_.loadFiniteState(bytes, sizeof bytes)) return false;
    // Reached only after the effect has accepted the state, so a refused load never raises the
    // flag. Relaxed order makes the flag itself atomic but orders no other memory around it.
    valuesLoaded_.store(true, std::memory_order_relaxed);
    return true;
}

}  // namespace fenmoor::clapfx
