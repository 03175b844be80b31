/*
 * Turns an impulse response into a Report and prints that as text or JSON. measure() finds the
 * first arrival, looks for a direct sound followed by a gap, and uses the two resulting frames as
 * starting points for the broadband decay and each octave band. Squared samples carry the decay
 * work, so a decibel there is a tenth of a log10 unit, while peaks and onsets use amplitudes and
 * twentieths. Figures that cannot be determined stay unset, and the two writers turn them into
 * dashes, words or nulls.
 */
#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "bands.h"

namespace fenmoor::analyze {
namespace {

double dbOf(double amplitude) { return 20.0 * std::log10(amplitude); }

DecayCurve curveFrom(const std::vector<double>& energy, size_t start, double sampleRate)
{
    // Clamping the start keeps the iterator range valid when it lies past the end; the curve is
    // then built from an empty vector.
    DecayCurve curve = decayCurve(
        std::vector<double>(energy.begin() + std::min(start, energy.size()), energy.end()),
        sampleRate);
    // The curve counts time from its own first frame, so its place in the response has to be kept
    // separately.
    curve.startSeconds = static_cast<double>(start) / sampleRate;
    return curve;
}

// The decay figures of `energy` from the onset on, and of the tail from its first arrival on
// when a direct sound comes before it.
BandFigures figures(const std::vector<double>& energy, size_t onset, std::optional<size_t> tail,
                    double centre, double sampleRate)
{
    BandFigures band;
    band.centre = centre;
    band.curve = curveFrom(energy, onset, sampleRate);
    band.edt = earlyDecayTime(band.curve, &band.edtLine);
    if (tail) {
        band.tailCurve = curveFrom(energy, *tail, sampleRate);
        band.tailEdt = earlyDecayTime(band.tailCurve);
    }
    // t30Curve() picks the tail's curve once that is filled, so this must come after the block
    // above. t30Line therefore counts seconds from the tail's arrival when there is one, while
    // edtLine counts from the onset.
    band.t30 = t30(band.t30Curve(), &band.t30Line);
    return band;
}

// The first frame from `from` on with a sample within 20 dB of the peak from there on.
std::optional<size_t> firstArrival(const Response& decay, size_t from)
{
    float peak = 0.0f;
    for (size_t i = from * decay.channels; i < decay.samples.size(); ++i)
        peak = std::max(peak, std::fabs(decay.samples[i]));
    // Silence, or a start at or past the end, has no arrival. Without this exit the threshold
    // would be 0 and the first silent sample would match.
    if (peak <= 0.0f) return std::nullopt;
    // Amplitude scale: 20 dB down is a factor of 0.1, so a peak of 0.5 gives a threshold of 0.05.
    const double threshold = peak * std::pow(10.0, -onsetBelowPeakDb / 20.0);
    for (size_t i = from * decay.channels; i < decay.samples.size(); ++i)
        if (std::fabs(decay.samples[i]) >= threshold) return i / decay.channels;
    return std::nullopt;
}

// The tail's first arrival when the response holds a direct sound at `onset`: within
// `directSeconds` of it the level falls into a gap of at least `gapSeconds` that stays
// `gapBelowDb` below the peak of everything after the gap's start (1 ms blocks).
std::optional<size_t> tailAfterDirect(const Response& decay, const std::vector<double>& energy,
                                      size_t onset)
{
    // 48 frames at 48 kHz, 44 at 44.1 kHz; at least one, so that the loop below advances at very
    // low rates.
    const size_t block = std::max<size_t>(1, static_cast<size_t>(0.001 * decay.sampleRate));
    std::vector<double> level;
    for (size_t start = onset; start < energy.size(); start += block) {
        double sum = 0.0;
        const size_t end = std::min(energy.size(), start + block);
        for (size_t i = start; i < end; ++i) sum += energy[i];
        // The mean rather than the sum, so that a shorter last block compares fairly with full
        // ones.
        level.push_back(sum / static_cast<double>(end - start));
    }
    // peakAfter[k] is the loudest block from k to the end, filled backwards from an extra zero
    // entry. It lets each candidate gap be judged against what follows it, not against the direct
    // sound.
    std::vector<double> peakAfter(level.size() + 1, 0.0);
    for (size_t k = level.size(); k-- > 0;) peakAfter[k] = std::max(peakAfter[k + 1], level[k]);
    // Levels are energies, so 30 dB is a factor of 0.001.
    const double below = std::pow(10.0, -gapBelowDb / 10.0);
    const size_t directBlocks = std::max<size_t>(1, std::lround(directSeconds * 1000.0));
    const size_t gapBlocks = std::max<size_t>(1, std::lround(gapSeconds * 1000.0));
    // Block 0 holds the onset, so a gap can start only at block 1 or 2. With levels 1, five zeros,
    // then 0.5, g = 1 gives quiet = 0.0005 and end = 6: five quiet blocks, just enough for a gap.
    for (size_t g = 1; g <= directBlocks && g < level.size(); ++g) {
        const double quiet = peakAfter[g] * below;
        if (peakAfter[g] <= 0.0 || level[g] >= quiet) continue;
        size_t end = g;
        while (end < level.size() && level[end] < quiet) ++end;
        // The first quiet block decides: if its gap is too short, no later start is tried.
        if (end - g < gapBlocks || end >= level.size()) return std::nullopt;
        // Searching from the gap's start leaves the direct sound out of the peak, so the 20 dB
        // threshold follows the tail's own level.
        return firstArrival(decay, onset + g * block);
    }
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
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace

std::vector<double> energyOf(const Response& response)
{
    std::vector<double> energy(response.frames(), 0.0);
    for (size_t i = 0; i < response.samples.size(); ++i) {
        const double s = response.samples[i];
        energy[i / response.channels] += s * s;
    }
    return energy;
}

// Unlike energyOf, this keeps the sign, so 0.5 and -0.5 in one frame give 0.
std::vector<double> monoOf(const Response& response)
{
    std::vector<double> mono(response.frames(), 0.0);
    for (size_t i = 0; i < response.samples.size(); ++i)
        mono[i / response.channels] += double(response.samples[i]) / response.channels;
    return mono;
}

// The two responses may differ in length, rate and channels, so each figure uses the rate of the
// one it is read from. `settings` and `wetToDryDb` are left for the caller to fill in.
Report measure(const Response& response, const Response& decay, bool wetPartOnly)
{
    Report report;
    report.sampleRate = response.sampleRate;
    report.wetPartOnly = wetPartOnly;
    const std::optional<size_t> onset = firstArrival(decay, 0);
    const double rate = decay.sampleRate;
    // The decay is measured from the first arrival: the silence of a predelay before it is
    // no part of the decay.
    const std::vector<double> energy = energyOf(decay);
    std::optional<size_t> tail;
    if (onset) {
        report.onsetMs = 1000.0 * static_cast<double>(*onset) / rate;
        if (!wetPartOnly) tail = tailAfterDirect(decay, energy, *onset);
        if (tail) report.tailOnsetMs = 1000.0 * static_cast<double>(*tail) / rate;
    }
    // Centre 0 marks the broadband figures, which reportText relies on. Without an onset the curve
    // starts at frame 0.
    report.broadband = figures(energy, onset.value_or(0), tail, 0.0, rate);
    const DecayCurve& decayed = report.broadband.t30Curve();
    report.floorDb = decayed.floorDb;
    // Counted from the start of the response: a tail starting at 0.020 s whose curve is cut after
    // 1.5 s gives 1.52 s.
    report.tailToFloorSeconds = decayed.startSeconds + decayed.cutSeconds;

    // Each channel filtered on its own, the band energy summed over channels.
    for (double centre : octaveCentres) {
        if (!bandFits(centre, rate)) continue;
        std::vector<double> bandEnergy(decay.frames(), 0.0);
        for (int c = 0; c < decay.channels; ++c) {
            std::vector<double> channel(decay.frames());
            for (size_t f = 0; f < channel.size(); ++f)
                channel[f] = decay.samples[f * decay.channels + c];
            const std::vector<double> band = octaveBand(channel, centre, rate);
            for (size_t f = 0; f < band.size(); ++f) bandEnergy[f] += band[f] * band[f];
        }
        // Bands share the broadband onset and tail, so their decay times start from the same
        // frames and can be compared.
        report.bands.push_back(figures(bandEnergy, onset.value_or(0), tail, centre, rate));
    }

    double sum = 0.0;
    for (float s : response.samples) {
        report.peak = std::max(report.peak, double(std::fabs(s)));
        sum += s;
    }
    // One mean over all channels, so opposite offsets in two channels cancel.
    if (!response.samples.empty()) report.dc = sum / static_cast<double>(response.samples.size());
    const double level60 = report.peak * 1e-3;
    // Scans backwards for the last loud sample. The peak test comes first because in silence the
    // threshold is 0 and the very last sample would match; the figure stays unset instead.
    for (size_t i = response.samples.size(); report.peak > 0.0 && i-- > 0;)
        if (std::fabs(response.samples[i]) >= level60) {
            // Adding 1 gives the end of the frame: stereo sample 95999 is in frame 47999, which at
            // 48 kHz gives 1.0 s.
            report.tailTo60Seconds =
                static_cast<double>(i / response.channels + 1) / response.sampleRate;
            break;
        }
    return report;
}

// The figures a band has no usable decay for, by name.
std::vector<std::string> unusable(const BandFigures& band, bool direct)
{
    // These names go into the JSON as they are, and reportText compares against them; one it does
    // not know would be printed as "EDT of the tail".
    std::vector<std::string> names;
    if (!band.edt) names.push_back("edt");
    if (direct && !band.tailEdt) names.push_back("tail_edt");
    if (!band.t30) names.push_back("t30");
    return names;
}

std::string reportText(const Report& r)
{
    std::string text;
    char line[200];
    auto add = [&](const char* name, const std::string& value) {
        // Text beyond the 200-byte buffer is cut, its newline included, so values must stay short.
        std::snprintf(line, sizeof line, "%-22s %s\n", name, value.c_str());
        text += line;
    };
    auto number = [&](const char* format, double value) {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, format, value);
        return std::string(buffer);
    };
    const bool direct = r.tailOnsetMs.has_value();
    // Decay figures say "none" when the decay is unusable, whereas seconds() alone gives "-" for a
    // value that is not there.
    auto figure = [](const std::optional<double>& value) {
        return value ? seconds(value) : std::string("none");
    };
    add("sample rate", number("%.0f Hz", r.sampleRate));
    add("onset", r.onsetMs ? number("%.2f ms", *r.onsetMs) : "-");
    add("direct sound", direct ? "yes, at the onset; the reverberant tail arrives at " +
                                     number("%.2f ms", *r.tailOnsetMs)
                        : r.wetPartOnly ? "left out: the decay figures are the wet part's"
                                        : "none found");
    if (direct) {
        add("EDT", figure(r.broadband.edt) + " (from the onset, the direct sound included)");
        add("EDT of the tail", figure(r.broadband.tailEdt) + " (from the tail's arrival)");
        add("T30", figure(r.broadband.t30) + " (of the tail)");
    } else {
        add("EDT", figure(r.broadband.edt));
        add("T30", figure(r.broadband.t30));
    }
    add("wet-to-dry energy", r.wetToDryDb ? number("%+.2f dB", *r.wetToDryDb) : "-");
    // A zero peak has no finite decibel value, so it is printed as a plain 0.
    add("peak", r.peak > 0.0 ? number("%.6f", r.peak) + number(" (%.2f dBFS)", dbOf(r.peak)) : "0");
    add("DC", number("%.3g", r.dc));
    add("tail to -60 dB", seconds(r.tailTo60Seconds));
    // floorDb is a level relative to the peak, so -62.5 is negated to read "62.5 dB below".
    add("tail to floor",
        seconds(r.tailToFloorSeconds) +
            (r.floorDb ? number(" (floor %.1f dB below the decay's peak)", -*r.floorDb)
                       : " (no floor)"));
    text += direct ? "\noctave band    EDT        EDT tail   T30\n"
                   : "\noctave band    EDT        T30\n";
    for (const BandFigures& band : r.bands) {
        if (direct)
            std::snprintf(line, sizeof line, "%6.0f Hz  %9s  %9s  %9s\n", band.centre,
                          figure(band.edt).c_str(), figure(band.tailEdt).c_str(),
                          figure(band.t30).c_str());
        else
            std::snprintf(line, sizeof line, "%6.0f Hz  %9s  %9s\n", band.centre,
                          figure(band.edt).c_str(), figure(band.t30).c_str());
        text += line;
    }
    std::vector<const BandFigures*> all{&r.broadband};
    for (const BandFigures& band : r.bands) all.push_back(&band);
    for (const BandFigures* band : all) {
        if (unusable(*band, direct).empty()) continue;
        // The range quoted is that of the curve T30 is read from, even when only an EDT is
        // missing.
        const DecayCurve& c = band->t30Curve();
        const std::string name = band->centre > 0 ? number("%.0f Hz", band->centre) : "broadband";
        std::string which;
        for (const std::string& figure : unusable(*band, direct))
            which +=
                (which.empty() ? "" : ", ") + std::string(figure == "t30"   ? "T30"
                                                          : figure == "edt" ? "EDT"
                                                                            : "EDT of the tail");
        text += name + ": no usable decay for " + which +
                (c.rangeDb
                     ? number(" (%.1f dB of decay above the floor; ", *c.rangeDb) +
                           number("EDT needs %.0f, ", edtRangeDb) + number("T30 %.0f)", t30RangeDb)
                     : std::string(" (the decay does not reach the level it needs)")) +
                "\n";
    }
    return text;
}

std::string reportJson(const Report& r)
{
    const bool direct = r.tailOnsetMs.has_value();
    // Takes the object by value and adds the decay figures to it, so the broadband ones land at
    // the top level beside the report's own fields. `tail_edt_s` is left out without a direct
    // sound, while other unset figures appear as null.
    auto figuresJson = [&](const BandFigures& band, nlohmann::json json) {
        json["edt_s"] = optionalJson(band.edt);
        if (direct) json["tail_edt_s"] = optionalJson(band.tailEdt);
        json["t30_s"] = optionalJson(band.t30);
        json["decay_range_db"] = optionalJson(band.t30Curve().rangeDb);
        json["truncated"] = band.t30Curve().truncated;
        json["no_usable_decay"] = unusable(band, direct);
        return json;
    };
    nlohmann::json bands = nlohmann::json::array();
    for (const BandFigures& band : r.bands)
        bands.push_back(figuresJson(band, {{"centre_hz", band.centre}}));
    nlohmann::json json =
        figuresJson(r.broadband, {
                                     {"sample_rate_hz", r.sampleRate},
                                     {"onset_ms", optionalJson(r.onsetMs)},
                                     {"direct_sound", direct},
                                     {"decay_of_wet_part", r.wetPartOnly},
                                     {"tail_onset_ms", optionalJson(r.tailOnsetMs)},
                                     {"wet_to_dry_db", optionalJson(r.wetToDryDb)},
                                     {"peak", r.peak},
                                     {"dc", r.dc},
                                     {"tail_to_60db_s", optionalJson(r.tailTo60Seconds)},
                                     {"tail_to_floor_s", r.tailToFloorSeconds},
                                     {"floor_db", optionalJson(r.floorDb)},
                                 });
    json["bands"] = bands;
    return json.dump(2) + "\n";
}

}  // namespace fenmoor::analyze
