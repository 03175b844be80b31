/*
 * Loads the plug-in library on first use, holds it in a function-local static for later calls, and
 * builds instances from that one copy.
 */
#include "plugin_fixture.h"

#include <cstdlib>

#include "plugin_path.h"

namespace fenmoor::vsttest {

const host::DynamicLibrary& pluginLibrary()
{
    static std::unique_ptr<host::DynamicLibrary> library = [] {
        std::string error;
        auto lib = vsthost::openVstLibrary(
            testhooks::pluginPath("FENMOOR_TEST_VST_PLUGIN", FENMOOR_VST_PLUGIN), error);
        if (!lib) {
            ADD_FAILURE() << error;
            std::abort();
        }
        return lib;
    }();
    return *library;
}

std::unique_ptr<VstPlugin> newInstance(HostConfig config)
{
    const host::DynamicLibrary& library = pluginLibrary();
    std::string error;
    // Comes after the library load, so rand calls made while loading can't shift the sequence
    // create sees.
    std::srand(1);
    std::unique_ptr<VstPlugin> plugin = VstPlugin::create(library, std::move(config), error);
    if (!plugin) ADD_FAILURE() << error;
    return plugin;
}

}  // namespace fenmoor::vsttest
