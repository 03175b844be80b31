// Rendering through a plug-in binary instead of the linked engine.
//
// The form of a binary follows from the entry point it exports: VSTPluginMain for the VST
// effect, FenmoorFactory (or FenmoorEntry) for the Audio Unit. The binary is then run by that
// form's test host; a build without that host says so instead.
#pragma once

#include <memory>
#include <string>

#include "processor.h"

namespace fenmoor::render {

// Loads `path` and finds its form; false and a one-line reason when it is no plug-in of ours.
bool probePluginForm(const std::string& path, PluginForm& form, std::string& error);

// The test host of `form` running the binary at `path`; null and a reason on failure.
std::unique_ptr<Processor> makePluginProcessor(const std::string& path, PluginForm form,
                                               std::string& error);

}  // namespace fenmoor::render
