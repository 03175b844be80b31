// The measured report of an impulse response: first arrival, decay times broadband and per
// octave band, the wet-to-dry energy ratio, peak and DC, and the tail's length.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "decay.h"

namespace fenmoor::analyze {

struct Response {
    double sampleRate = 48000.0;
    int channels = 1;
    std::vector<float> samples;  // interleaved
    size_t frames() const { return channels ? samples.size() / channels : 0; }
};

struct BandFigures {
    double centre = 0.0;  // hertz; 0 for broadband
    // EDT from the onset, a direct sound included; EDT of the reverberant tail alone (after a
    // direct sound, when the response holds one); T30 of the tail. Seconds; unset where the
    // band has no usable decay for the figure.
    std::optional<double> edt, tailEdt, t30;
    DecayCurve curve;       // from the onset
    DecayCurve tailCurve;   // from the tail's first arrival; empty without a direct sound
    Line edtLine, t30Line;  // the fitted lines, against seconds from their curve's start
    // The curve T30 is read from.
    const DecayCurve& t30Curve() const { return tailCurve.levelDb.empty() ? curve : tailCurve; }
};

struct Report {
    double sampleRate = 0.0;
    std::optional<double> onsetMs;  // first sample within 20 dB of the decay's peak
    // When the response holds a direct sound (an arrival at the onset followed by a gap): the
    // reverberant tail's first arrival after it, by the same rule as the onset.
    std::optional<double> tailOnsetMs;
    std::string settings;  // what made the response, for the plots' titles; may be empty
    bool wetPartOnly = false;  // the decay was measured on the effect's wet part alone
    BandFigures broadband;
    std::vector<BandFigures> bands;         // octave bands that fit below Nyquist
    std::optional<double> wetToDryDb;       // given by the caller, who knows the mix
    double peak = 0.0, dc = 0.0;            // of the response, all channels
    std::optional<double> tailTo60Seconds;  // last sample within 60 dB of the peak
    double tailToFloorSeconds = 0.0;        // where the decay meets the floor (or ends)
    std::optional<double> floorDb;          // the floor below the decay's envelope peak
};

// Level below the peak at which the first arrival is taken.
constexpr double onsetBelowPeakDb = 20.0;
// A direct sound: the arrival at the onset, at most `directSeconds` long, is followed by at
// least `gapSeconds` whose level stays `gapBelowDb` below the peak of what follows it.
constexpr double directSeconds = 0.002;
constexpr double gapSeconds = 0.005;
constexpr double gapBelowDb = 30.0;

// Measures `response`; the decay, onset and bands from `decay` (its reverberant part, or the
// response itself), peak, DC and the -60 dB tail from `response`. `wetPartOnly`: `decay` is an
// effect's wet part, measured whole from its onset (no direct sound is looked for).
Report measure(const Response& response, const Response& decay, bool wetPartOnly = false);

// The report as aligned plain text, and as JSON (missing figures are null).
std::string reportText(const Report& report);
std::string reportJson(const Report& report);

// Per frame, the energy summed over channels, and the channels' mean, in double.
std::vector<double> energyOf(const Response& response);
std::vector<double> monoOf(const Response& response);

}  // namespace fenmoor::analyze
