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

void* findSymbol(void* handle, const char* name)
{
    return static_cast<MachoImage*>(handle)->symbol(std::string("_") + name);
}

void keepMapped(void*) {}

const host::DynamicLibrary::Loader machoLoader{openImage, findSymbol, keepMapped};

}  // namespace

std::string bundleExecutable(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return path;
    std::string folder = path;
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

const MachoImage* loadedImage(const std::string& path)
{
    const auto found = images.find(bundleExecutable(path));
    return found == images.end() ? nullptr : found->second.get();
}

}  // namespace fenmoor::macho
