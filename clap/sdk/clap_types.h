// Our declarations of the CLAP plug-in interface, version 1.2: basic types, the library entry,
// the plug-in factory, the descriptor, the instance and the host. Written from the published
// interface facts (field orders, types, constants); layouts are checked below on every target.
#pragma once

#include <cstddef>
#include <cstdint>

// Every callback in both directions uses the C calling convention (spelled out for 32-bit
// Windows, where it is not the only one).
#if defined(_WIN32) && !defined(_WIN64)
#define CLAP_CALL __cdecl
#else
#define CLAP_CALL
#endif

extern "C" {

typedef uint32_t clap_id;
// The top value is reserved for "no id", which leaves 0 to 4294967294 for real ones.
static const clap_id CLAP_INVALID_ID = UINT32_MAX;

// Capacities in bytes, the closing NUL included: a name holds at most 255 bytes of text.
enum : uint32_t { CLAP_NAME_SIZE = 256, CLAP_PATH_SIZE = 1024 };

// Three 32-bit fields, so 12 bytes on every target. It opens the entry, descriptor and host
// records, where a reader can check it before relying on the fields that follow.
struct clap_version_t {
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};

// The interface revision these declarations describe.
static const clap_version_t CLAP_VERSION_CURRENT = {1, 2, 10};

// Any release-stage version (major 1 or later) is compatible.
inline bool clap_version_is_compatible(clap_version_t v) { return v.major >= 1; }

// What a plug-in library exports. A host calls init first, asks for factories only after it has
// returned true, and calls deinit last.
struct clap_plugin_entry_t {
    clap_version_t clap_version;
    bool(CLAP_CALL* init)(const char* plugin_path);
    void(CLAP_CALL* deinit)(void);
    // The id decides the real type behind the void pointer, so cast only to the type that belongs
    // to the id asked for. Null means the factory is not offered.
    const void*(CLAP_CALL* get_factory)(const char* factory_id);
};

struct clap_plugin_descriptor_t {
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    // There is no count field: walk the array until the null pointer.
    const char* const* features;  // null-terminated
};

struct clap_process_t;
struct clap_host_t;

// One plug-in instance as a table of callbacks, each taking the instance and reaching its own
// state through plugin_data. The calls nest: init, activate, start_processing, process for each
// block, then stop_processing, deactivate and destroy.
struct clap_plugin_t {
    const clap_plugin_descriptor_t* desc;
    void* plugin_data;
    bool(CLAP_CALL* init)(const clap_plugin_t* plugin);
    void(CLAP_CALL* destroy)(const clap_plugin_t* plugin);
    // The two frame counts bound the frames_count of later process calls, so buffers can be sized
    // here and not on the audio thread.
    bool(CLAP_CALL* activate)(const clap_plugin_t* plugin, double sample_rate,
                              uint32_t min_frames_count, uint32_t max_frames_count);
    void(CLAP_CALL* deactivate)(const clap_plugin_t* plugin);
    bool(CLAP_CALL* start_processing)(const clap_plugin_t* plugin);
    void(CLAP_CALL* stop_processing)(const clap_plugin_t* plugin);
    void(CLAP_CALL* reset)(const clap_plugin_t* plugin);
    // Returns one of the CLAP_PROCESS_ values from clap_process.h.
    int32_t(CLAP_CALL* process)(const clap_plugin_t* plugin, const clap_process_t* process);
    const void*(CLAP_CALL* get_extension)(const clap_plugin_t* plugin, const char* id);
    // Runs after the plug-in has asked for it through the host's request_callback.
    void(CLAP_CALL* on_main_thread)(const clap_plugin_t* plugin);
};

// Lists plug-ins by index, from 0 to get_plugin_count - 1, but creates them by the id string of
// their descriptor.
struct clap_plugin_factory_t {
    uint32_t(CLAP_CALL* get_plugin_count)(const clap_plugin_factory_t* factory);
    const clap_plugin_descriptor_t*(CLAP_CALL* get_plugin_descriptor)(
        const clap_plugin_factory_t* factory, uint32_t index);
    // The new instance still needs its init call before other use. Null means that nothing was
    // created.
    const clap_plugin_t*(CLAP_CALL* create_plugin)(const clap_plugin_factory_t* factory,
                                                   const clap_host_t* host, const char* plugin_id);
};

// A static array gives each translation unit its own copy, so compare ids by their text and not by
// address.
static const char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

// The host's side of the conversation: the plug-in passes this pointer back in each call. The
// three request functions only ask, and the host acts on them later.
struct clap_host_t {
    clap_version_t clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void*(CLAP_CALL* get_extension)(const clap_host_t* host, const char* extension_id);
    void(CLAP_CALL* request_restart)(const clap_host_t* host);
    void(CLAP_CALL* request_process)(const clap_host_t* host);
    void(CLAP_CALL* request_callback)(const clap_host_t* host);
};

}  // extern "C"

// Layouts: 64-bit targets share one, 32-bit Windows has its own.
#if UINTPTR_MAX == UINT64_MAX
static_assert(sizeof(clap_version_t) == 12, "version layout");
// The version ends at 12 and four bytes of padding bring the first pointer to 16. Three 8-byte
// pointers then make 40.
static_assert(offsetof(clap_plugin_entry_t, init) == 16 &&
                  offsetof(clap_plugin_entry_t, get_factory) == 32 &&
                  sizeof(clap_plugin_entry_t) == 40,
              "entry layout");
static_assert(offsetof(clap_plugin_descriptor_t, id) == 16 &&
                  offsetof(clap_plugin_descriptor_t, version) == 64 &&
                  offsetof(clap_plugin_descriptor_t, features) == 80 &&
                  sizeof(clap_plugin_descriptor_t) == 88,
              "descriptor layout");
// Twelve pointers of 8 bytes: process is the tenth, at 9 * 8 = 72.
static_assert(offsetof(clap_plugin_t, init) == 16 && offsetof(clap_plugin_t, process) == 72 &&
                  offsetof(clap_plugin_t, on_main_thread) == 88 && sizeof(clap_plugin_t) == 96,
              "plug-in layout");
static_assert(sizeof(clap_plugin_factory_t) == 24, "factory layout");
static_assert(offsetof(clap_host_t, host_data) == 16 &&
                  offsetof(clap_host_t, get_extension) == 56 &&
                  offsetof(clap_host_t, request_callback) == 80 && sizeof(clap_host_t) == 88,
              "host layout");
#else
static_assert(sizeof(clap_version_t) == 12, "version layout");
// Pointers of 4 bytes follow the 12-byte version without padding: 12 + 3 * 4 = 24.
static_assert(offsetof(clap_plugin_entry_t, init) == 12 &&
                  offsetof(clap_plugin_entry_t, get_factory) == 20 &&
                  sizeof(clap_plugin_entry_t) == 24,
              "entry layout");
static_assert(offsetof(clap_plugin_descriptor_t, id) == 12 &&
                  offsetof(clap_plugin_descriptor_t, version) == 36 &&
                  offsetof(clap_plugin_descriptor_t, features) == 44 &&
                  sizeof(clap_plugin_descriptor_t) == 48,
              "descriptor layout");
// The same twelve pointers at 4 bytes each, so process sits at 9 * 4 = 36.
static_assert(offsetof(clap_plugin_t, init) == 8 && offsetof(clap_plugin_t, process) == 36 &&
                  offsetof(clap_plugin_t, on_main_thread) == 44 && sizeof(clap_plugin_t) == 48,
              "plug-in layout");
static_assert(sizeof(clap_plugin_factory_t) == 12, "factory layout");
// The version and nine pointers: 12 + 9 * 4 = 48.
static_assert(offsetof(clap_host_t, host_data) == 12 &&
                  offsetof(clap_host_t, get_extension) == 32 &&
                  offsetof(clap_host_t, request_callback) == 44 && sizeof(clap_host_t) == 48,
              "host layout");
#endif
