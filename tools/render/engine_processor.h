// The linked engine, framed the way each plug-in frames it.
//
//   Vst  one StereoEngine, reset once when prepared; each block derives its settings from the
//        six stored normalised values and the sample rate as a 32-bit float, as the VST
//        effect's single-precision entry point does.
//   Au   one kernel per channel, run side by side in a KernelBank as the unit runs them,
//        reset in channel order; each block derives its settings from the native values and
//        the double sample rate, as the unit does.
//
// Noise seeds come from the C library's rand, never seeded here, so a render draws the same
// seeds as a plug-in binary that is the first to draw in a fresh process.
#pragma once

#include <memory>

#include "processor.h"

namespace fenmoor::render {

std::unique_ptr<Processor> makeEngineProcessor(PluginForm form);

}  // namespace fenmoor::render
