// Pictures of a measured impulse response, drawn with cairo: the energy decay curves
// (broadband and per octave band) and a spectrogram, each as PNG and SVG.
#pragma once

#include <string>

#include "report.h"

namespace fenmoor::analyze {

// Writes `prefix`-decay.png/.svg and `prefix`-spectrogram.png/.svg. False and a one-line
// reason when a file cannot be written.
bool writePlots(const Report& report, const Response& decay, const std::string& prefix,
                std::string& error);

}  // namespace fenmoor::analyze
