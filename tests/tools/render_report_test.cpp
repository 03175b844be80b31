// Presets, --wet-only and --lufs on rendered files; the impulse response bit for bit; the
// report and its plots.
#include <ebur128.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "render_harness.h"
#include "render_reference.h"

namespace fenmoor::rendertest {
namespace {

// Runs the renderer through runRender and judges it by its exit code, its messages and the files
// it leaves. In the sound tests a WAV file goes in, the options shape the render, and the result
// is read back and compared with another render or with the engine called directly through
// vstReference. Those comparisons are of bit patterns, except for the loudness test, where a gain
// is applied and rounding has to be allowed for. The six values here are the engine settings for
// the direct calls, given by position, so their order matters.
const float vstDefaults[6] = {0.65f, 0.75f, 0.75f, 0.54f, 0.5f, 0.0f};

// Gives each test its own in.wav and a shorthand for rendering it, so that a test can state its
// claim as an equality of two option lists.
class RenderSettings : public RenderTest {
protected:
    // This override hides the base version, so the base is called explicitly, and before path() is
    // used for the input file.
    void SetUp() override
    {
        RenderTest::SetUp();
        writeSound(path("in.wav"), testSignal(2, 48000, 0.1));
    }

    // The samples of in.wav rendered with `options` and a 0.2 s tail.
    std::vector<uint32_t> render(std::vector<std::string> options)
    {
        // The counter gives each call a new output name, so two renders inside one EXPECT_EQ
        // cannot read each other's file.
        const std::string out = path("out" + std::to_string(count_++) + ".wav");
        options.insert(options.end(), {"-q", "--tail", "0.2", path("in.wav"), out});
        // The exit code is checked with EXPECT because the ASSERT macros return without a value
        // and so do not compile in a function that returns one.
        const RunResult result = runRender(options);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return bitsOf(readSound(out).samples);
    }

    int count_ = 0;
};

TEST_F(RenderSettings, PresetsSetControlsAndLaterOptionsOverrideThem)
{
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the renderer opens it.
    std::ofstream(path("warm.json")) << R"({"damping": 3, "unreflc": 1, "mix": 0.8})";
    const auto named = render({"--damping", "3", "--unreflc", "1", "--mix", "0.8"});
    EXPECT_EQ(render({"--preset", path("warm.json")}), named);
    // Options before the preset are replaced by it, options after it override it.
    EXPECT_EQ(render({"--distance", "0.5", "--preset", path("warm.json")}), named);
    EXPECT_EQ(render({"--preset", path("warm.json"), "--mix", "0.3"}),
              render({"--damping", "3", "--unreflc", "1", "--mix", "0.3"}));
    // The factory "Default" is the stored defaults, in both forms.
    EXPECT_EQ(render({"--preset", "default"}), render({}));
    // Any factory preset gives its stored values exactly, Predlay between whole indices too.
    EXPECT_EQ(render({"--preset", "small-room"}),
              render({"--vst-values", "0.95,0.75,0.5,0.0105,0.3,0.15"}));
    // The hexadecimal number is about 538.08 and spells out the bits of the float, so no decimal
    // rounding can blur a bit-for-bit comparison.
    EXPECT_EQ(render({"--as", "au", "--preset", "Default"}),
              render({"--as", "au", "--au-values", "6,3,3,0x1.0d0a3ep+9,0.5,0"}));

    const RunResult list = runRender({"--list-presets"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_NE(list.out.find("Default"), std::string::npos) << list.out;
}

TEST_F(RenderSettings, BadPresetsAreUsageErrors)
{
    std::ofstream(path("bad-range.json")) << R"({"damping": 12})";
    std::ofstream(path("bad-key.json")) << R"({"reverb": 1})";
    std::ofstream(path("bad-text.json")) << "{\n  \"damping\": 4,\n  \"mix\" 0.3\n}";
    // The text stops after 12 characters, so the error lies at the end of input, column 13.
    std::ofstream(path("cut.json")) << R"({"damping": )";
    // This parses as JSON but is an array, so the expected message has no position in it.
    std::ofstream(path("list.json")) << "[1, 2]";
    const struct {
        std::string preset;
        const char* says;
    } cases[] = {
        {"no-such-preset", "unknown preset 'no-such-preset'"},
        {path("absent.json"), "cannot read preset file"},
        {path("bad-range.json"), "damping takes a whole step 0..9, got 12"},
        {path("bad-key.json"), "unknown control 'reverb'"},
        {path("bad-text.json"), "is no JSON object: malformed at line 3, column 11"},
        {path("cut.json"), "is no JSON object: malformed at line 1, column 13"},
        {path("list.json"), "is no JSON object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        const RunResult result =
            runRender({"--preset", c.preset, path("in.wav"), path("never.wav")});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
}

TEST_F(RenderSettings, OptionsOutsideTheirActionAreUsageErrors)
{
    // The argument lists hold options that contradict each other, options used without the action
    // they serve, and a rate of 1000, below the lower limit of 8000.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--wet-only", "--mix", "0.5", path("in.wav"), path("never.wav")}, "contradict"},
        {{"--rate", "96000", path("in.wav"), path("never.wav")}, "--rate belongs to"},
        {{"--lufs", "-23", "--impulse", path("never.wav")}, "--lufs belongs to"},
        {{"--json", path("in.wav"), path("never.wav")}, "belong to --report"},
        {{"--report", path("in.wav")}, "--report takes no file"},
        {{"--impulse", "--rate", "1000", path("never.wav")}, "--rate takes hertz 8000..384000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const RunResult result = runRender(c.args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
    // Checked once after all the cases: a refused command must not leave an output behind, not
    // even an empty never.wav.
    EXPECT_EQ(listing(), std::vector<std::string>{"in.wav"});
}

TEST_F(RenderSettings, WetOnlyIsAFullyWetMix)
{
    EXPECT_EQ(render({"--wet-only"}), render({"--mix", "1"}));
    EXPECT_EQ(render({"--wet-only", "--as", "au"}), render({"--mix", "1", "--as", "au"}));
}

TEST_F(RenderSettings, LoudnessTargetIsOneFinalGain)
{
    // The meter needs 0.4 s at least.
    const RunResult result =
        runRender({"-q", "--tail", "0.5", "--lufs", "-23", path("in.wav"), path("loud.wav")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Sound loud = readSound(path("loud.wav"));
    // 24000 frames are the same 0.5 s tail at 48000 Hz, so both results have equal length and can
    // be compared by index.
    const std::vector<float> plain = vstReference(readSound(path("in.wav")), vstDefaults, 24000);
    ASSERT_EQ(loud.samples.size(), plain.size());

    // Every sample is the engine's sample times one gain, rounded once.
    size_t biggest = 0;
    // The gain is not known beforehand, so it is taken from the loudest sample, which keeps the
    // division away from zero and from tiny values.
    for (size_t i = 0; i < plain.size(); ++i)
        if (std::fabs(plain[i]) > std::fabs(plain[biggest])) biggest = i;
    const float gain = loud.samples[biggest] / plain[biggest];
    // The tolerance is relative, one part in a million, which covers float rounding in both the
    // gain and the product. Where the engine gives 0 it shrinks to 0, so silence has to stay
    // exactly silent.
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_NEAR(loud.samples[i], plain[i] * gain, 1e-6f * std::fabs(plain[i] * gain)) << i;

    // Measures the written file with libebur128, so the target is checked on the result and not on
    // the renderer's own figure. The meter counts frames, not single samples.
    ebur128_state* meter = ebur128_init(2, 48000, EBUR128_MODE_I);
    ebur128_add_frames_float(meter, loud.samples.data(), loud.frames());
    double loudness = 0.0;
    ebur128_loudness_global(meter, &loudness);
    ebur128_destroy(&meter);
    EXPECT_NEAR(loudness, -23.0, 0.05);
}

TEST_F(RenderSettings, ImpulseIsAUnitImpulseThroughTheEngine)
{
    // Above 48000 Hz the engine reads its input on cycle frames only; the impulse is on the first.
    for (const auto& [rate, impulseFrame] : {std::pair{"48000", 0}, {"96000", 1}}) {
        SCOPED_TRACE(rate);
        const std::string file = path(std::string("ir-") + rate + ".wav");
        const RunResult result = runRender({"-q", "--impulse", "--rate", rate, file});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const Sound ir = readSound(file);
        EXPECT_EQ(ir.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        EXPECT_EQ(ir.channels, 2);
        EXPECT_EQ(ir.sampleRate, std::atoi(rate));

        Sound impulse;
        impulse.sampleRate = ir.sampleRate;
        impulse.channels = 2;
        // Samples are interleaved, so 96000 Hz gets two zeros, one silent stereo frame, before the
        // pair of ones; 48000 Hz gets none.
        impulse.samples.assign(2 * impulseFrame, 0.0f);
        impulse.samples.insert(impulse.samples.end(), {1.0f, 1.0f});
        // The tail is whatever remains of the file's length after the impulse's own frames, so the
        // reference has as many samples as the file.
        EXPECT_EQ(bitsOf(ir.samples),
                  bitsOf(vstReference(impulse, vstDefaults, ir.frames() - impulse.frames())));
        // The tail ends once 100 ms stay below -120 dBFS, and not long before.
        const size_t quiet = ir.sampleRate / 10;
        // Guarantees a frame ahead of the quiet stretch; without it the unsigned index arithmetic
        // below could wrap around.
        ASSERT_GT(ir.frames(), quiet + 1);
        for (size_t i = ir.samples.size() - 2 * quiet; i < ir.samples.size(); ++i)
            ASSERT_LT(std::fabs(ir.samples[i]), 1e-6f) << i;
        // Index of the left sample in the last frame before the quiet 100 ms. One channel at 1e-6
        // or above is enough, since the tail may end only when both are quiet.
        const size_t before = ir.samples.size() - 2 * quiet - 2;
        EXPECT_GE(std::max(std::fabs(ir.samples[before]), std::fabs(ir.samples[before + 1])),
                  1e-6f);
    }
}

TEST_F(RenderSettings, ReportAndPlots)
{
    const RunResult result =
        runRender({"--report", "--json", "--damping", "4", "--plot", path("fig")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // With the last argument false, malformed text gives a discarded value instead of an
    // exception, so the next line can fail with the output shown.
    const nlohmann::json report = nlohmann::json::parse(result.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << result.out;
    EXPECT_EQ(report["bands"].size(), 7u);
    EXPECT_GT(report["t30_s"].get<double>(), 0.1);
    EXPECT_GT(report["onset_ms"].get<double>(), 50.0);  // the default predelay
    EXPECT_TRUE(report["wet_to_dry_db"].is_number());
    EXPECT_NEAR(report["peak"].get<double>(), 0.5, 0.05);  // the dry impulse at half

    // The --plot value is a prefix: "fig" gives two figures, each as PNG and as SVG.
    for (const char* name : {"fig-decay", "fig-spectrogram"}) {
        std::ifstream png(path(name) + ".png", std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(png), {});
        EXPECT_GT(bytes.size(), 10000u) << name;
        // A PNG file starts with one non-text byte followed by these three letters, hence the
        // offset of 1.
        EXPECT_EQ(bytes.substr(1, 3), "PNG") << name;
        std::ifstream svg(path(name) + ".svg");
        const std::string text(std::istreambuf_iterator<char>(svg), {});
        EXPECT_NE(text.find("<svg"), std::string::npos) << name;
    }

    // A higher Damping step gives a shorter T30; the text form names every figure.
    const RunResult shorter = runRender({"--report", "--json", "--damping", "8"});
    // Only the order of the two decay times is checked, step 8 against step 4, so the test does
    // not depend on their exact values.
    EXPECT_LT(nlohmann::json::parse(shorter.out)["t30_s"].get<double>(),
              report["t30_s"].get<double>());
    // The wet part is measured whole: at Damping 0 its isolated first arrival and the gap
    // after it are the diffusers' own, no direct sound to split off.
    const nlohmann::json diffusers =
        nlohmann::json::parse(runRender({"--report", "--json", "--damping", "0"}).out);
    EXPECT_FALSE(diffusers["direct_sound"].get<bool>());
    EXPECT_TRUE(diffusers["decay_of_wet_part"].get<bool>());
    EXPECT_NEAR(diffusers["edt_s"].get<double>(), 0.52, 0.01);
    // Without --json the report is plain text, so its labels are searched for instead of being
    // parsed.
    const RunResult text = runRender({"--report"});
    for (const char* figure : {"onset", "EDT", "T30", "wet-to-dry", "peak", "DC", "tail to -60 dB",
                               "tail to floor", "8000 Hz"})
        EXPECT_NE(text.out.find(figure), std::string::npos) << figure;
}

}  // namespace
}  // namespace fenmoor::rendertest
