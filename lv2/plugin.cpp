// The LV2 plug-in: a thin adapter on the stereo effect. The host's control ports are read once
// at the start of each run and decide the sound. A port replaces a stored value only when the
// two sound different, so the exact values of a restored state (for example a VST host's
// 0.65 for Damping step 6) stay as long as the ports agree with them.
#include <cstdint>
#include <cstring>
#include <new>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "ports.h"
#include "stereo_effect.h"

namespace fenmoor::lv2 {
namespace {

struct Plugin {
    StereoEffect effect;
    const float* audioIn[2] = {};
    float* audioOut[2] = {};
    const float* controls[controlCount] = {};
    float* latency = nullptr;
    bool activatedBefore = false;
    LV2_URID valuesKey = 0;
    LV2_URID chunkType = 0;
};

const LV2_URID_Map* findMap(const LV2_Feature* const* features)
{
    for (; features && *features; ++features) {
        const LV2_Feature& feature = **features;
        if (feature.URI && feature.data && std::strcmp(feature.URI, LV2_URID__map) == 0) {
            const auto* map = static_cast<const LV2_URID_Map*>(feature.data);
            return map->map ? map : nullptr;
        }
    }
    return nullptr;
}

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*,
                       const LV2_Feature* const* features)
{
    if (!usableSampleRate(rate)) return nullptr;
    auto* plugin = new (std::nothrow) Plugin;
    if (!plugin) return nullptr;
    plugin->effect.setSampleRate(static_cast<float>(rate));
    if (const LV2_URID_Map* map = findMap(features)) {
        plugin->valuesKey = map->map(map->handle, stateValuesUri);
        plugin->chunkType = map->map(map->handle, LV2_ATOM__Chunk);
    }
    return plugin;
}

void connectPort(LV2_Handle handle, uint32_t port, void* data)
{
    auto* plugin = static_cast<Plugin*>(handle);
    switch (port) {
    case kInLeft:
    case kInRight: plugin->audioIn[port - kInLeft] = static_cast<const float*>(data); break;
    case kOutLeft:
    case kOutRight: plugin->audioOut[port - kOutLeft] = static_cast<float*>(data); break;
    case kLatency: plugin->latency = static_cast<float*>(data); break;
    default:
        if (port >= kFirstControl && port < kFirstControl + controlCount)
            plugin->controls[port - kFirstControl] = static_cast<const float*>(data);
        break;
    }
}

// A fresh instance is already cleared and seeded; a later activation starts a new tail.
void activate(LV2_Handle handle)
{
    auto* plugin = static_cast<Plugin*>(handle);
    if (plugin->activatedBefore) plugin->effect.reset();
    plugin->activatedBefore = true;
}

void readControls(Plugin& plugin)
{
    for (int i = 0; i < controlCount; ++i) {
        if (!plugin.controls[i]) continue;
        const float wanted = storedFromPort(i, *plugin.controls[i]);
        if (!soundsAlike(i, plugin.effect.value(i), wanted)) plugin.effect.setValue(i, wanted);
    }
}

void run(LV2_Handle handle, uint32_t frames)
{
    auto* plugin = static_cast<Plugin*>(handle);
    readControls(*plugin);
    if (plugin->latency) *plugin->latency = static_cast<float>(plugin->effect.latencyFrames());
    if (plugin->audioIn[0] && plugin->audioIn[1] && plugin->audioOut[0] && plugin->audioOut[1]) {
        plugin->effect.process(plugin->audioIn, plugin->audioOut, frames);
        return;
    }
    // A missing port: whatever output there is stays silent.
    for (float* out : plugin->audioOut)
        if (out) std::memset(out, 0, sizeof(float) * frames);
}

void cleanup(LV2_Handle handle) { delete static_cast<Plugin*>(handle); }

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                      uint32_t, const LV2_Feature* const*)
{
    auto* plugin = static_cast<Plugin*>(handle);
    if (!plugin->valuesKey) return LV2_STATE_ERR_NO_FEATURE;
    unsigned char bytes[StereoEffect::stateBytes];
    plugin->effect.saveState(bytes);
    return store(state, plugin->valuesKey, bytes, sizeof bytes, plugin->chunkType,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle state, uint32_t, const LV2_Feature* const*)
{
    auto* plugin = static_cast<Plugin*>(handle);
    if (!plugin->valuesKey) return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* data = retrieve(state, plugin->valuesKey, &size, &type, &flags);
    if (!data) return LV2_STATE_ERR_NO_PROPERTY;
    if (type != plugin->chunkType || size != StereoEffect::stateBytes)
        return LV2_STATE_ERR_BAD_TYPE;
    // A non-finite value refuses the whole state: the host's project never holds one of ours.
    if (!plugin->effect.loadFiniteState(data, size)) return LV2_STATE_ERR_UNKNOWN;
    return LV2_STATE_SUCCESS;
}

const LV2_State_Interface stateInterface = {save, restore};

const void* extensionData(const char* uri)
{
    if (uri && std::strcmp(uri, LV2_STATE__interface) == 0) return &stateInterface;
    return nullptr;
}

const LV2_Descriptor descriptor = {pluginUri, instantiate, connectPort, activate,
                                   run,       nullptr,     cleanup,     extensionData};

}  // namespace
}  // namespace fenmoor::lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index == 0 ? &fenmoor::lv2::descriptor : nullptr;
}
