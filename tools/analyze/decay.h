// Decay measures of an impulse response: the Schroeder energy decay curve with the noise
// floor handled, and the decay times read from it.
//
// Units: times in seconds, levels in dB. Energies are squared samples summed over channels.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace fenmoor::analyze {

// Length of the blocks the energy envelope averages over, for finding the floor.
constexpr double envelopeSeconds = 0.01;
// The trailing share of a response that the noise floor is measured on.
constexpr double floorShare = 0.1;
// A floor this far below the envelope's peak is none: the decay runs to the end.
constexpr double floorIgnoredDb = -150.0;

struct DecayCurve {
    std::vector<double> levelDb;  // EDC per sample, 0 dB at the start; ends where cut
    double sampleRate = 0.0;
    double startSeconds = 0.0;      // time of the curve's first sample in the response
    std::optional<double> floorDb;  // noise floor relative to the envelope's peak
    double cutSeconds = 0.0;        // where the decay meets the floor (or ends), from the start
};

// The backward-integrated decay of `energy` (per sample). With a noise floor the integral is
// cut where a line fitted to the decay meets the floor, and the energy the decay would have
// had after the cut (from the fitted line) is added, so the curve is neither bent by the noise
// nor by the cut.
DecayCurve decayCurve(const std::vector<double>& energy, double sampleRate);

// The reverberation time from the curve's fall between `fromDb` and `toDb` (both <= 0, from
// above to): the least-squares line through that part, extrapolated to 60 dB. Unset when the
// curve does not reach `toDb`.
std::optional<double> decayTime(const DecayCurve& curve, double fromDb, double toDb);

// Early decay time (0 to -10 dB) and T30 (-5 to -35 dB).
inline std::optional<double> earlyDecayTime(const DecayCurve& c) { return decayTime(c, 0, -10); }
inline std::optional<double> t30(const DecayCurve& c) { return decayTime(c, -5, -35); }

}  // namespace fenmoor::analyze
