// A VST 2.4 plug-in binary loaded the way hosts load one: dlopen / LoadLibrary, then the entry
// point looked up by name, VSTPluginMain first and main second.
//
// [main-thread] Open and close from one thread; the library stays loaded while the object lives.
#pragma once

#include <memory>
#include <string>

#include "aeffect.h"

namespace fenmoor::vsthost {

class PluginLibrary {
public:
    // Null and a one-line reason when the file does not load or exports neither name.
    static std::unique_ptr<PluginLibrary> open(const std::string& path, std::string& error);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    VstPluginMainProc entry() const { return entry_; }
    const std::string& path() const { return path_; }
    // The address of an exported symbol, or null.
    void* symbol(const char* name) const;

private:
    PluginLibrary(void* handle, VstPluginMainProc entry, std::string path)
        : handle_(handle), entry_(entry), path_(std::move(path)) {}
    void* handle_;
    VstPluginMainProc entry_;
    std::string path_;
};

}  // namespace fenmoor::vsthost
