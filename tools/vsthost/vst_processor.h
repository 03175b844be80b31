// fenmoor-render's processor for a VST 2.4 plug-in binary, run through this host.
//
// The library is loaded and its entry point found when the processor is made; the effect
// instance is created at the first prepare(), so it draws its noise seeds from the process's
// rand at the same point as the linked engine, which resets when prepared. prepare() then sets
// the sample rate, the block size and the six normalised controls, and resumes; process()
// calls processReplacing.
#pragma once

#include <memory>
#include <string>

#include "processor.h"

namespace fenmoor::vsthost {

// Null and a one-line reason when `path` does not load or is no VST 2.4 plug-in.
std::unique_ptr<fenmoor::render::Processor> makeVstPluginProcessor(const std::string& path,
                                                                   std::string& error);

}  // namespace fenmoor::vsthost
