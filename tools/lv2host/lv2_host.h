// A small LV2 host for the tests: loads a bundle's library as hosts do, offers the URID map
// feature, instantiates, connects ports, runs, and saves or restores the state in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "dynamic_library.h"

namespace fenmoor::lv2host {

// The URID map feature: URIs numbered from 1 in the order first asked for. Not thread-safe
// (the tests map only from one thread).
class UridMap {
public:
    UridMap();
    UridMap(const UridMap&) = delete;
    UridMap& operator=(const UridMap&) = delete;
    LV2_URID map(const std::string& uri);
    const LV2_Feature* feature() const { return &feature_; }

private:
    static LV2_URID mapCallback(LV2_URID_Map_Handle handle, const char* uri);
    std::vector<std::string> uris_;
    LV2_URID_Map data_;
    LV2_Feature feature_;
};

// One stored state property.
struct StateProperty {
    LV2_URID key = 0;
    LV2_URID type = 0;
    uint32_t flags = 0;
    std::vector<unsigned char> value;
};

class Library {
public:
    // Null with a message in error when the file cannot be loaded or exports no descriptor.
    static std::unique_ptr<Library> open(const std::string& path, std::string& error);
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // The descriptor with that URI, or null.
    const LV2_Descriptor* find(const std::string& uri) const;
    // The descriptor at an index, or null past the last one.
    const LV2_Descriptor* at(uint32_t index) const { return entry_(index); }

private:
    Library() = default;
    std::unique_ptr<host::DynamicLibrary> library_;
    LV2_Descriptor_Function entry_ = nullptr;
};

class Instance {
public:
    // Null when the plug-in refuses. withMap false offers no feature at all.
    static std::unique_ptr<Instance> create(const LV2_Descriptor& descriptor, double rate,
                                            const std::string& bundlePath, bool withMap = true);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    void connect(uint32_t port, void* data) { descriptor_.connect_port(handle_, port, data); }
    void activate();
    void deactivate();
    void run(uint32_t frames) { descriptor_.run(handle_, frames); }

    const LV2_State_Interface* state() const;
    // The properties the plug-in stores, and the status it answers.
    LV2_State_Status save(std::vector<StateProperty>& out);
    LV2_State_Status restore(const std::vector<StateProperty>& properties);

    UridMap& urids() { return urids_; }

private:
    explicit Instance(const LV2_Descriptor& descriptor) : descriptor_(descriptor) {}
    const LV2_Descriptor& descriptor_;
    LV2_Handle handle_ = nullptr;
    bool active_ = false;
    UridMap urids_;
};

}  // namespace fenmoor::lv2host
