// Our declarations of the CLAP extensions the effect offers (audio ports, parameters, state,
// latency, tail; render is declared for hosts that ask) and of the host extensions it uses
// (and thread-check, which the test host offers).
#pragma once

#include "clap_process.h"
#include "clap_types.h"

extern "C" {

// Extensions are looked up by these strings, as ClapEffect::init does with CLAP_EXT_TAIL, so both
// sides must spell them identically.
static const char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
static const char CLAP_EXT_PARAMS[] = "clap.params";
static const char CLAP_EXT_STATE[] = "clap.state";
static const char CLAP_EXT_LATENCY[] = "clap.latency";
static const char CLAP_EXT_TAIL[] = "clap.tail";
static const char CLAP_EXT_RENDER[] = "clap.render";
static const char CLAP_EXT_THREAD_CHECK[] = "clap.thread-check";

// Audio ports.
enum : uint32_t {
    // Each flag is one bit, so they combine with or: 1 | 2 = 3 is a main port that also takes
    // 64-bit buffers.
    CLAP_AUDIO_PORT_IS_MAIN = 1,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 2,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 4,
    // findChannels takes data32 or data64 for input and output together; a 32-bit input with a
    // 64-bit output gives no match and the block is refused.
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 8,
};
static const char CLAP_PORT_STEREO[] = "stereo";

// The caller provides this record and get fills it, so field order and sizes are a binary
// contract, checked at the end of the file.
struct clap_audio_port_info_t {
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    // A pointer, unlike the name array, so the string must outlive the call; a static one such as
    // CLAP_PORT_STEREO does.
    const char* port_type;
    clap_id in_place_pair;
};

struct clap_plugin_audio_ports_t {
    uint32_t(CLAP_CALL* count)(const clap_plugin_t* plugin, bool is_input);
    bool(CLAP_CALL* get)(const clap_plugin_t* plugin, uint32_t index, bool is_input,
                         clap_audio_port_info_t* info);
};

// Parameters.
enum : uint32_t {
    // Bits 6 to 9 and 11 to 14 have no name here; the gaps must stay, since the host tests the bit
    // positions.
    CLAP_PARAM_IS_STEPPED = 1u << 0,
    CLAP_PARAM_IS_PERIODIC = 1u << 1,
    CLAP_PARAM_IS_HIDDEN = 1u << 2,
    CLAP_PARAM_IS_READONLY = 1u << 3,
    CLAP_PARAM_IS_BYPASS = 1u << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1u << 5,
    CLAP_PARAM_IS_MODULATABLE = 1u << 10,
    CLAP_PARAM_REQUIRES_PROCESS = 1u << 15,
    CLAP_PARAM_IS_ENUM = 1u << 16,
};

enum : uint32_t {
    // Also single bits: new values and new texts together are 1 | 2 = 3.
    CLAP_PARAM_RESCAN_VALUES = 1,
    CLAP_PARAM_RESCAN_TEXT = 2,
    CLAP_PARAM_RESCAN_INFO = 4,
    CLAP_PARAM_RESCAN_ALL = 8,
};

struct clap_param_info_t {
    // Events and the value calls carry this id, while get_info takes a position in the list.
    clap_id id;
    uint32_t flags;
    // The host may hand this pointer back in parameter events; ClapEffect::apply ignores it and
    // goes by param_id alone.
    void* cookie;
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];
    double min_value;
    double max_value;
    double default_value;
};

// The host calls through the slot offsets, so reordering or inserting a member would make it call
// the wrong function.
struct clap_plugin_params_t {
    uint32_t(CLAP_CALL* count)(const clap_plugin_t* plugin);
    bool(CLAP_CALL* get_info)(const clap_plugin_t* plugin, uint32_t param_index,
                              clap_param_info_t* param_info);
    bool(CLAP_CALL* get_value)(const clap_plugin_t* plugin, clap_id param_id, double* out_value);
    bool(CLAP_CALL* value_to_text)(const clap_plugin_t* plugin, clap_id param_id, double value,
                                   char* out_buffer, uint32_t out_buffer_capacity);
    bool(CLAP_CALL* text_to_value)(const clap_plugin_t* plugin, clap_id param_id,
                                   const char* param_value_text, double* out_value);
    // Changes values without audio: ClapEffect::flush applies the events in list order and does
    // not use their times.
    void(CLAP_CALL* flush)(const clap_plugin_t* plugin, const clap_input_events_t* in,
                           const clap_output_events_t* out);
};

struct clap_host_params_t {
    void(CLAP_CALL* rescan)(const clap_host_t* host, uint32_t flags);
    void(CLAP_CALL* clear)(const clap_host_t* host, clap_id param_id, uint32_t flags);
    void(CLAP_CALL* request_flush)(const clap_host_t* host);
};

// State and its streams: read and write return the bytes moved (possibly fewer than asked),
// read 0 at the end, -1 on an error.
struct clap_istream_t {
    void* ctx;
    // A short count is not the end: if 24 bytes are wanted and 10 arrive, the reader asks again
    // for the other 14.
    int64_t(CLAP_CALL* read)(const clap_istream_t* stream, void* buffer, uint64_t size);
};

struct clap_ostream_t {
    void* ctx;
    // The result is signed but size is not; test for -1 before converting, or it turns into a huge
    // count.
    int64_t(CLAP_CALL* write)(const clap_ostream_t* stream, const void* buffer, uint64_t size);
};

struct clap_plugin_state_t {
    bool(CLAP_CALL* save)(const clap_plugin_t* plugin, const clap_ostream_t* stream);
    bool(CLAP_CALL* load)(const clap_plugin_t* plugin, const clap_istream_t* stream);
};

// Latency and tail, in samples; a tail of INT32_MAX or more is endless.
struct clap_plugin_latency_t {
    uint32_t(CLAP_CALL* get)(const clap_plugin_t* plugin);
};

struct clap_host_latency_t {
    void(CLAP_CALL* changed)(const clap_host_t* host);
};

struct clap_plugin_tail_t {
    uint32_t(CLAP_CALL* get)(const clap_plugin_t* plugin);
};

struct clap_host_tail_t {
    // noteTailChange calls this only when the tail differs from lastTail_, and init keeps the
    // table only if this pointer is set.
    void(CLAP_CALL* changed)(const clap_host_t* host);
};

// Which thread the caller is on, for checks (both may be called from any thread).
struct clap_host_thread_check_t {
    bool(CLAP_CALL* is_main_thread)(const clap_host_t* host);
    bool(CLAP_CALL* is_audio_thread)(const clap_host_t* host);
};

// Render mode.
enum : int32_t { CLAP_RENDER_REALTIME = 0, CLAP_RENDER_OFFLINE = 1 };

struct clap_plugin_render_t {
    bool(CLAP_CALL* has_hard_realtime_requirement)(const clap_plugin_t* plugin);
    // mode is a plain integer, so the type does not limit it to the two values above.
    bool(CLAP_CALL* set)(const clap_plugin_t* plugin, int32_t mode);
};

}  // extern "C"

// Holds for both pointer sizes. With 4-byte pointers module ends at 268 + 1024 = 1292, and 4 bytes
// of padding bring min_value to 1296; a target that aligns doubles to 4 in structs stops here.
static_assert(sizeof(clap_param_info_t) == 1320 && offsetof(clap_param_info_t, min_value) == 1296 &&
                  offsetof(clap_param_info_t, default_value) == 1312,
              "parameter info layout");
#if UINTPTR_MAX == UINT64_MAX
// channel_count ends at 268, so 4 bytes of padding put the 8-byte pointer at 272; in_place_pair
// ends at 284 and the size rounds up to 288.
static_assert(offsetof(clap_audio_port_info_t, flags) == 260 &&
                  offsetof(clap_audio_port_info_t, port_type) == 272 &&
                  offsetof(clap_audio_port_info_t, in_place_pair) == 280 &&
                  sizeof(clap_audio_port_info_t) == 288,
              "audio port info layout");
static_assert(offsetof(clap_param_info_t, cookie) == 8 && offsetof(clap_param_info_t, name) == 16 &&
                  offsetof(clap_param_info_t, module) == 272,
              "parameter info layout");
// Six pointers of 8 bytes make 48, and flush, the sixth, starts at 5 * 8 = 40.
static_assert(sizeof(clap_plugin_params_t) == 48 && offsetof(clap_plugin_params_t, flush) == 40,
              "parameter table layout");
static_assert(sizeof(clap_istream_t) == 16 && sizeof(clap_ostream_t) == 16 &&
                  sizeof(clap_plugin_state_t) == 16 && sizeof(clap_plugin_render_t) == 16,
              "state and render layouts");
// Swapping the two members would keep the size at 16, so the offset is checked too.
static_assert(offsetof(clap_host_thread_check_t, is_audio_thread) == 8 &&
                  sizeof(clap_host_thread_check_t) == 16,
              "thread check layout");
#else
// A 4-byte pointer fits at 268 without padding, hence 276 bytes in all.
static_assert(offsetof(clap_audio_port_info_t, flags) == 260 &&
                  offsetof(clap_audio_port_info_t, port_type) == 268 &&
                  offsetof(clap_audio_port_info_t, in_place_pair) == 272 &&
                  sizeof(clap_audio_port_info_t) == 276,
              "audio port info layout");
// The cookie takes 4 bytes here, so name and module each start 4 bytes earlier than in the 64-bit
// layout.
static_assert(offsetof(clap_param_info_t, cookie) == 8 && offsetof(clap_param_info_t, name) == 12 &&
                  offsetof(clap_param_info_t, module) == 268,
              "parameter info layout");
static_assert(sizeof(clap_plugin_params_t) == 24 && offsetof(clap_plugin_params_t, flush) == 20,
              "parameter table layout");
static_assert(sizeof(clap_istream_t) == 8 && sizeof(clap_ostream_t) == 8 &&
                  sizeof(clap_plugin_state_t) == 8 && sizeof(clap_plugin_render_t) == 8,
              "state and render layouts");
static_assert(offsetof(clap_host_thread_check_t, is_audio_thread) == 4 &&
                  sizeof(clap_host_thread_check_t) == 8,
              "thread check layout");
#endif
