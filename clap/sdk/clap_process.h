// Our declarations of the CLAP processing call: audio buffers, events and event lists, the
// process record and its status values.
#pragma once

#include "clap_types.h"

extern "C" {

// The underlying type matches the int32_t that clap_plugin_t::process returns. Failure is 0, so a
// zeroed result reads as an error and not as "continue".
enum : int32_t {
    CLAP_PROCESS_ERROR = 0,
    CLAP_PROCESS_CONTINUE = 1,
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    CLAP_PROCESS_SLEEP = 4,
};

// The type numbers below have their meaning only in this space, so a reader must compare
// header.space_id with it before switching on header.type.
static const uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

// These numbers cross the binary boundary in header.type, hence the 16-bit type and the fixed
// values. A zeroed space and type read as a note-on, so fill both in.
enum : uint16_t {
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12,
};

// Bits for header.flags, to be tested with & and not ==: a live event that must not be recorded
// carries 3.
enum : uint32_t { CLAP_EVENT_IS_LIVE = 1, CLAP_EVENT_DONT_RECORD = 2 };

// Stands first in the event structs below, so a header pointer can be cast to the full event once
// space_id and type have been checked. The fields pack to 4+4+2+2+4 = 16 bytes without padding.
struct clap_event_header_t {
    uint32_t size;  // the whole event, header included
    uint32_t time;  // frame offset in the block
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
};

// The cookie pointer makes this layout depend on the target, and value needs 8-byte alignment, so
// six bytes of padding follow key.
struct clap_event_param_value_t {
    clap_event_header_t header;
    clap_id param_id;
    void* cookie;
    // This and the three address fields after it are signed because -1 stands for "any".
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;  // PARAM_MOD has the same layout, the last field being the amount
};

struct clap_event_transport_t {
    clap_event_header_t header;
    // Separate from header.flags: these bits tell which of the fields below hold usable data.
    uint32_t flags;
    // Beat and second positions are fixed point with 31 fractional bits: 1.5 beats is stored as
    // 3221225472.
    int64_t song_pos_beats;
    int64_t song_pos_seconds;
    double tempo;
    double tempo_inc;
    int64_t loop_start_beats;
    int64_t loop_end_beats;
    int64_t loop_start_seconds;
    int64_t loop_end_seconds;
    int64_t bar_start;
    int32_t bar_number;
    uint16_t tsig_num;
    uint16_t tsig_denom;
};

// A C-style object: callers pass the list itself back as the first argument, and the
// implementation finds its state through ctx.
struct clap_input_events_t {
    void* ctx;
    uint32_t(CLAP_CALL* size)(const clap_input_events_t* list);
    // Valid indices run from 0 to size(list) - 1. The event stays the property of the list.
    const clap_event_header_t*(CLAP_CALL* get)(const clap_input_events_t* list, uint32_t index);
};

struct clap_output_events_t {
    void* ctx;
    // False means the event was not taken, so the caller must not count on its delivery.
    bool(CLAP_CALL* try_push)(const clap_output_events_t* list, const clap_event_header_t* event);
};

// Samples are addressed as data32[channel][frame] or data64[channel][frame], depending on the
// sample width in use. Bit c of constant_mask marks channel c as holding one value for the whole
// block.
struct clap_audio_buffer_t {
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    uint64_t constant_mask;
};

// One block of work. Event times are offsets below frames_count, and transport may be null when
// the host has no timeline to report. The output buffers are not const, so the plug-in can set
// their constant_mask.
struct clap_process_t {
    int64_t steady_time;
    uint32_t frames_count;
    const clap_event_transport_t* transport;
    const clap_audio_buffer_t* audio_inputs;
    clap_audio_buffer_t* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events_t* in_events;
    const clap_output_events_t* out_events;
};

}  // extern "C"

static_assert(sizeof(clap_event_header_t) == 16 && offsetof(clap_event_header_t, space_id) == 8,
              "event header layout");
// Checked outside the #if because the record holds no pointers. It does rely on 8-byte alignment
// of int64_t and double, so a target that aligns them to 4 stops the build here.
static_assert(sizeof(clap_event_transport_t) == 104 &&
                  offsetof(clap_event_transport_t, tsig_denom) == 102,
              "transport layout");
#if UINTPTR_MAX == UINT64_MAX
// The header and param_id end at 20, and the 8-byte cookie moves up to 24. key ends at 42, and
// value moves up to 48.
static_assert(offsetof(clap_event_param_value_t, cookie) == 24 &&
                  offsetof(clap_event_param_value_t, key) == 40 &&
                  offsetof(clap_event_param_value_t, value) == 48 &&
                  sizeof(clap_event_param_value_t) == 56,
              "parameter event layout");
static_assert(sizeof(clap_input_events_t) == 24 && sizeof(clap_output_events_t) == 16, "lists");
static_assert(offsetof(clap_audio_buffer_t, channel_count) == 16 &&
                  offsetof(clap_audio_buffer_t, constant_mask) == 24 &&
                  sizeof(clap_audio_buffer_t) == 32,
              "audio buffer layout");
static_assert(offsetof(clap_process_t, transport) == 16 &&
                  offsetof(clap_process_t, audio_inputs_count) == 40 &&
                  offsetof(clap_process_t, out_events) == 56 && sizeof(clap_process_t) == 64,
              "process layout");
#else
// With 4-byte pointers cookie follows param_id directly at 20. key ends at 34, and value still
// needs a multiple of 8, so it lands at 40.
static_assert(offsetof(clap_event_param_value_t, cookie) == 20 &&
                  offsetof(clap_event_param_value_t, key) == 32 &&
                  offsetof(clap_event_param_value_t, value) == 40 &&
                  sizeof(clap_event_param_value_t) == 48,
              "parameter event layout");
static_assert(sizeof(clap_input_events_t) == 12 && sizeof(clap_output_events_t) == 8, "lists");
static_assert(offsetof(clap_audio_buffer_t, channel_count) == 8 &&
                  offsetof(clap_audio_buffer_t, constant_mask) == 16 &&
                  sizeof(clap_audio_buffer_t) == 24,
              "audio buffer layout");
// frames_count ends at 12, where the 4-byte transport pointer fits without the gap that 64-bit
// targets have.
static_assert(offsetof(clap_process_t, transport) == 12 &&
                  offsetof(clap_process_t, audio_inputs_count) == 24 &&
                  offsetof(clap_process_t, out_events) == 36 && sizeof(clap_process_t) == 40,
              "process layout");
#endif
