/*
 * Opens a library and keeps it only if it exports a VST entry point, so vstEntry gives a non-null
 * result for whatever openVstLibrary returned.
 */
#include "vst_library.h"

namespace fenmoor::vsthost {

VstPluginMainProc vstEntry(const host::DynamicLibrary& library)
{
    void* entry = library.symbol("VSTPluginMain");
    if (!entry) entry = library.symbol("main");
    return reinterpret_cast<VstPluginMainProc>(entry);
}

std::unique_ptr<host::DynamicLibrary> openVstLibrary(const std::string& path, std::string& error)
{
    std::unique_ptr<host::DynamicLibrary> library = host::DynamicLibrary::open(path, error);
    if (library && !vstEntry(*library)) {
        error = path + " is no VST 2.4 plug-in: it exports neither VSTPluginMain nor main";
        // Returning here destroys library, the only owner of the opened object.
        return nullptr;
    }
    return library;
}

}  // namespace fenmoor::vsthost
