/*
 * Loads a CLAP file in steps, each of which depends on the one before: open the library, find and
 * check its entry record, initialise the entry, fetch the factory. A ClapLibrary object exists
 * only after all of them have succeeded, so its methods use the entry and factory without null
 * checks.
 */
#include "clap_library.h"

#include "dynamic_library.h"

namespace fenmoor::claphost {

ClapLibrary::ClapLibrary(std::unique_ptr<host::DynamicLibrary> library,
                         const clap_plugin_entry_t* entry, const clap_plugin_factory_t* factory)
    : library_(std::move(library)), entry_(entry), factory_(factory)
{
}

// This body runs before the members are destroyed, so the library is still loaded while its deinit
// executes.
ClapLibrary::~ClapLibrary() { entry_->deinit(); }

const std::string& ClapLibrary::path() const { return library_->path(); }

const clap_plugin_descriptor_t* ClapLibrary::descriptor() const
{
    // The count is asked first, because index 0 is valid only when the factory lists at least one
    // plug-in.
    if (!factory_->get_plugin_count || factory_->get_plugin_count(factory_) < 1 ||
        !factory_->get_plugin_descriptor)
        return nullptr;
    return factory_->get_plugin_descriptor(factory_, 0);
}

std::unique_ptr<ClapLibrary> ClapLibrary::open(const std::string& path, std::string& error)
{
    std::unique_ptr<host::DynamicLibrary> library = host::DynamicLibrary::open(path, error);
    if (!library) return nullptr;
    const auto* entry = static_cast<const clap_plugin_entry_t*>(library->symbol("clap_entry"));
    if (!entry) {
        error = path + " is no CLAP plug-in: it exports no clap_entry";
        return nullptr;
    }
    if (!clap_version_is_compatible(entry->clap_version) || !entry->init || !entry->deinit ||
        !entry->get_factory) {
        error = path + " has an incompatible or incomplete clap_entry";
        return nullptr;
    }
    if (!entry->init(path.c_str())) {
        error = path + ": the entry's init failed";
        return nullptr;
    }
    const auto* factory =
        static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (!factory || !factory->create_plugin) {
        // No object exists yet whose destructor would balance the successful init, so it is undone
        // here.
        entry->deinit();
        error = path + " gives no plug-in factory";
        return nullptr;
    }
    return std::unique_ptr<ClapLibrary>(new ClapLibrary(std::move(library), entry, factory));
}

}  // namespace fenmoor::claphost
