// A VST 3 bundle loaded the way hosts load one: the binary of this platform inside
// <Name>.vst3/Contents/<arch>/, its entry function (ModuleEntry with the loader's handle on
// Linux, InitDll on Windows), then GetPluginFactory. The exit function runs and the binary is
// unloaded when the object ends.
//
// [main-thread] Open and close from one thread.
#pragma once

#include <memory>
#include <string>

#include "dynamic_library.h"
#include "vst3_base.h"

namespace fenmoor::vst3host {

class Vst3Module {
public:
    // Null and a one-line reason when the bundle has no binary for this platform, the binary
    // does not load, lacks an entry point, its entry function fails or it has no factory.
    static std::unique_ptr<Vst3Module> open(const std::string& bundle, std::string& error);
    ~Vst3Module();
    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;

    vst3::IPluginFactory* factory() const { return factory_; }
    const std::string& bundle() const { return bundle_; }
    const std::string& binary() const { return binary_; }
    void* symbol(const char* name) const;

    // The binary of `bundle` for this platform (no check that it exists).
    static std::string binaryPath(const std::string& bundle);

private:
    Vst3Module() = default;
    std::unique_ptr<fenmoor::host::DynamicLibrary> library_;
    bool entered_ = false;
    vst3::IPluginFactory* factory_ = nullptr;
    std::string bundle_, binary_;
};

}  // namespace fenmoor::vst3host
