// A VST 2.4 plug-in binary: the file loaded as hosts load it (host::DynamicLibrary) and its
// entry point found by name, VSTPluginMain first and main second.
//
// [main-thread] Open and close from one thread; the library stays loaded while the object lives.
#pragma once

#include <memory>
#include <string>

#include "aeffect.h"
#include "dynamic_library.h"

namespace fenmoor::vsthost {

// Null and a one-line reason when the file does not load or exports neither name.
std::unique_ptr<host::DynamicLibrary> openVstLibrary(const std::string& path, std::string& error);

// The entry point of a library that openVstLibrary accepted (null for any other).
VstPluginMainProc vstEntry(const host::DynamicLibrary& library);

}  // namespace fenmoor::vsthost
