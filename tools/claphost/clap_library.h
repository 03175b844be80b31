// A CLAP plug-in file loaded the way hosts load one: the library opened, its clap_entry record
// found, the entry initialised with the file's path and the plug-in factory fetched. The entry
// is deinitialised and the library closed when the object ends.
//
// [main-thread] Open, use and close from one thread.
#pragma once

#include <memory>
#include <string>

#include "clap_types.h"

namespace fenmoor::host {
class DynamicLibrary;
}

namespace fenmoor::claphost {

class ClapLibrary {
public:
    // Null and a one-line reason when the file does not load, exports no clap_entry, has an
    // incompatible version, fails to initialise or gives no plug-in factory.
    static std::unique_ptr<ClapLibrary> open(const std::string& path, std::string& error);
    ~ClapLibrary();
    ClapLibrary(const ClapLibrary&) = delete;
    ClapLibrary& operator=(const ClapLibrary&) = delete;

    const clap_plugin_entry_t& entry() const { return *entry_; }
    const clap_plugin_factory_t& factory() const { return *factory_; }
    const std::string& path() const;
    // The first plug-in's descriptor (null when the factory lists none).
    const clap_plugin_descriptor_t* descriptor() const;

private:
    ClapLibrary(std::unique_ptr<host::DynamicLibrary> library, const clap_plugin_entry_t* entry,
                const clap_plugin_factory_t* factory);
    std::unique_ptr<host::DynamicLibrary> library_;
    const clap_plugin_entry_t* entry_;
    const clap_plugin_factory_t* factory_;
};

}  // namespace fenmoor::claphost
