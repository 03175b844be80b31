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
#include <vector>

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
    // The same decay with a -50 dB floor: measured through the cut and compensated, T30 stays
    // the decay's own; the plain backward integral over the whole file reads it much longer.
    const Response r = syntheticDecay(1.0, 5.0, 0.0, -50.0);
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

// A room-style response: an optional unit direct sound 5 ms in, a silent gap, then in each of
// the bands 125 Hz, 1 kHz and 8 kHz (three octaves apart, so their filters keep them apart)
// noise of that band decaying 60 dB in its own time, plus steady noise `floorDb` below the
// tail's start (none when 0).
struct Room {
    double gap = 0.05, floorDb = 0.0;
    bool direct = true;
};
const double roomBands[] = {125.0, 1000.0, 8000.0};
const double roomT30[] = {2.0, 1.0, 0.5};
constexpr double roomLead = 0.005;

Response syntheticRoom(const Room& room)
{
    Response r;
    r.sampleRate = rate;
    r.channels = 1;
    const size_t tail = static_cast<size_t>((roomLead + room.gap) * rate);
    const size_t frames = tail + static_cast<size_t>(2.5 * roomT30[0] * rate);
    r.samples.assign(frames, 0.0f);
    uint32_t state = 88172645u;
    auto noise = [&]() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    };
    for (size_t b = 0; b < std::size(roomBands); ++b) {
        std::vector<double> white(frames - tail);
        for (double& w : white) w = noise();
        const std::vector<double> band = octaveBand(white, roomBands[b], rate);
        for (size_t i = 0; i < band.size(); ++i)
            r.samples[tail + i] += static_cast<float>(
                0.3 * band[i] * std::pow(10.0, -3.0 * static_cast<double>(i) / rate / roomT30[b]));
    }
    if (room.floorDb < 0.0)
        for (float& s : r.samples)
            s += static_cast<float>(0.3 * std::pow(10.0, room.floorDb / 20.0) * noise());
    if (room.direct) r.samples[static_cast<size_t>(roomLead * rate)] += 1.0f;
    return r;
}

const BandFigures& bandAt(const Report& report, double centre)
{
    const auto band = std::find_if(report.bands.begin(), report.bands.end(),
                                   [&](const BandFigures& f) { return f.centre == centre; });
    EXPECT_NE(band, report.bands.end());
    return band == report.bands.end() ? report.broadband : *band;
}

TEST(Analysis, RoomResponsesWithDirectSoundGapAndFloor)
{
    // The tail alone, without a floor: its figures are the decays' own within what one
    // realisation of band noise allows (the narrow 125 Hz band varies most).
    const Room alone{0.05, 0.0, false};
    const Report reference = measure(syntheticRoom(alone), syntheticRoom(alone));
    const double spread[] = {0.08, 0.05, 0.05};
    for (size_t b = 0; b < std::size(roomBands); ++b) {
        const BandFigures& band = bandAt(reference, roomBands[b]);
        ASSERT_TRUE(band.t30 && band.edt);
        EXPECT_NEAR(*band.t30, roomT30[b], spread[b] * roomT30[b]);
        EXPECT_NEAR(*band.edt, roomT30[b], 2 * spread[b] * roomT30[b]);
    }

    // A direct sound, a gap before the tail and a floor change none of the tail's figures.
    const Room rooms[] = {
        {0.010, 0.0, true},
        {0.050, -75.0, true},
        {0.200, -65.0, true},   // gap 10 to 200 ms
        {0.050, -65.0, false},  // the tail alone
    };
    for (const Room& room : rooms) {
        SCOPED_TRACE("gap " + std::to_string(room.gap) + " floor " + std::to_string(room.floorDb) +
                     (room.direct ? " direct" : ""));
        const Response r = syntheticRoom(room);
        const Report report = measure(r, r);
        ASSERT_TRUE(report.onsetMs);
        ASSERT_EQ(report.tailOnsetMs.has_value(), room.direct);
        if (room.direct) {
            EXPECT_NEAR(*report.onsetMs, 1000.0 * roomLead, 0.05);
            EXPECT_NEAR(*report.tailOnsetMs, 1000.0 * (roomLead + room.gap), 1.0);
        }
        for (double centre : roomBands) {
            SCOPED_TRACE(centre);
            const BandFigures &band = bandAt(report, centre), &own = bandAt(reference, centre);
            ASSERT_TRUE(band.t30);
            EXPECT_NEAR(*band.t30, *own.t30, 0.03 * *own.t30);
            const std::optional<double> tailEdt = room.direct ? band.tailEdt : band.edt;
            ASSERT_TRUE(tailEdt);
            EXPECT_NEAR(*tailEdt, *own.edt, 0.03 * *own.edt);
        }
    }
}

TEST(Analysis, BandWithTooLittleDecayAboveTheFloorHasNoFigure)
{
    // A decay 30 dB above its floor: too little for T30 (-35 dB and 10 dB clear of the floor),
    // enough for EDT.
    const Response r = syntheticDecay(1.0, 3.0, 0.0, -30.0);
    const Report report = measure(r, r);
    EXPECT_FALSE(report.broadband.t30);
    ASSERT_TRUE(report.broadband.edt);
    EXPECT_NEAR(*report.broadband.edt, 1.0, 0.1);
    const std::string text = reportText(report);
    EXPECT_NE(text.find("broadband: no usable decay for T30"), std::string::npos) << text;
    const nlohmann::json json = nlohmann::json::parse(reportJson(report));
    EXPECT_TRUE(json["t30_s"].is_null());
    EXPECT_EQ(json["no_usable_decay"], nlohmann::json::array({"t30"}));
    EXPECT_EQ(json["bands"][3]["no_usable_decay"], nlohmann::json::array({"t30"}));
    EXPECT_NEAR(json["decay_range_db"].get<double>(), 30.0, 3.0);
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

// A scratch folder, removed at the end of the test.
struct Scratch {
    std::string folder = "/tmp/fenmoor-analysis-XXXXXX";
    Scratch() { EXPECT_NE(mkdtemp(folder.data()), nullptr); }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string path(const std::string& name) const { return folder + "/" + name; }
};

nlohmann::json analyzed(const std::string& file)
{
    const std::string out =
        commandOutput(std::string(FENMOOR_ANALYZE_BINARY) + " --json '" + file + "'");
    const nlohmann::json json = nlohmann::json::parse(out, nullptr, false);
    EXPECT_FALSE(json.is_discarded()) << out;
    return json;
}

// T30 broadband and per band of two reports agree within 5 %.
void expectSameT30(const nlohmann::json& a, const nlohmann::json& wet)
{
    ASSERT_TRUE(a["t30_s"].is_number() && wet["t30_s"].is_number()) << a.dump() << wet.dump();
    EXPECT_NEAR(a["t30_s"].get<double>(), wet["t30_s"].get<double>(),
                0.05 * wet["t30_s"].get<double>());
    ASSERT_EQ(a["bands"].size(), wet["bands"].size());
    for (size_t b = 0; b < wet["bands"].size(); ++b) {
        SCOPED_TRACE(wet["bands"][b]["centre_hz"].get<double>());
        ASSERT_TRUE(a["bands"][b]["t30_s"].is_number() && wet["bands"][b]["t30_s"].is_number());
        const double t = wet["bands"][b]["t30_s"].get<double>();
        EXPECT_NEAR(a["bands"][b]["t30_s"].get<double>(), t, 0.05 * t);
    }
}

TEST(Analysis, RenderedImpulseResponseAtAnyMixHasTheWetDecay)
{
    const Scratch scratch;
    struct Case {
        std::string controls;
        std::vector<double> mixes;
    };
    const Case cases[] = {{"", {0.1, 0.5, 0.9}}, {"--damping 1", {0.5}}, {"--damping 9", {0.3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controls);
        auto render = [&](double mix) {
            const std::string file = scratch.path("ir.wav");
            const std::string out =
                commandOutput(std::string(FENMOOR_RENDER_BINARY) + " -q -f --impulse " +
                              c.controls + " --mix " + std::to_string(mix) + " " + file);
            EXPECT_EQ(out, "");
            return analyzed(file);
        };
        const nlohmann::json wet = render(1.0);
        EXPECT_FALSE(wet["direct_sound"].get<bool>());
        for (double mix : c.mixes) {
            SCOPED_TRACE(mix);
            const nlohmann::json mixed = render(mix);
            EXPECT_TRUE(mixed["direct_sound"].get<bool>());
            EXPECT_NEAR(mixed["tail_onset_ms"].get<double>(), wet["onset_ms"].get<double>(), 0.1);
            expectSameT30(mixed, wet);
            EXPECT_NEAR(mixed["tail_edt_s"].get<double>(), wet["edt_s"].get<double>(),
                        0.05 * wet["edt_s"].get<double>());
        }
    }
}

TEST(Analysis, PeerReverbResponseWithItsDrySound)
{
#ifndef FENMOOR_VSTHOST_BINARY
    GTEST_SKIP() << "no VST 2.4 test host in this build";
#else
    const std::string plugin = "/usr/lib/lxvst/DragonflyRoomReverb-vst.so";
    if (!std::filesystem::exists(plugin))
        GTEST_SKIP() << plugin << " missing (dragonfly-reverb-vst, scripts/install-deps.sh --all)";
    const Scratch scratch;
    // A stereo impulse, then silence for the tail.
    Response impulse;
    impulse.channels = 2;
    impulse.samples.assign(2 * static_cast<size_t>(3 * rate), 0.0f);
    impulse.samples[0] = impulse.samples[1] = 1.0f;
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* sound = sf_open(scratch.path("impulse.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(sound, nullptr);
    sf_writef_float(sound, impulse.samples.data(), static_cast<sf_count_t>(impulse.frames()));
    sf_close(sound);
    // Its defaults (the dry sound at 80 %, then 8 ms of predelay), and the same wet only.
    auto render = [&](const std::string& settings) {
        const std::string file = scratch.path("peer.wav");
        const std::string out =
            commandOutput(std::string(FENMOOR_VSTHOST_BINARY) + " render " + plugin + " " +
                          scratch.path("impulse.wav") + " " + file + settings);
        return analyzed(file);
    };
    const nlohmann::json withDry = render(""), wet = render(" --set 0=0");
    EXPECT_TRUE(withDry["direct_sound"].get<bool>());
    EXPECT_FALSE(wet["direct_sound"].get<bool>());
    expectSameT30(withDry, wet);
#endif
}

}  // namespace
}  // namespace fenmoor::analyze
