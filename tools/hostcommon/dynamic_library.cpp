/*
 * Loads a plug-in binary, looks up symbols in it and unloads it, through either the system's
 * loader or a substitute given to setLoader(). Each platform branch supplies the same three
 * helpers, so the class code below needs no conditionals. open() picks the loader once and hands
 * it to the object, so lookup and close go to the loader that made the handle.
 */
#include "dynamic_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace fenmoor::host {

namespace {

// Not owned: a library keeps this pointer until it is destroyed, so the loader must outlive every
// library opened through it.
const DynamicLibrary::Loader* otherLoader = nullptr;

#if defined(_WIN32)
void* loadLibrary(const std::string& path, std::string& error)
{
    HMODULE module = LoadLibraryA(path.c_str());
    // Under wine a Unix absolute path names drive Z:.
    if (!module && !path.empty() && path[0] == '/') {
        // /tmp/a.dll is retried as Z:\tmp\a.dll.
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
#else
void* loadLibrary(const std::string& path, std::string& error)
{
    // A bare file name would be searched on the library path; hosts load plug-ins by path.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes an unresolved function fail here rather than at its first call, and
    // RTLD_LOCAL keeps this plug-in's symbols from satisfying those of libraries loaded later.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        error = "cannot load " + path + ": " + (reason ? reason : "unknown reason");
    }
    return handle;
}
void* findSymbol(void* handle, const char* name) { return dlsym(handle, name); }
void closeLibrary(void* handle) { dlclose(handle); }
#endif

}  // namespace

std::unique_ptr<DynamicLibrary> DynamicLibrary::open(const std::string& path, std::string& error)
{
    if (path.empty()) {
        error = "cannot load a plug-in without a file name";
        return nullptr;
    }
    const Loader* loader = otherLoader;
    void* handle = loader ? loader->open(path, error) : loadLibrary(path, error);
    if (!handle) return nullptr;
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle, path, loader));
}

DynamicLibrary::~DynamicLibrary()
{
    if (loader_)
        loader_->close(handle_);
    else
        closeLibrary(handle_);
}

void* DynamicLibrary::symbol(const char* name) const
{
    if (!name) return nullptr;
    return loader_ ? loader_->symbol(handle_, name) : findSymbol(handle_, name);
}

void DynamicLibrary::setLoader(const Loader* loader) { otherLoader = loader; }

}  // namespace fenmoor::host
