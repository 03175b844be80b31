#include "plugin_processor.h"

#ifdef _WIN32
#include "dynamic_library.h"
#else
#include <dlfcn.h>
#endif

#if FENMOOR_HAVE_VSTHOST
#include "vst_processor.h"
#endif
#if FENMOOR_HAVE_AUHOST
#include "au_processor.h"
#endif
#if FENMOOR_HAVE_CLAPHOST
#include "clap_processor.h"
#endif
#if FENMOOR_HAVE_VST3HOST
#include "vst3_processor.h"
#endif

namespace fenmoor::render {

namespace {

// A VST 3 bundle is a folder named *.vst3 (a trailing slash allowed); it runs the VST form.
bool isVst3Bundle(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path.size() > 5 && path.compare(path.size() - 5, 5, ".vst3") == 0;
}

}  // namespace

bool probePluginForm(const std::string& path, PluginForm& form, std::string& error)
{
    if (isVst3Bundle(path)) {
        form = PluginForm::Vst;
        return true;
    }
#ifdef _WIN32
    // The library stays loaded for the rest of the process, as below.
    auto library = host::DynamicLibrary::open(path, error);
    if (!library) {
        error = "cannot load plug-in: " + error;
        return false;
    }
    if (library->symbol("VSTPluginMain") || library->symbol("clap_entry")) {
        form = PluginForm::Vst;
        library.release();
        return true;
    }
    error = "'" + path + "' is no Fenmoor plug-in (no VSTPluginMain or FenmoorFactory)";
    return false;
#else
    // A bare name would make the loader search the library path instead of the folder.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        error = "cannot load plug-in: " + std::string(reason ? reason : path);
        return false;
    }
    bool found = true;
    if (dlsym(library, "VSTPluginMain") || dlsym(library, "clap_entry")) {
        form = PluginForm::Vst;  // a CLAP file takes the VST form's normalised values
    } else if (dlsym(library, "FenmoorFactory") || dlsym(library, "FenmoorEntry")) {
        form = PluginForm::Au;
    } else {
        error = "'" + path + "' is no Fenmoor plug-in (no VSTPluginMain or FenmoorFactory)";
        found = false;
    }
    // A plug-in stays loaded for the rest of the process: the host's own handle then shares
    // this one, and what the binary's runtime keeps for its life is not torn down under it.
    if (!found) dlclose(library);
    return found;
#endif
}

std::unique_ptr<Processor> makePluginProcessor(const std::string& path, PluginForm form,
                                               std::string& error)
{
    std::unique_ptr<Processor> processor;
    const bool isClap = path.size() > 5 && path.compare(path.size() - 5, 5, ".clap") == 0;
    if (isVst3Bundle(path)) {
#if FENMOOR_HAVE_VST3HOST
        processor = vst3host::makeVst3PluginProcessor(path, error);
#else
        error = "this fenmoor-render was built without the VST 3 host; cannot run '" + path + "'";
#endif
    } else if (form == PluginForm::Vst && isClap) {
#if FENMOOR_HAVE_CLAPHOST
        processor = claphost::makeClapPluginProcessor(path, error);
#else
        error = "this fenmoor-render was built without the CLAP host; cannot run '" + path + "'";
#endif
    } else if (form == PluginForm::Vst) {
#if FENMOOR_HAVE_VSTHOST
        processor = vsthost::makeVstPluginProcessor(path, error);
#else
        error = "this fenmoor-render was built without the VST host; cannot run '" + path + "'";
#endif
    } else {
#if FENMOOR_HAVE_AUHOST
        processor = auhost::makeAuPluginProcessor(path, error);
#else
        error =
            "this fenmoor-render was built without the Audio Unit host; cannot run '" + path + "'";
#endif
    }
    if (!processor && error.empty()) error = "cannot open plug-in '" + path + "'";
    return processor;
}

}  // namespace fenmoor::render
