// Octave bands for the decay measures: a fourth-order Butterworth highpass at the band's
// lower edge and a fourth-order Butterworth lowpass at its upper edge (edges a half octave
// either side of the centre), each two biquads from the audio filter cookbook formulas,
// run in double precision.
#pragma once

#include <vector>

namespace fenmoor::analyze {

// Octave band centres, in hertz, that the report measures.
inline constexpr double octaveCentres[] = {125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0};

// Whether the band at `centre` fits below the Nyquist frequency of `sampleRate`.
bool bandFits(double centre, double sampleRate);

// `signal` filtered to the octave band at `centre`.
std::vector<double> octaveBand(const std::vector<double>& signal, double centre, double sampleRate);

}  // namespace fenmoor::analyze
