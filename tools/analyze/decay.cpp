#include "decay.h"

#include <algorithm>
#include <cmath>

namespace fenmoor::analyze {
namespace {

double toDb(double energyRatio) { return 10.0 * std::log10(energyRatio); }

struct Line {
    double offset = 0.0, slope = 0.0;  // level = offset + slope * x
};

// Least squares over the points (x, y) of the given spans.
template <typename Get>
std::optional<Line> fitLine(size_t first, size_t last, Get point)
{
    if (last <= first + 1) return std::nullopt;
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = first; i < last; ++i) {
        const auto [x, y] = point(i);
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double d = n * sxx - sx * sx;
    if (d <= 0.0) return std::nullopt;
    Line line;
    line.slope = (n * sxy - sx * sy) / d;
    line.offset = (sy - line.slope * sx) / n;
    return line;
}

// Mean energy per block of the envelope.
std::vector<double> envelope(const std::vector<double>& energy, size_t blockSize)
{
    std::vector<double> blocks;
    for (size_t start = 0; start < energy.size(); start += blockSize) {
        const size_t end = std::min(energy.size(), start + blockSize);
        double sum = 0.0;
        for (size_t i = start; i < end; ++i) sum += energy[i];
        blocks.push_back(sum / static_cast<double>(end - start));
    }
    return blocks;
}

// Where the decay meets the floor, in samples, and the fitted decay (dB per sample, energy
// per sample) that the floor interrupts; unset when there is no floor worth handling.
struct Cut {
    size_t at;
    Line decay;  // level in dB of the energy per sample against the sample index
};

std::optional<Cut> findCut(const std::vector<double>& energy, double sampleRate,
                           std::optional<double>& floorDb)
{
    const size_t blockSize = std::max<size_t>(1, static_cast<size_t>(envelopeSeconds * sampleRate));
    const std::vector<double> blocks = envelope(energy, blockSize);
    if (blocks.size() < 4) return std::nullopt;
    const size_t peak = std::max_element(blocks.begin(), blocks.end()) - blocks.begin();
    if (blocks[peak] <= 0.0) return std::nullopt;
    const size_t tail = std::max<size_t>(1, static_cast<size_t>(blocks.size() * floorShare));
    double floor = 0.0;
    for (size_t i = blocks.size() - tail; i < blocks.size(); ++i) floor += blocks[i];
    floor /= static_cast<double>(tail);
    if (floor <= 0.0 || toDb(floor / blocks[peak]) < floorIgnoredDb) return std::nullopt;
    floorDb = toDb(floor / blocks[peak]);

    // The decay from the peak down to 10 dB above the floor, where the noise does not yet
    // lift it.
    size_t last = peak + 1;
    while (last < blocks.size() && blocks[last] > floor * 10.0) ++last;
    const std::optional<Line> fit = fitLine(peak, last, [&](size_t i) {
        const double centre = (static_cast<double>(i) + 0.5) * blockSize;
        return std::pair<double, double>{centre, blocks[i] > 0.0 ? toDb(blocks[i]) : -400.0};
    });
    if (!fit || fit->slope >= 0.0) return std::nullopt;
    const double meets = (toDb(floor) - fit->offset) / fit->slope;
    const size_t at = static_cast<size_t>(std::clamp(meets, 1.0, double(energy.size())));
    return Cut{at, *fit};
}

}  // namespace

DecayCurve decayCurve(const std::vector<double>& energy, double sampleRate)
{
    DecayCurve curve;
    curve.sampleRate = sampleRate;
    const std::optional<Cut> cut = findCut(energy, sampleRate, curve.floorDb);
    const size_t end = cut ? cut->at : energy.size();
    curve.cutSeconds = static_cast<double>(end) / sampleRate;

    // The energy after the cut that the fitted decay would have had: its geometric series.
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
        curve.levelDb[i] = total > 0.0 && remaining[i] > 0.0 ? toDb(remaining[i] / total) : -400.0;
    return curve;
}

std::optional<double> decayTime(const DecayCurve& curve, double fromDb, double toDb)
{
    const std::vector<double>& level = curve.levelDb;
    size_t first = 0;
    while (first < level.size() && level[first] > fromDb) ++first;
    size_t last = first;
    while (last < level.size() && level[last] >= toDb) ++last;
    if (last >= level.size()) return std::nullopt;  // never reaches the lower level
    const std::optional<Line> fit = fitLine(first, last, [&](size_t i) {
        return std::pair<double, double>{static_cast<double>(i) / curve.sampleRate, level[i]};
    });
    if (!fit || fit->slope >= 0.0) return std::nullopt;
    return -60.0 / fit->slope;
}

}  // namespace fenmoor::analyze
