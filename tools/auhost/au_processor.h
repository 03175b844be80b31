// fenmoor-render's processor for the Audio Unit's Linux library, run through this host.
//
// The library is loaded and an instance opened (through FenmoorFactory, else FenmoorEntry) when
// the processor is made. prepare() uninitialises, sets the stream format for the setup's
// channels and rate (one buffer per channel), the maximum frames per slice and the six
// parameters in their own units, and initialises, which makes and resets one kernel per channel
// (kernel 0 draws its seed first). process() renders with an input callback that hands over the
// given input.
#pragma once

#include <memory>
#include <string>

#include "processor.h"

namespace fenmoor::auhost {

// Null and a one-line reason when `path` does not load or is no Fenmoor Audio Unit.
std::unique_ptr<fenmoor::render::Processor> makeAuPluginProcessor(const std::string& path,
                                                                  std::string& error);

}  // namespace fenmoor::auhost
