#include "decay.h"

#include <algorithm>
#include <cmath>

namespace fenmoor::analyze {
namespace {

double toDb(double energyRatio)
{
    return energyRatio > 0.0 ? 10.0 * std::log10(energyRatio) : -400.0;
}

// Least squares over the points (x, y) for the indices in [first, last) that `use` admits.
template <typename Get, typename Use>
std::optional<Line> fitLine(size_t first, size_t last, Get point, Use use)
{
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = first; i < last; ++i) {
        if (!use(i)) continue;
        const auto [x, y] = point(i);
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double d = n * sxx - sx * sx;
    if (n < 2 || d <= 0.0) return std::nullopt;
    Line line;
    line.slope = (n * sxy - sx * sy) / d;
    line.offset = (sy - line.slope * sx) / n;
    return line;
}

// The energy per sample averaged over blocks of `blockSize` samples, in dB, and where each
// block's centre lies.
struct Envelope {
    size_t blockSize = 1;
    std::vector<double> levelDb;
    double centre(size_t i) const { return (static_cast<double>(i) + 0.5) * blockSize; }
    size_t blockOf(double sample) const
    {
        return static_cast<size_t>(std::clamp(sample / blockSize, 0.0, double(levelDb.size())));
    }
};

Envelope envelope(const std::vector<double>& energy, size_t blockSize)
{
    Envelope e;
    e.blockSize = std::max<size_t>(1, blockSize);
    for (size_t start = 0; start < energy.size(); start += e.blockSize) {
        const size_t end = std::min(energy.size(), start + e.blockSize);
        double sum = 0.0;
        for (size_t i = start; i < end; ++i) sum += energy[i];
        e.levelDb.push_back(toDb(sum / static_cast<double>(end - start)));
    }
    return e;
}

// Mean energy per sample of energy[from, end), in dB.
double meanDb(const std::vector<double>& energy, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < energy.size(); ++i) sum += energy[i];
    return toDb(sum / static_cast<double>(std::max<size_t>(1, energy.size() - from)));
}

// Where the decay meets the floor, in samples, and the late decay (dB of the energy per sample
// against the sample index) that the floor interrupts.
struct Cut {
    double at = 0.0;
    Line decay;
    double floorDb = 0.0;  // energy per sample, absolute
};

// The decay's fall that a fit above the floor keeps clear of it, and the span it fits over.
constexpr double firstFitAboveFloorDb = 10.0;
constexpr double lateFitAboveFloorDb = 5.0, lateFitSpanDb = 20.0;
// After the crossing, the floor is measured this much decay later.
constexpr double floorMarginDb = 5.0;
// Blocks per 10 dB of decay in the refined envelope, and the iterations at most.
constexpr double blocksPer10Db = 5.0;
constexpr int iterations = 5;

std::optional<Cut> findCut(const std::vector<double>& energy, double sampleRate,
                           std::optional<double>& floorDb, double& peakDb)
{
    const size_t n = energy.size();
    Envelope e = envelope(energy, static_cast<size_t>(envelopeSeconds * sampleRate));
    if (e.levelDb.size() < 4) return std::nullopt;
    const size_t peak = std::max_element(e.levelDb.begin(), e.levelDb.end()) - e.levelDb.begin();
    peakDb = e.levelDb[peak];
    if (peakDb <= -400.0) return std::nullopt;
    const size_t lastShare = std::max<size_t>(1, static_cast<size_t>(floorShare * n));
    double noise = meanDb(energy, n - lastShare);
    if (noise - peakDb < floorIgnoredDb) return std::nullopt;

    // A first line from the peak to the last block still 10 dB above the floor: blocks below
    // that before it (a gap after a direct sound) are no part of the decay.
    auto lastAbove = [](const Envelope& env, size_t from, size_t to, double level) {
        size_t last = from;
        for (size_t i = from; i < to; ++i)
            if (env.levelDb[i] > level) last = i;
        return last;
    };
    const size_t firstEnd = lastAbove(e, peak, e.levelDb.size(), noise + firstFitAboveFloorDb) + 1;
    std::optional<Line> fit = fitLine(
        peak, firstEnd,
        [&](size_t i) {
            return std::pair{e.centre(i), e.levelDb[i]};
        },
        [&](size_t i) { return e.levelDb[i] > noise + firstFitAboveFloorDb; });
    if (!fit || fit->slope >= 0.0) return std::nullopt;
    double crossing = std::clamp((noise - fit->offset) / fit->slope, 1.0, double(n));

    // Blocks matched to the slope, then the floor and the late decay in turn.
    const double dbPerSample = -fit->slope;
    e = envelope(energy, static_cast<size_t>(10.0 / blocksPer10Db / dbPerSample));
    for (int round = 0; round < iterations; ++round) {
        const double floorFrom = crossing + floorMarginDb / -fit->slope;
        const size_t from =
            std::min(n - lastShare, static_cast<size_t>(std::min(floorFrom, double(n))));
        noise = meanDb(energy, from);
        const size_t top = peak * static_cast<size_t>(envelopeSeconds * sampleRate) / e.blockSize;
        const size_t end = std::min(e.levelDb.size(), e.blockOf(crossing) + 1);
        const double low = noise + lateFitAboveFloorDb, high = low + lateFitSpanDb;
        const std::optional<Line> late = fitLine(
            top, end,
            [&](size_t i) {
                return std::pair{e.centre(i), e.levelDb[i]};
            },
            [&](size_t i) { return e.levelDb[i] >= low && e.levelDb[i] <= high; });
        if (!late || late->slope >= 0.0) break;
        fit = late;
        const double next = std::clamp((noise - fit->offset) / fit->slope, 1.0, double(n));
        const bool settled = std::fabs(next - crossing) < e.blockSize;
        crossing = next;
        if (settled) break;
    }
    floorDb = noise - peakDb;
    return Cut{crossing, *fit, noise};
}

}  // namespace

DecayCurve decayCurve(const std::vector<double>& energy, double sampleRate)
{
    DecayCurve curve;
    curve.sampleRate = sampleRate;
    double peakDb = 0.0;
    const std::optional<Cut> cut = findCut(energy, sampleRate, curve.floorDb, peakDb);
    const size_t end = cut ? std::min(energy.size(), static_cast<size_t>(cut->at)) : energy.size();
    curve.cutSeconds = static_cast<double>(end) / sampleRate;
    curve.truncated = end < energy.size();
    if (curve.floorDb) curve.rangeDb = -*curve.floorDb;

    // The energy after the cut that the late decay would have had: its geometric series.
    double after = 0.0;
    if (cut) {
        const double perSample = std::pow(10.0, cut->decay.slope / 10.0);
        const double atCut = std::pow(10.0, (cut->decay.offset + cut->decay.slope * end) / 10.0);
        after = atCut * perSample / (1.0 - perSample);
    }
    std::vector<double> remaining(end);
    double sum = after;
    for (size_t i = end; i-- > 0;) {
        sum += energy[i];
        remaining[i] = sum;
    }
    curve.levelDb.resize(end);
    const double total = end ? remaining[0] : 0.0;
    for (size_t i = 0; i < end; ++i)
        curve.levelDb[i] = total > 0.0 ? toDb(remaining[i] / total) : -400.0;
    return curve;
}

std::optional<double> decayTime(const DecayCurve& curve, double fromDb, double toDb, Line* line)
{
    const std::vector<double>& level = curve.levelDb;
    size_t first = 0;
    while (first < level.size() && level[first] > fromDb) ++first;
    size_t last = first;
    while (last < level.size() && level[last] >= toDb) ++last;
    if (last >= level.size()) return std::nullopt;  // never reaches the lower level
    // The first sample below `toDb` closes the span: a fall through both levels at once (a
    // direct sound far above what follows) is then a steep line, not a missing figure.
    const std::optional<Line> fit = fitLine(
        first, last + 1,
        [&](size_t i) {
            return std::pair<double, double>{static_cast<double>(i) / curve.sampleRate, level[i]};
        },
        [](size_t) { return true; });
    if (!fit || fit->slope >= 0.0) return std::nullopt;
    if (line) *line = *fit;
    return -60.0 / fit->slope;
}

}  // namespace fenmoor::analyze
