// A plug-in binary loaded the way hosts load one: dlopen on Linux and macOS, LoadLibrary on
// Windows (under wine a Unix absolute path is tried as drive Z:). Every test host loads its
// plug-ins through this and looks up its format's entry points by name.
//
// [main-thread] Open and close from one thread; the library stays loaded while the object lives.
#pragma once

#include <memory>
#include <string>

namespace fenmoor::host {

class DynamicLibrary {
public:
    // Null and a one-line reason (naming the path) when the file does not load. A bare file
    // name means the file in the current folder, never one on the library search path.
    static std::unique_ptr<DynamicLibrary> open(const std::string& path, std::string& error);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // The address of an exported symbol, or null (also for a null name).
    void* symbol(const char* name) const;
    const std::string& path() const { return path_; }

    // For test programs that load plug-in files of another system (a macOS bundle's code): from
    // now on open() goes through `loader` (null: the system's loader again). The hosts never set
    // one; a library keeps the loader it was opened with.
    struct Loader {
        void* (*open)(const std::string& path, std::string& error);  // null and a reason
        void* (*symbol)(void* handle, const char* name);
        void (*close)(void* handle);
    };
    static void setLoader(const Loader* loader);

private:
    DynamicLibrary(void* handle, std::string path, const Loader* loader)
        : handle_(handle), path_(std::move(path)), loader_(loader)
    {
    }
    void* handle_;
    std::string path_;
    const Loader* loader_;
};

}  // namespace fenmoor::host
