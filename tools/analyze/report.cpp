/*
 * Computes the figures of a Report and formats them as text or JSON. measure finds the onset
 * first, since broadband and band decays both start at that frame; figures then cuts the energy
 * there, has the decay curve built and reads the decay times from it. Peak, DC and the -60 dB tail
 * come from the full response instead. Missing figures travel as empty optionals until the
 * formatters turn them into "-" or null. Samples are interleaved, so a sample index divided by the
 * channel count gives its frame.
 */
#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "bands.h"

namespace fenmoor::analyze {
namespace {

// The factor is 20 because the argument is an amplitude: 0.5 gives about -6.02 dB. The argument
// must be above zero; reportText checks the peak first.
double dbOf(double amplitude) { return 20.0 * std::log10(amplitude); }

// The decay figures of `energy` from frame `start` on.
BandFigures figures(const std::vector<double>& energy, size_t start, double centre,
                    double sampleRate)
{
    BandFigures band;
    band.centre = centre;
    // A start beyond the end is clamped, which hands over an empty vector instead of an invalid
    // range.
    band.curve = decayCurve(
        std::vector<double>(energy.begin() + std::min(start, energy.size()), energy.end()),
        sampleRate);
    // The curve is built from the cut energy and knows nothing of the part before it, so its place
    // in the response is put back here. The plot and tailToFloorSeconds depend on it.
    band.curve.startSeconds = static_cast<double>(start) / sampleRate;
    band.edt = earlyDecayTime(band.curve);
    band.t30 = t30(band.curve);
    return band;
}

// Gives milliseconds from the response's start to the first frame in which any channel reaches the
// threshold. A silent or empty response has no onset.
std::optional<double> onsetOf(const Response& decay)
{
    float peak = 0.0f;
    for (float s : decay.samples) peak = std::max(peak, std::fabs(s));
    if (peak <= 0.0f) return std::nullopt;
    // 20 dB below the peak is a factor of 0.1, so a peak of 0.8 gives a threshold of 0.08.
    const double threshold = peak * std::pow(10.0, -onsetBelowPeakDb / 20.0);
    for (size_t i = 0; i < decay.samples.size(); ++i)
        if (std::fabs(decay.samples[i]) >= threshold)
            return 1000.0 * static_cast<double>(i / decay.channels) / decay.sampleRate;
    return std::nullopt;
}

std::string seconds(const std::optional<double>& value)
{
    char text[32];
    if (!value) return "-";
    std::snprintf(text, sizeof text, "%.3f s", *value);
    return text;
}

nlohmann::json optionalJson(const std::optional<double>& value)
{
    // Both branches are made json values so that they share one type, and the key stays in the
    // output with null.
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace

std::vector<double> energyOf(const Response& response)
{
    // The samples must be whole frames: frames() rounds down, and a left-over sample would index
    // past the end.
    std::vector<double> energy(response.frames(), 0.0);
    for (size_t i = 0; i < response.samples.size(); ++i) {
        const double s = response.samples[i];
        energy[i / response.channels] += s * s;
    }
    return energy;
}

// The mean keeps signs, so channels in opposite phase cancel here, while energyOf adds their
// squares and loses nothing.
std::vector<double> monoOf(const Response& response)
{
    std::vector<double> mono(response.frames(), 0.0);
    for (size_t i = 0; i < response.samples.size(); ++i)
        mono[i / response.channels] += double(response.samples[i]) / response.channels;
    return mono;
}

Report measure(const Response& response, const Response& decay)
{
    Report report;
    report.sampleRate = response.sampleRate;
    // The onset is a frame time in milliseconds, turned back into a frame below. Rounding makes
    // that exact: 10 ms at 48000 Hz is frame 480, even if the division left 479.9999.
    report.onsetMs = onsetOf(decay);
    // The decay is measured from the first arrival: the silence of a predelay before it is
    // no part of the decay.
    const size_t start =
        report.onsetMs
            ? static_cast<size_t>(std::llround(*report.onsetMs * decay.sampleRate / 1000.0))
            : 0;
    report.broadband = figures(energyOf(decay), start, 0.0, decay.sampleRate);
    report.floorDb = report.broadband.curve.floorDb;
    // Counted from the response's first sample, so a predelay is included.
    report.tailToFloorSeconds =
        report.broadband.curve.startSeconds + report.broadband.curve.cutSeconds;

    // Each channel filtered on its own, the band energy summed over channels.
    for (double centre : octaveCentres) {
        // Octaves that do not fit the sample rate are left out, so `bands` can be shorter than
        // octaveCentres and has to be matched by centre, not by index.
        if (!bandFits(centre, decay.sampleRate)) continue;
        std::vector<double> energy(decay.frames(), 0.0);
        for (int c = 0; c < decay.channels; ++c) {
            std::vector<double> channel(decay.frames());
            for (size_t f = 0; f < channel.size(); ++f)
                channel[f] = decay.samples[f * decay.channels + c];
            const std::vector<double> band = octaveBand(channel, centre, decay.sampleRate);
            for (size_t f = 0; f < band.size(); ++f) energy[f] += band[f] * band[f];
        }
        // Uses the broadband onset for each band, so the curves share one time origin.
        report.bands.push_back(figures(energy, start, centre, decay.sampleRate));
    }

    double sum = 0.0;
    for (float s : response.samples) {
        report.peak = std::max(report.peak, double(std::fabs(s)));
        sum += s;
    }
    if (!response.samples.empty()) report.dc = sum / static_cast<double>(response.samples.size());
    // 60 dB below the peak as an amplitude factor.
    const double level60 = report.peak * 1e-3;
    // Searches backward for the last sample at or above the level. The test comes before the
    // decrement, so the unsigned index stops at 0. Silence skips the loop and leaves the figure
    // unset, as every sample would reach a level of zero.
    for (size_t i = response.samples.size(); report.peak > 0.0 && i-- > 0;)
        if (std::fabs(response.samples[i]) >= level60) {
            // The added 1 counts the frame itself: a last loud frame of 479 at 48000 Hz ends at
            // 480 / 48000 = 0.01 s.
            report.tailTo60Seconds =
                static_cast<double>(i / response.channels + 1) / response.sampleRate;
            break;
        }
    return report;
}

std::string reportText(const Report& r)
{
    std::string text;
    // Shared by the lambda and the band table; each use appends it to `text` before the next
    // overwrites it.
    char line[160];
    auto add = [&](const char* name, const std::string& value) {
        std::snprintf(line, sizeof line, "%-22s %s\n", name, value.c_str());
        text += line;
    };
    auto number = [&](const char* format, double value) {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, format, value);
        return std::string(buffer);
    };
    add("sample rate", number("%.0f Hz", r.sampleRate));
    add("onset", r.onsetMs ? number("%.2f ms", *r.onsetMs) : "-");
    add("EDT", seconds(r.broadband.edt));
    add("T30", seconds(r.broadband.t30));
    add("wet-to-dry energy", r.wetToDryDb ? number("%+.2f dB", *r.wetToDryDb) : "-");
    add("peak", r.peak > 0.0 ? number("%.6f", r.peak) + number(" (%.2f dBFS)", dbOf(r.peak)) : "0");
    add("DC", number("%.3g", r.dc));
    add("tail to -60 dB", seconds(r.tailTo60Seconds));
    // floorDb is relative to the peak and so normally negative; the sign is turned for the
    // wording, and -62.5 prints as 62.5 dB below.
    add("tail to floor",
        seconds(r.tailToFloorSeconds) +
            (r.floorDb ? number(" (floor %.1f dB below the decay's peak)", -*r.floorDb)
                       : " (no floor)"));
    text += "\noctave band    EDT        T30\n";
    for (const BandFigures& band : r.bands) {
        std::snprintf(line, sizeof line, "%6.0f Hz  %9s  %9s\n", band.centre,
                      seconds(band.edt).c_str(), seconds(band.t30).c_str());
        text += line;
    }
    return text;
}

std::string reportJson(const Report& r)
{
    // Started as an explicit array so that a report without bands gives [] and not null.
    nlohmann::json bands = nlohmann::json::array();
    for (const BandFigures& band : r.bands)
        bands.push_back({{"centre_hz", band.centre},
                         {"edt_s", optionalJson(band.edt)},
                         {"t30_s", optionalJson(band.t30)}});
    const nlohmann::json json = {
        {"sample_rate_hz", r.sampleRate},
        {"onset_ms", optionalJson(r.onsetMs)},
        {"edt_s", optionalJson(r.broadband.edt)},
        {"t30_s", optionalJson(r.broadband.t30)},
        {"wet_to_dry_db", optionalJson(r.wetToDryDb)},
        {"peak", r.peak},
        {"dc", r.dc},
        {"tail_to_60db_s", optionalJson(r.tailTo60Seconds)},
        {"tail_to_floor_s", r.tailToFloorSeconds},
        {"floor_db", optionalJson(r.floorDb)},
        {"bands", bands},
    };
    return json.dump(2) + "\n";
}

}  // namespace fenmoor::analyze
