// fenmoor-render's processor for a CLAP plug-in file, run through this host.
//
// The file is loaded when the processor is made; the instance is created at the first
// prepare(), so it draws its noise seeds from the process's rand at the same point as the
// linked engine. prepare() (re)activates it at the rate and block size and hands the six
// normalised values over as the 24-byte state, which carries every value exactly; process()
// runs one block with no events.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls.h"
#include "processor.h"

namespace fenmoor::claphost {

// Null and a one-line reason when `path` does not load or is no CLAP plug-in.
std::unique_ptr<fenmoor::render::Processor> makeClapPluginProcessor(const std::string& path,
                                                                    std::string& error);

// The state bytes of six normalised values (little-endian floats in index order).
std::vector<unsigned char> stateOf(const float values[controlCount]);

}  // namespace fenmoor::claphost
