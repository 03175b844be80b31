// What fenmoor-render writes: the engine's output bit for bit in both plug-in forms, the
// channel mapping of each form, independence of the block size, the tail, the formats.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "controls.h"
#include "controls_cli.h"
#include "render_harness.h"
#include "render_reference.h"

namespace fenmoor::rendertest {
namespace {

// Both arrays run in the order damping, unsolid, unreflc, predelay, mix, distance. The VST form
// stores fractions where the AU form holds steps: 0.65 * 9.99 = 6.49 truncates to damping 6, and
// 0.75 * 4.99 = 3.74 to step 3.
const float vstDefaults[6] = {0.65f, 0.75f, 0.75f, 0.54f, 0.5f, 0.0f};
const float auDefaults[6] = {6.0f, 3.0f, 3.0f, 3.0f, 0.5f, 0.0f};

// Most tests render through this fixture and compare the samples with a reference computed in the
// test process from the same input, control values and number of tail frames.
class RenderOutput : public RenderTest {
protected:
    // Renders `input` with `options` and returns the file written.
    Sound render(const Sound& input, std::vector<std::string> options,
                 const std::string& outName = "out.wav")
    {
        writeSound(path("in.wav"), input);
        // --force lets a test render to the same name repeatedly, and -q drops the summary line.
        options.insert(options.end(), {"--force", "-q", path("in.wav"), path(outName)});
        const RunResult result = runRender(options);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // Warnings would show up here as well, so a test that expects one has to call runRender()
        // itself.
        EXPECT_EQ(result.out + result.err, "");
        return readSound(path(outName));
    }
};

TEST_F(RenderOutput, VstFormEqualsTheStereoEngine)
{
    const Sound input = testSignal(2, 44100, 0.25);
    const Sound output = render(input, {"--tail", "0.5"});
    EXPECT_EQ(output.channels, 2);
    EXPECT_EQ(output.sampleRate, 44100);
    EXPECT_EQ(output.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // The tail is handed over in frames: 0.5 s at 44100 Hz is 22050.
    EXPECT_EQ(bitsOf(output.samples), bitsOf(vstReference(input, vstDefaults, 22050)));
}

TEST_F(RenderOutput, MonoThroughVstFeedsBothInputsAndKeepsTheLeft)
{
    const Sound input = testSignal(1, 48000, 0.25);
    const Sound output = render(input, {"--tail", "0.25"});
    EXPECT_EQ(output.channels, 1);
    EXPECT_EQ(bitsOf(output.samples), bitsOf(vstReference(input, vstDefaults, 12000)));

    // The same as a stereo file with the mono signal on both sides, left channel.
    Sound doubled = input;
    doubled.channels = 2;
    doubled.samples.clear();
    // Each mono sample becomes one left and one right sample, which gives the interleaved stereo
    // layout.
    for (float s : input.samples) doubled.samples.insert(doubled.samples.end(), {s, s});
    const Sound stereo = render(doubled, {"--tail", "0.25"}, "stereo.wav");
    // Must stop the test when the lengths differ, because the loop below indexes both files by the
    // frames of one.
    ASSERT_EQ(stereo.frames(), output.frames());
    for (size_t f = 0; f < output.frames(); ++f)
        ASSERT_EQ(stereo.samples[2 * f], output.samples[f]) << "frame " << f;
}

TEST_F(RenderOutput, AuFormRunsOneKernelPerChannel)
{
    // The same six numbers are passed as text below, so the two have to be changed together.
    // Fractions such as 2.5 for damping show that this form hands values on without rounding them
    // to steps.
    const float values[6] = {2.5f, 1.0f, 4.0f, 81.5f, 0.75f, 0.3f};
    // Six channels work in this form only; the VST form refuses more than two.
    for (int channels : {1, 2, 6}) {
        SCOPED_TRACE(channels);
        const Sound input = testSignal(channels, 96000, 0.1);
        const Sound output =
            render(input, {"--as", "au", "--au-values", "2.5,1,4,81.5,0.75,0.3", "--tail", "0.1"});
        EXPECT_EQ(output.channels, channels);
        EXPECT_EQ(bitsOf(output.samples), bitsOf(auReference(input, values, 9600)));
    }
    const Sound input = testSignal(2, 44100, 0.1);
    // Without --au-values the form's own defaults must apply.
    EXPECT_EQ(bitsOf(render(input, {"--as", "au", "--tail", "0.1"}).samples),
              bitsOf(auReference(input, auDefaults, 4410)));
}

TEST_F(RenderOutput, BlockSizeDoesNotChangeTheOutput)
{
    const Sound input = testSignal(2, 44100, 0.2);
    for (const char* form : {"vst", "au"}) {
        SCOPED_TRACE(form);
        // The input has 8820 frames, so a block of 65536 takes it whole. No --tail is given, so
        // the point where the automatic tail ends must not depend on the block size either.
        const Sound whole = render(input, {"--as", form, "--block", "65536"});
        for (const char* block : {"1", "7", "512", "4097"})
            EXPECT_EQ(bitsOf(render(input, {"--as", form, "--block", block}).samples),
                      bitsOf(whole.samples))
                << "block " << block;
    }
}

TEST_F(RenderOutput, StepsInTheirOwnUnitsSelectThoseSteps)
{
    const Sound input = testSignal(2, 48000, 0.1);
    const Sound named =
        render(input, {"--damping", "3", "--unsolid", "0", "--unreflc", "4", "--predelay", "0",
                       "--mix", "0.8", "--distance", "1", "--tail", "0.2"});
    // The four stepped controls go through the stored value of their step, while mix and distance
    // are passed as they are.
    const float values[6] = {vstValueForStep(kDamping, 3),
                             vstValueForStep(kUnSolid, 0),
                             vstValueForStep(kUnReflc, 4),
                             vstValueForStep(kPredelay, 0),
                             0.8f,
                             1.0f};
    EXPECT_EQ(bitsOf(named.samples), bitsOf(vstReference(input, values, 9600)));

    // Controls not given keep the stored defaults exactly, in both forms.
    EXPECT_EQ(bitsOf(render(input, {"--tail", "0.2"}).samples),
              bitsOf(render(input,
                            {"--vst-values", "0.65,0.75,0.75,0x1.147ae2p-1,0.5,0", "--tail", "0.2"})
                         .samples));
    // The second call has no --as: --au-values selects the AU form by itself.
    EXPECT_EQ(bitsOf(render(input, {"--as", "au", "--tail", "0.2"}).samples),
              bitsOf(render(input, {"--au-values", "6,3,3,3,0.5,0", "--tail", "0.2"}).samples));
}

TEST_F(RenderOutput, AutomaticTailEndsAfter100msBelowMinus100dB)
{
    const Sound input = testSignal(2, 44100, 0.2);
    const Sound output = render(input, {});
    // 100 ms at 44100 Hz.
    const size_t quiet = 4410;
    // Also keeps the subtractions below from wrapping around, since sizes are unsigned.
    ASSERT_GT(output.frames(), input.frames() + quiet);
    EXPECT_LT(output.frames(), input.frames() + 30 * 44100);
    // The automatic tail's length is known only from the file, so the reference is rendered to
    // that same length.
    const std::vector<float> reference =
        vstReference(input, vstDefaults, output.frames() - input.frames());
    EXPECT_EQ(bitsOf(output.samples), bitsOf(reference));

    // An amplitude of 1e-5 is -100 dBFS, as 20 * log10(1e-5) = -100. One channel at or above it
    // makes the frame loud.
    auto loud = [&](size_t frame) {
        return std::fabs(output.samples[2 * frame]) >= 1e-5f ||
               std::fabs(output.samples[2 * frame + 1]) >= 1e-5f;
    };
    for (size_t f = output.frames() - quiet; f < output.frames(); ++f) ASSERT_FALSE(loud(f)) << f;
    // The frame just before the quiet stretch has to be loud. Together with the loop above this
    // pins the end exactly: neither earlier nor later than 100 ms after the last loud frame.
    EXPECT_TRUE(loud(output.frames() - quiet - 1));
}

TEST_F(RenderOutput, AutomaticTailWaitsForALateWetSignal)
{
    // At 8000 Hz every frame is a cycle: the default predelay (3907 cycles) alone is 0.49 s,
    // and a fully wet mix is silent until then.
    Sound click;
    click.sampleRate = 8000;
    click.channels = 1;
    // Only 100 frames long, so a tail that counted silence from the end of the input would stop at
    // frame 900, long before the wet signal arrives.
    click.samples.assign(100, 0.0f);
    click.samples[0] = 0.9f;
    const Sound output = render(click, {"--mix", "1"});
    size_t lastLoud = 0;
    for (size_t f = 0; f < output.frames(); ++f)
        if (std::fabs(output.samples[f]) >= 1e-5f) lastLoud = f;
    EXPECT_GT(lastLoud, 8000u);
    // lastLoud is an index, so lastLoud + 1 frames reach through it; 800 more are 100 ms at 8000
    // Hz.
    EXPECT_EQ(output.frames(), lastLoud + 1 + 800);
}

TEST_F(RenderOutput, SamplesAboveFullScaleAreCountedInEveryFormat)
{
    Sound input = testSignal(2, 44100, 0.2);
    // Four times the level drives the output past full scale, which the assertion on the count
    // below confirms before anything relies on it.
    for (float& s : input.samples) s *= 4.0f;
    writeSound(path("in.wav"), input);
    const std::vector<float> reference = vstReference(input, vstDefaults, 4410);
    size_t beyond = 0;
    float peak = 0.0f;
    for (float s : reference) {
        // The comparison adds 0 or 1. A sample of exactly 1.0 does not count as beyond.
        beyond += std::fabs(s) > 1.0f;
        peak = std::max(peak, std::fabs(s));
    }
    ASSERT_GT(beyond, 0u);

    // An integer file clips them; a float file keeps them and says how far above they go.
    struct Case {
        const char* format;
        int libsndfileFormat;
        bool keeps;  // the samples above full scale
        std::string counted;
    };
    char above[96];
    // The expected text is built from the reference, so count and peak must match what the
    // renderer reports to the digit.
    std::snprintf(above, sizeof above, "%zu samples above 0 dBFS (peak %+.2f dBFS)", beyond,
                  20.0 * std::log10(peak));
    const Case cases[] = {
        {"pcm16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, false,
         std::to_string(beyond) + " samples clipped"},
        {"float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, true, above},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // -f because the second case writes over the first one's file. -q is left out because the
        // summary line is what is checked.
        const RunResult result = runRender(
            {"-f", "--tail", "0.1", "--format", c.format, path("in.wav"), path("out.wav")});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        char summary[256];
        // The reference is interleaved stereo, so half its size is the number of frames, and that
        // over 44100 the seconds.
        std::snprintf(summary, sizeof summary, "%s: %zu frames, %.3f s, %s\n",
                      path("out.wav").c_str(), reference.size() / 2, reference.size() / 2 / 44100.0,
                      c.counted.c_str());
        EXPECT_EQ(result.out, summary);

        const Sound output = readSound(path("out.wav"));
        EXPECT_EQ(output.format, c.libsndfileFormat);
        ASSERT_EQ(output.samples.size(), reference.size());
        for (size_t i = 0; i < reference.size(); ++i) {
            if (c.keeps) {
                ASSERT_EQ(output.samples[i], reference[i]) << i;
            } else if (reference[i] > 1.0f) {
                // The largest 16-bit sample reads back as 32767 / 32768, just under 1, so the
                // upper side needs a threshold. The lower side reaches -32768 / 32768 = -1 exactly
                // and can be compared for equality.
                ASSERT_GT(output.samples[i], 0.999f) << i;  // saturated, not wrapped
            } else if (reference[i] < -1.0f) {
                ASSERT_EQ(output.samples[i], -1.0f) << i;
            }
        }
    }
}

TEST_F(RenderOutput, LoudnessGainPastFullScaleIsWarned)
{
    Sound quiet = testSignal(2, 48000, 1.0);
    // A factor of 0.01 lowers the signal by 40 dB, so reaching -3 LUFS takes a large gain that
    // lifts the peak over full scale.
    for (float& s : quiet.samples) s *= 0.01f;
    writeSound(path("in.wav"), quiet);
    const RunResult loud = runRender({"-q", "--lufs", "-3", path("in.wav"), path("loud.wav")});
    ASSERT_EQ(loud.exitCode, 0) << loud.err;
    EXPECT_NE(loud.err.find("warning: the gain of +"), std::string::npos) << loud.err;
    EXPECT_NE(loud.err.find("takes the peak to +"), std::string::npos) << loud.err;
    // The far lower target leaves room for the peak, so the same input must give no warning.
    const RunResult fine = runRender({"-q", "--lufs", "-40", path("in.wav"), path("soft.wav")});
    ASSERT_EQ(fine.exitCode, 0) << fine.err;
    EXPECT_EQ(fine.err, "");
}

TEST_F(RenderOutput, WavHeadersAsPlayersExpect)
{
    // Float: the float format tag with the extension's size field (an 18-byte fmt chunk);
    // more than 16-bit integers: the extensible form; 16-bit: plain PCM.
    struct Case {
        const char* format;
        unsigned fmtSize, tag;
    };
    // Sizes and tags as they stand in the file: 16 bytes is the plain chunk, 18 adds the two-byte
    // size field, and 40 adds 22 more bytes of extension.
    const Case cases[] = {
        {"float", 18, 3}, {"double", 18, 3}, {"pcm24", 40, 0xfffe}, {"pcm16", 16, 1}};
    const Sound input = testSignal(2, 48000, 0.05);
    // sox is an optional second opinion: where it is not installed, the header checks alone
    // decide.
    const bool sox = std::system("command -v sox >/dev/null 2>&1") == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const Sound output = render(input, {"--format", c.format, "--tail", "0.05"});
        EXPECT_EQ(output.frames(), 4800u);
        std::ifstream file(path("out.wav"), std::ios::binary);
        // 24 bytes reach from the RIFF id over the fmt chunk's id at 12 and size at 16 to the
        // format tag at 20.
        unsigned char header[24] = {};
        file.read(reinterpret_cast<char*>(header), sizeof header);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(header) + 12, 4), "fmt ");
        EXPECT_EQ(header[16] | header[17] << 8, c.fmtSize);
        EXPECT_EQ(header[20] | header[21] << 8, c.tag);
        // WAV numbers are little-endian. The top byte is widened to unsigned first, so that
        // shifting it by 24 cannot run into the sign bit of an int.
        const auto riff = header[4] | header[5] << 8 | header[6] << 16 | uint32_t(header[7]) << 24;
        // The RIFF size leaves out its own eight-byte header. A size not brought up to date after
        // the last samples would fail here.
        EXPECT_EQ(riff + 8, std::filesystem::file_size(path("out.wav")));
        if (sox) {
            // -n discards the audio, so sox only reads the file, and 2>&1 brings its complaints
            // into the pipe. Any text at all counts as a failure.
            const std::string command = "sox '" + path("out.wav") + "' -n 2>&1";
            std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
            char line[256];
            std::string said;
            while (pipe && std::fgets(line, sizeof line, pipe.get())) said += line;
            EXPECT_EQ(said, "");
        }
    }
}

TEST_F(RenderOutput, SilentOrEmptyInputGetsNoTail)
{
    // Nothing above the engine's floor entered: the automatic tail adds nothing, so an
    // empty input gives an empty output; a fixed tail is still rendered.
    Sound empty;
    empty.sampleRate = 48000;
    empty.channels = 2;
    Sound faint = testSignal(2, 48000, 0.1);
    // 1e-6 is a drop of 120 dB, which puts the whole signal under the level that would start a
    // tail.
    for (float& s : faint.samples) s *= 1e-6f;
    EXPECT_EQ(render(empty, {}).frames(), 0u);
    EXPECT_EQ(render(faint, {}).frames(), faint.frames());
    // 0.1 s at 48000 Hz, all of it tail.
    EXPECT_EQ(render(empty, {"--tail", "0.1"}).frames(), 4800u);
}

TEST_F(RenderOutput, RatesOutsideTheEnginesRangeAndACutTailAreWarned)
{
    // At 1000 Hz the 30 s bound cuts the tail far above -60 dB below its peak.
    Sound low = testSignal(1, 1000, 0.2);
    writeSound(path("in.wav"), low);
    const RunResult result = runRender({"-q", path("in.wav"), path("out.wav")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("warning: 1000 Hz is outside the rates the engine is made for"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("bound"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("--tail SECONDS renders a longer one"), std::string::npos)
        << result.err;
    // 0.2 s of input is 200 frames at 1000 Hz, and the bound of 30 s is 30000.
    EXPECT_EQ(readSound(path("out.wav")).frames(), 200u + 30000u);

    writeSound(path("high.wav"), testSignal(1, 400000, 0.01));
    // A fixed tail rules out the warning about a cut one, so stderr can be compared as a whole.
    const RunResult high =
        runRender({"-q", "--tail", "0.01", path("high.wav"), path("high-out.wav")});
    ASSERT_EQ(high.exitCode, 0) << high.err;
    EXPECT_EQ(high.err,
              "fenmoor-render: warning: 400000 Hz is outside the rates the engine is made for "
              "(8000 to 384000 Hz); rendered all the same\n");
}

TEST_F(RenderOutput, ContainerAndSampleFormatFollowTheExtension)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int format;
    };
    // Without --format the container decides: float where it can hold it, 24 bits for FLAC, Vorbis
    // for Ogg. The name in capitals shows that the extension's case does not matter.
    const Case cases[] = {
        {"out.aiff", {}, SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
        {"out.caf", {}, SF_FORMAT_CAF | SF_FORMAT_FLOAT},
        {"out.flac", {}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {"out.ogg", {}, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"out.w64", {"--format", "double"}, SF_FORMAT_W64 | SF_FORMAT_DOUBLE},
        {"out.au", {"--format", "pcm24"}, SF_FORMAT_AU | SF_FORMAT_PCM_24},
        {"out.wav", {"--format", "pcm8"}, SF_FORMAT_WAV | SF_FORMAT_PCM_U8},
        {"OUT.RF64", {"--format", "pcm32"}, SF_FORMAT_RF64 | SF_FORMAT_PCM_32},
    };
    const Sound input = testSignal(2, 48000, 0.05);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"--tail", "0.05"});
        const Sound output = render(input, options, c.name);
        EXPECT_EQ(output.format, c.format);
        EXPECT_EQ(output.frames(), 4800u);
    }
    // Eight outputs and in.wav make nine names, so each case needs a name of its own and no
    // temporary file may remain.
    EXPECT_EQ(listing().size(), 1 + std::size(cases));  // the input and the outputs, no more
}

TEST_F(RenderOutput, SummaryLineUnlessQuiet)
{
    writeSound(path("in.wav"), testSignal(1, 48000, 0.5));
    const RunResult result = runRender({"--tail", "0.5", path("in.wav"), path("out.wav")});
    EXPECT_EQ(result.exitCode, 0);
    // 0.5 s of input and 0.5 s of tail at 48000 Hz give 48000 frames. A mono file counts one
    // sample per frame.
    EXPECT_EQ(result.out, path("out.wav") + ": 48000 frames, 1.000 s, 0 samples above 0 dBFS\n");
    EXPECT_EQ(result.err, "");  // no progress line when stderr is no terminal
}

}  // namespace
}  // namespace fenmoor::rendertest
