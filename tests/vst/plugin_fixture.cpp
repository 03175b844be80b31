#include "plugin_fixture.h"

#include <cstdlib>

namespace fenmoor::vsttest {

const vsthost::PluginLibrary& pluginLibrary()
{
    static std::unique_ptr<vsthost::PluginLibrary> library = [] {
        std::string error;
        auto lib = vsthost::PluginLibrary::open(FENMOOR_VST_PLUGIN, error);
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
    const vsthost::PluginLibrary& library = pluginLibrary();
    std::string error;
    std::srand(1);
    std::unique_ptr<VstPlugin> plugin = VstPlugin::create(library, std::move(config), error);
    if (!plugin) ADD_FAILURE() << error;
    return plugin;
}

}  // namespace fenmoor::vsttest
