#include "vst3_module.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace fenmoor::vst3host {

namespace {

#if defined(_WIN32)
void* loadLibrary(const std::string& path, std::string& error)
{
    HMODULE module = LoadLibraryA(path.c_str());
    // Under wine a Unix absolute path names drive Z:.
    if (!module && !path.empty() && path[0] == '/') {
        std::string dosPath = "Z:" + path;
        for (char& c : dosPath)
            if (c == '/') c = '\\';
        module = LoadLibraryA(dosPath.c_str());
    }
    if (!module) error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(module);
}
void* findSymbol(void* handle, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void closeLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
constexpr const char* archFolder = sizeof(void*) == 8 ? "x86_64-win" : "x86-win";
constexpr const char* binarySuffix = ".vst3";
#else
void* loadLibrary(const std::string& path, std::string& error)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        error = "cannot load " + path + ": " + (reason ? reason : "unknown reason");
    }
    return handle;
}
void* findSymbol(void* handle, const char* name) { return dlsym(handle, name); }
void closeLibrary(void* handle) { dlclose(handle); }
#if defined(__x86_64__)
constexpr const char* archFolder = "x86_64-linux";
#elif defined(__aarch64__)
constexpr const char* archFolder = "aarch64-linux";
#elif defined(__i386__)
constexpr const char* archFolder = "i386-linux";
#else
constexpr const char* archFolder = "unknown-linux";
#endif
constexpr const char* binarySuffix = ".so";
#endif

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

}  // namespace

std::string Vst3Module::binaryPath(const std::string& bundle)
{
    const std::string folder = withoutTrailingSlash(bundle);
    const std::size_t slash = folder.find_last_of("/\\");
    std::string stem = slash == std::string::npos ? folder : folder.substr(slash + 1);
    const std::size_t dot = stem.rfind(".vst3");
    if (dot != std::string::npos && dot + 5 == stem.size()) stem.erase(dot);
    std::string dir = folder;
    if (dir.find('/') == std::string::npos && dir.find('\\') == std::string::npos) dir = "./" + dir;
    return dir + "/Contents/" + archFolder + "/" + stem + binarySuffix;
}

std::unique_ptr<Vst3Module> Vst3Module::open(const std::string& bundle, std::string& error)
{
    std::unique_ptr<Vst3Module> module(new Vst3Module());
    module->bundle_ = bundle;
    module->binary_ = binaryPath(bundle);
    module->handle_ = loadLibrary(module->binary_, error);
    if (!module->handle_) return nullptr;
    auto getFactory = reinterpret_cast<vst3::GetFactoryProc>(module->symbol("GetPluginFactory"));
    if (!getFactory) {
        error = module->binary_ + " is no VST 3 plug-in: it exports no GetPluginFactory";
        return nullptr;
    }
#if defined(_WIN32)
    if (auto entry = reinterpret_cast<vst3::InitDllProc>(module->symbol("InitDll"))) {
        if (!entry()) {
            error = module->binary_ + ": InitDll failed";
            return nullptr;
        }
        module->entered_ = true;
    }
#else
    auto entry = reinterpret_cast<vst3::ModuleEntryProc>(module->symbol("ModuleEntry"));
    if (!entry || !module->symbol("ModuleExit")) {
        error = module->binary_ + " exports no ModuleEntry and ModuleExit";
        return nullptr;
    }
    if (!entry(module->handle_)) {
        error = module->binary_ + ": ModuleEntry failed";
        return nullptr;
    }
    module->entered_ = true;
#endif
    module->factory_ = getFactory();
    if (!module->factory_) {
        error = module->binary_ + ": GetPluginFactory returned no factory";
        return nullptr;
    }
    return module;
}

Vst3Module::~Vst3Module()
{
    if (factory_) factory_->release();
    if (entered_) {
#if defined(_WIN32)
        if (auto exit = reinterpret_cast<vst3::ExitDllProc>(symbol("ExitDll"))) exit();
#else
        if (auto exit = reinterpret_cast<vst3::ModuleExitProc>(symbol("ModuleExit"))) exit();
#endif
    }
    if (handle_) closeLibrary(handle_);
}

void* Vst3Module::symbol(const char* name) const { return handle_ ? findSymbol(handle_, name) : nullptr; }

}  // namespace fenmoor::vst3host
