// fenmoor-render's processor for a VST 3 bundle, run through this host.
//
// The bundle is loaded when the processor is made; the instance is created at the first
// prepare(), so it draws its noise seeds from the process's rand at the same point as the
// linked engine. prepare() sets up processing at the rate and block size, hands the six
// normalised controls over as the component state (exactly those values) and activates;
// process() calls process with 32-bit samples.
#pragma once

#include <memory>
#include <string>

#include "processor.h"

namespace fenmoor::vst3host {

// Null and a one-line reason when `bundle` does not load or is no VST 3 plug-in.
std::unique_ptr<fenmoor::render::Processor> makeVst3PluginProcessor(const std::string& bundle,
                                                                    std::string& error);

}  // namespace fenmoor::vst3host
