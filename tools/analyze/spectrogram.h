// Short-time spectrum of a signal with FFTW: Hann-windowed frames, levels in dB.
#pragma once

#include <vector>

namespace fenmoor::analyze {

constexpr int spectrogramWindow = 2048;  // samples per analysed frame
constexpr int spectrogramHop = 256;      // samples between frames

struct Spectrogram {
    int frames = 0;  // time steps
    int bins = 0;    // frequency bins, 0 Hz to Nyquist
    double sampleRate = 0.0;
    std::vector<double> levelDb;  // frames x bins, relative to the loudest cell
};

Spectrogram spectrogramOf(const std::vector<double>& signal, double sampleRate);

}  // namespace fenmoor::analyze
