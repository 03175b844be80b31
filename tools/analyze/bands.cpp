#include "bands.h"

#include <cmath>

namespace fenmoor::analyze {
namespace {

constexpr double pi = 3.14159265358979323846;
// The two section Qs of a fourth-order Butterworth filter: 1 / (2 cos(pi/8)), 1 / (2 cos(3pi/8)).
constexpr double butterworthQ[2] = {0.54119610014619698, 1.3065629648763766};
// Band edges lie a half octave from the centre.
const double halfOctave = std::sqrt(2.0);
// The upper edge must stay this far below the Nyquist frequency for the lowpass to be sound.
constexpr double highestEdgeShare = 0.45;

struct Biquad {
    double b0, b1, b2, a1, a2;  // normalised by a0
    double z1 = 0.0, z2 = 0.0;

    double process(double x)
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

Biquad section(bool highpass, double frequency, double q, double sampleRate)
{
    const double w = 2.0 * pi * frequency / sampleRate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    Biquad f{};
    f.b1 = (highpass ? -(1.0 + c) : 1.0 - c) / a0;
    f.b0 = f.b2 = (highpass ? (1.0 + c) : (1.0 - c)) / 2.0 / a0;
    f.a1 = -2.0 * c / a0;
    f.a2 = (1.0 - alpha) / a0;
    return f;
}

}  // namespace

bool bandFits(double centre, double sampleRate)
{
    return centre * halfOctave < highestEdgeShare * sampleRate;
}

std::vector<double> octaveBand(const std::vector<double>& signal, double centre, double sampleRate)
{
    Biquad chain[4] = {
        section(true, centre / halfOctave, butterworthQ[0], sampleRate),
        section(true, centre / halfOctave, butterworthQ[1], sampleRate),
        section(false, centre * halfOctave, butterworthQ[0], sampleRate),
        section(false, centre * halfOctave, butterworthQ[1], sampleRate),
    };
    std::vector<double> out(signal.size());
    for (size_t i = 0; i < signal.size(); ++i) {
        double x = signal[i];
        for (Biquad& f : chain) x = f.process(x);
        out[i] = x;
    }
    return out;
}

}  // namespace fenmoor::analyze
