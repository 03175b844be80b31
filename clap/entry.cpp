// The library's entry: initialisation counted across hosts, the factory and the descriptor.
#include <cstring>
#include <mutex>
#include <string>

#include "fenmoor_clap.h"
#include "product_identity.h"

namespace fenmoor::clapfx {

namespace {

const char* const features[] = {"audio-effect", "reverb", "stereo", nullptr};

// A host (or two hosts in one process) may initialise the library several times; the last
// deinit ends it.
std::mutex initLock;
int initCount = 0;                     // under initLock
std::atomic<bool> initialised{false};  // read by get_factory on any thread

bool CLAP_CALL entryInit(const char* path)
{
    if (!path) return false;
    std::lock_guard<std::mutex> hold(initLock);
    if (initCount++ == 0) initialised.store(true);
    return true;
}

void CLAP_CALL entryDeinit()
{
    std::lock_guard<std::mutex> hold(initLock);
    if (initCount == 0) return;
    if (--initCount == 0) initialised.store(false);
}

uint32_t CLAP_CALL pluginCount(const clap_plugin_factory_t*) { return 1; }

const clap_plugin_descriptor_t* CLAP_CALL pluginDescriptor(const clap_plugin_factory_t*,
                                                           uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}

const clap_plugin_t* CLAP_CALL createPlugin(const clap_plugin_factory_t*, const clap_host_t* host,
                                            const char* id)
{
    if (!initialised.load() || !id || std::strcmp(id, descriptor.id) != 0) return nullptr;
    return ClapEffect::create(host);
}

const clap_plugin_factory_t factory = {pluginCount, pluginDescriptor, createPlugin};

const void* CLAP_CALL entryFactory(const char* id)
{
    if (!initialised.load() || !id || std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) != 0) return nullptr;
    return &factory;
}

}  // namespace

// The id never changes: hosts keep it in their sessions.
const clap_plugin_descriptor_t descriptor = {
    CLAP_VERSION_CURRENT,        clapId,   effectName, vendorName, "", "", "", versionText,
    "Algorithmic stereo reverb", features,
};

}  // namespace fenmoor::clapfx

#if defined(_WIN32)
#define FENMOOR_CLAP_EXPORT
#else
#define FENMOOR_CLAP_EXPORT __attribute__((visibility("default")))
#endif

// The one exported symbol, a constant record (C linkage so it keeps its plain name).
extern "C" FENMOOR_CLAP_EXPORT const clap_plugin_entry_t clap_entry = {
    CLAP_VERSION_CURRENT,
    fenmoor::clapfx::entryInit,
    fenmoor::clapfx::entryDeinit,
    fenmoor::clapfx::entryFactory,
};
