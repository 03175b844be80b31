// The response measures against signals whose answers are known: exponential decays of a
// given reverberation time, with and without a noise floor and after a known delay, and the
// peak and DC that sox's statistics give for the same file.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "bands.h"
#include "report.h"

namespace fenmoor::analyze {
namespace {

constexpr double rate = 48000.0;

// Noise under an envelope falling 60 dB in `rt60` seconds, after `delay` seconds of silence,
// plus steady noise `floorDb` below the decay's start (none when 0).
Response syntheticDecay(double rt60, double seconds, double delay = 0.0, double floorDb = 0.0)
{
    Response r;
    r.sampleRate = rate;
    r.channels = 1;
    const size_t lead = static_cast<size_t>(delay * rate);
    r.samples.assign(lead + static_cast<size_t>(seconds * rate), 0.0f);
    uint32_t state = 2463534242u;
    auto noise = [&]() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    };
    const double floor = floorDb < 0.0 ? std::pow(10.0, floorDb / 20.0) : 0.0;
    for (size_t i = lead; i < r.samples.size(); ++i) {
        const double t = static_cast<double>(i - lead) / rate;
        r.samples[i] = static_cast<float>(0.5 * noise() * std::pow(10.0, -3.0 * t / rt60));
    }
    if (floor > 0.0)
        for (float& s : r.samples) s += static_cast<float>(0.5 * floor * noise());
    return r;
}

TEST(Analysis, DecayTimesOfKnownExponentialDecays)
{
    struct Case {
        double rt60, seconds, floorDb;
    };
    const Case cases[] = {
        {0.5, 2.0, 0.0},   {1.0, 4.0, 0.0},   {2.5, 6.0, 0.0},  // decays into float silence
        {1.0, 3.0, -60.0}, {1.5, 4.0, -50.0},                   // decays into a noise floor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("RT60 " + std::to_string(c.rt60) + " floor " + std::to_string(c.floorDb));
        const Response r = syntheticDecay(c.rt60, c.seconds, 0.0, c.floorDb);
        const Report report = measure(r, r);
        ASSERT_TRUE(report.broadband.t30 && report.broadband.edt);
        EXPECT_NEAR(*report.broadband.t30, c.rt60, 0.02 * c.rt60);
        EXPECT_NEAR(*report.broadband.edt, c.rt60, 0.05 * c.rt60);
        ASSERT_EQ(report.bands.size(), std::size(octaveCentres));
        for (const BandFigures& band : report.bands) {
            SCOPED_TRACE(band.centre);
            ASSERT_TRUE(band.t30);
            EXPECT_NEAR(*band.t30, c.rt60, 0.06 * c.rt60);
        }
        if (c.floorDb < 0.0) {
            // The floor is found, and the decay is cut where it meets it.
            ASSERT_TRUE(report.floorDb);
            EXPECT_NEAR(*report.floorDb, c.floorDb, 3.0);
            const double meets = -c.floorDb / 60.0 * c.rt60;
            EXPECT_NEAR(report.tailToFloorSeconds, meets, 0.1 * meets);
        }
    }
}

TEST(Analysis, NoiseFloorLeftUntreatedWouldBendTheDecay)
{
    // The same decay with a -45 dB floor: measured through the cut and compensated, T30 stays
    // the decay's own; the plain backward integral over the whole file reads it much longer.
    const Response r = syntheticDecay(1.0, 5.0, 0.0, -45.0);
    const Report report = measure(r, r);
    ASSERT_TRUE(report.broadband.t30);
    EXPECT_NEAR(*report.broadband.t30, 1.0, 0.04);

    std::vector<double> energy = energyOf(r);
    double sum = 0.0;
    std::vector<double> level(energy.size());
    for (size_t i = energy.size(); i-- > 0;) level[i] = sum += energy[i];
    DecayCurve plain;
    plain.sampleRate = rate;
    for (double e : level) plain.levelDb.push_back(10.0 * std::log10(e / level[0]));
    ASSERT_TRUE(t30(plain));
    EXPECT_GT(*t30(plain), 1.15);
}

TEST(Analysis, OnsetIsTheKnownDelay)
{
    for (double delay : {0.0, 0.0125, 0.25}) {
        SCOPED_TRACE(delay);
        const Response r = syntheticDecay(0.8, 2.0, delay);
        const Report report = measure(r, r);
        ASSERT_TRUE(report.onsetMs);
        // The first sample within 20 dB of the peak comes within a few samples of the start.
        EXPECT_NEAR(*report.onsetMs, 1000.0 * delay, 0.2);
        ASSERT_TRUE(report.broadband.t30);
        EXPECT_NEAR(*report.broadband.t30, 0.8, 0.02 * 0.8);  // the delay is no part of it
    }
}

TEST(Analysis, BandsAboveNyquistAreLeftOut)
{
    Response r = syntheticDecay(0.5, 1.0);
    r.sampleRate = 22050.0;
    const Report report = measure(r, r);
    ASSERT_FALSE(report.bands.empty());
    EXPECT_LT(report.bands.back().centre, 8000.0);
    EXPECT_FALSE(bandFits(8000.0, 22050.0));
    EXPECT_TRUE(bandFits(8000.0, 44100.0));
}

// Runs a shell command and returns its standard output and error.
std::string commandOutput(const std::string& command)
{
    std::string text;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
    if (!pipe) return text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe.get())) text += buffer;
    return text;
}

double soxFigure(const std::string& stats, const std::string& name)
{
    const size_t at = stats.find(name);
    if (at == std::string::npos) return NAN;
    return std::strtod(stats.c_str() + at + name.size(), nullptr);
}

TEST(Analysis, PeakAndDcAgreeWithSox)
{
    if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox not installed";
    Response r = syntheticDecay(0.7, 1.5, 0.01);
    for (float& s : r.samples) s += 0.0125f;  // a DC offset to find
    char folder[] = "/tmp/fenmoor-analysis-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/decay.wav";
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(sound, nullptr);
    sf_writef_float(sound, r.samples.data(), static_cast<sf_count_t>(r.frames()));
    sf_close(sound);

    const std::string stats = commandOutput("sox '" + file + "' -n stats");
    const nlohmann::json report = nlohmann::json::parse(
        commandOutput(std::string(FENMOOR_ANALYZE_BINARY) + " --json '" + file + "'"), nullptr,
        false);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    ASSERT_FALSE(report.is_discarded()) << stats;

    const double soxPeak = std::fmax(std::fabs(soxFigure(stats, "Min level")),
                                     std::fabs(soxFigure(stats, "Max level")));
    const double soxDc = soxFigure(stats, "DC offset");
    ASSERT_TRUE(std::isfinite(soxPeak) && std::isfinite(soxDc)) << stats;
    // sox prints six significant digits.
    EXPECT_NEAR(report["peak"].get<double>(), soxPeak, 1e-5 * soxPeak);
    EXPECT_NEAR(report["dc"].get<double>(), soxDc, 1e-6);
}

}  // namespace
}  // namespace fenmoor::analyze
