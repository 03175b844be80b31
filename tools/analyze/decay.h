// Decay measures of an impulse response: the Schroeder energy decay curve, cut where the decay
// meets the noise floor (Lundeby's iterative method) and compensated for the energy cut off,
// and the decay times read from it.
//
// Units: times in seconds, levels in dB. Energies are squared samples summed over channels.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace fenmoor::analyze {

// Length of the first blocks the energy envelope averages over.
constexpr double envelopeSeconds = 0.01;
// The least trailing share of a response that the noise floor is measured on.
constexpr double floorShare = 0.1;
// A floor this far below the envelope's peak is none: the decay runs to the end.
constexpr double floorIgnoredDb = -150.0;
// Range of decay above the floor that T30 (-5 to -35 dB, and 10 dB clear of the floor) and
// EDT (0 to -10 dB, and 10 dB clear) need; with less the band has no usable decay for it.
constexpr double t30RangeDb = 45.0;
constexpr double edtRangeDb = 20.0;

struct Line {
    double offset = 0.0, slope = 0.0;  // level = offset + slope * x
};

struct DecayCurve {
    std::vector<double> levelDb;  // EDC per sample, 0 dB at the start; ends where cut
    double sampleRate = 0.0;
    double startSeconds = 0.0;      // time of the curve's first sample in the response
    std::optional<double> floorDb;  // noise floor relative to the envelope's peak
    double cutSeconds = 0.0;        // where the decay meets the floor (or ends), from the start
    bool truncated = false;         // cut before the end of the response
    // The envelope's fall from its peak to the floor; unset without a floor (unlimited).
    std::optional<double> rangeDb;
};

// The backward-integrated decay of `energy` (per sample). With a noise floor the integral is
// cut where the late decay meets the floor, found by Lundeby's iteration: a first line through
// the decay gives the crossing, the envelope is then averaged over blocks matched to the slope,
// the floor is measured after the crossing and the late decay fitted just above it, until the
// crossing settles. The energy the late decay would have had after the cut is added, so the
// curve is bent neither by the noise nor by the cut.
DecayCurve decayCurve(const std::vector<double>& energy, double sampleRate);

// The reverberation time from the curve's fall between `fromDb` and `toDb` (both <= 0, from
// above to): the least-squares line through that part, extrapolated to 60 dB. Unset when the
// curve does not reach `toDb`. `line` receives the fit (level in dB against seconds from the
// curve's start).
std::optional<double> decayTime(const DecayCurve& curve, double fromDb, double toDb,
                                Line* line = nullptr);

// Whether the curve has the range above its floor that a figure needs.
inline bool usableFor(const DecayCurve& c, double neededDb)
{
    return !c.rangeDb || *c.rangeDb >= neededDb;
}

// Early decay time (0 to -10 dB) and T30 (-5 to -35 dB).
inline std::optional<double> earlyDecayTime(const DecayCurve& c, Line* line = nullptr)
{
    return usableFor(c, edtRangeDb) ? decayTime(c, 0, -10, line) : std::nullopt;
}
inline std::optional<double> t30(const DecayCurve& c, Line* line = nullptr)
{
    return usableFor(c, t30RangeDb) ? decayTime(c, -5, -35, line) : std::nullopt;
}

}  // namespace fenmoor::analyze
