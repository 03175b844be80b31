/*
 * Finds the binary inside a bundle, loads it, runs its entry function and fetches the factory,
 * then undoes these steps in reverse when the object is destroyed. A failure at any stage returns
 * null, and the destructor of the half-built module cleans up what was reached. The entered_ flag
 * records whether the entry function succeeded, so the exit function is called only to match it.
 */
#include "vst3_module.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace fenmoor::vst3host {

namespace {

#if defined(_WIN32)
constexpr const char* archFolder = sizeof(void*) == 8 ? "x86_64-win" : "x86-win";
constexpr const char* binarySuffix = ".vst3";
#else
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

// Leaves a lone slash alone, so the root path does not become empty.
std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

}  // namespace

// Builds the path from the bundle's own name. On 64-bit x86 Linux, plugins/Foo.vst3/ becomes
// plugins/Foo.vst3/Contents/x86_64-linux/Foo.so. The extension is removed only at the very end of
// the name, and a bare Foo.vst3 gets ./ in front.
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
    module->library_ = fenmoor::host::DynamicLibrary::open(module->binary_, error);
    if (!module->library_) return nullptr;
    auto getFactory = reinterpret_cast<vst3::GetFactoryProc>(module->symbol("GetPluginFactory"));
    if (!getFactory) {
        error = module->binary_ + " is no VST 3 plug-in: it exports no GetPluginFactory";
        return nullptr;
    }
#if defined(_WIN32)
    // InitDll is optional: without it loading goes on, entered_ stays false and ExitDll is not
    // called later.
    if (auto entry = reinterpret_cast<vst3::InitDllProc>(module->symbol("InitDll"))) {
        if (!entry()) {
            error = module->binary_ + ": InitDll failed";
            return nullptr;
        }
        module->entered_ = true;
    }
#else
    auto entry = reinterpret_cast<vst3::ModuleEntryProc>(module->symbol("ModuleEntry"));
    // Both functions are looked up before the entry runs, so a binary that has no exit function is
    // never entered.
    if (!entry || !module->symbol("ModuleExit")) {
        error = module->binary_ + " exports no ModuleEntry and ModuleExit";
        return nullptr;
    }
    // The entry function takes the loader's handle of the binary, already loaded here.
    void* handle = dlopen(module->binary_.c_str(), RTLD_NOW | RTLD_NOLOAD);
    const bool entered = entry(handle);
    // RTLD_NOLOAD loads nothing but does add a reference to the library, which is given back here;
    // library_ keeps the binary in memory.
    if (handle) dlclose(handle);
    if (!entered) {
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

// The factory's code lives in the binary, so it is released before the exit function, and the
// library is unloaded last.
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
    library_.reset();
}

void* Vst3Module::symbol(const char* name) const
{
    return library_ ? library_->symbol(name) : nullptr;
}

}  // namespace fenmoor::vst3host
