#include "macho_library.h"

#include <sys/stat.h>

#include <map>
#include <memory>

#include "dynamic_library.h"

namespace fenmoor::macho {
namespace {

ImportResolver resolver;
std::map<std::string, std::unique_ptr<MachoImage>> images;  // by executable path

void* openImage(const std::string& path, std::string& error)
{
    const std::string file = bundleExecutable(path);
    auto& image = images[file];
    if (!image) image = MachoImage::load(file, resolver, error);
    return image.get();
}

// A VST 3 module's entry and exit functions are bundleEntry and bundleExit on a Mac, where a
// Linux host looks for ModuleEntry and ModuleExit (both take one pointer and give a bool).
void* findSymbol(void* handle, const char* name)
{
    const auto* image = static_cast<MachoImage*>(handle);
    const std::string wanted = name;
    if (wanted == "ModuleEntry" || wanted == "ModuleExit") {
        if (image->symbol("_" + wanted)) return image->symbol("_" + wanted);
        return image->symbol(wanted == "ModuleEntry" ? "_bundleEntry" : "_bundleExit");
    }
    return image->symbol("_" + wanted);
}

void keepMapped(void*) {}

const host::DynamicLibrary::Loader machoLoader{openImage, findSymbol, keepMapped};

}  // namespace

std::string bundleExecutable(const std::string& path)
{
    struct stat info;
    std::string folder = path;
    if (stat(path.c_str(), &info) != 0) {
        // A host's path to its own platform's binary in a bundle (the VST 3 host's
        // Contents/x86_64-linux/Fenmoor.so) names the bundle's Mac executable.
        const size_t contents = path.rfind("/Contents/");
        if (contents == std::string::npos) return path;
        folder = path.substr(0, contents);
    } else if (!S_ISDIR(info.st_mode)) {
        return path;
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::string name = folder.substr(folder.find_last_of('/') + 1);
    name = name.substr(0, name.find('.'));
    return folder + "/Contents/MacOS/" + name;
}

void loadBundlesInHosts(std::vector<ExtraImport> extra)
{
    resolver = darwinImports(std::move(extra));
    host::DynamicLibrary::setLoader(&machoLoader);
}

const MachoImage* hostedImage(const std::string& path, std::string& error)
{
    return static_cast<const MachoImage*>(openImage(path, error));
}

}  // namespace fenmoor::macho
