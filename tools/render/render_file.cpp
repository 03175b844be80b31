/*
 * Carries one sound file through the effect into another and reports the result. runRender checks
 * the options, plans the render and calls renderFile, which checks the paths, opens the input and
 * picks the encoding before any audio is processed. With a loudness target, a first pass over a
 * second handle on the input measures the output and yields a gain; the writing pass then applies
 * it, counts peaks and commits the file at the end. Failures travel as text in FileOutcome::error,
 * and ok is set as the last word on success.
 */
#include "render_file.h"

#include <ebur128.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#ifdef _WIN32
#include <filesystem>
#include <system_error>
#endif
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "output_file.h"
#include "progress.h"
#include "sound_format.h"
#include "tail.h"

namespace fenmoor::render {
namespace {

// unique_ptr skips its deleter for a null handle, so sf_close is not called after a failed open.
struct SoundCloser {
    void operator()(SNDFILE* sound) const { sf_close(sound); }
};
using SoundHandle = std::unique_ptr<SNDFILE, SoundCloser>;

class FileSource final : public FrameSource {
public:
    // libsndfile reads the format field of SF_INFO even when opening for reading, so info_ is
    // cleared first. A failed open leaves no handle to ask, hence sf_strerror(nullptr) for the
    // reason.
    bool open(const std::string& path, std::string& error)
    {
        path_ = path;
        info_ = SF_INFO{};
        sound_.reset(sf_open(path.c_str(), SFM_READ, &info_));
        if (!sound_) error = "cannot read '" + path + "': " + sf_strerror(nullptr);
        return sound_ != nullptr;
    }

    int channels() const override { return info_.channels; }
    int sampleRate() const override { return info_.samplerate; }
    uint64_t frames() const override
    {
        // A length that is missing or reported as SF_COUNT_MAX becomes 0, the value FrameSource
        // uses for unknown.
        return info_.frames > 0 && info_.frames < SF_COUNT_MAX ? static_cast<uint64_t>(info_.frames)
                                                               : 0;
    }

    int64_t read(float* interleaved, uint32_t maxFrames, std::string& error) override
    {
        const sf_count_t got = sf_readf_float(sound_.get(), interleaved, maxFrames);
        // sf_readf_float reports trouble as a short or zero count, which looks like the end of the
        // file. Asking sf_error as well keeps a damaged input from passing as a shorter one;
        // frames read in the failing call are dropped.
        if (got < 0 || sf_error(sound_.get()) != SF_ERR_NO_ERROR) {
            error = "cannot read '" + path_ + "': " + sf_strerror(sound_.get());
            return -1;
        }
        return got;
    }

private:
    std::string path_;
    SF_INFO info_{};
    SoundHandle sound_;
};

// ebur128_destroy wants the address of the pointer so that it can null it; here it nulls the
// by-value parameter, which is enough because unique_ptr is letting go of the meter anyway.
struct MeterCloser {
    void operator()(ebur128_state* meter) const { ebur128_destroy(&meter); }
};

// Leaves quietLevel at 0, so renderPass uses the default level. Both passes over a file share one
// setup, which the measured gain relies on: it fits the second pass because that pass renders the
// same samples.
PassSetup passSetup(const Options& options, const RenderPlan& plan)
{
    PassSetup setup;
    setup.plan = plan;
    setup.plugin = options.plugin;
    setup.blockFrames = options.blockFrames;
    setup.tailSeconds = options.tailSeconds;
    return setup;
}

// The refusals that keep the input safe and an existing output unless --force.
bool checkPaths(const Options& options, const std::string& input, const std::string& output,
                std::string& error)
{
    struct stat inputStat;
    if (stat(input.c_str(), &inputStat) != 0) {
        error = "cannot open input '" + input + "': " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(inputStat.st_mode)) {
        error = "input '" + input + "' is a folder";
        return false;
    }
#ifdef _WIN32
    // Windows' stat gives no file number: the same file is the same volume and file index.
    std::error_code ignored;
    // An output that does not exist yet makes equivalent return false with an error code. That is
    // the ordinary case, so the code is ignored.
    if (std::filesystem::equivalent(input, output, ignored)) {
        error = "output '" + output + "' is the input file";
        return false;
    }
    return checkOutputPath(output, options.force, nullptr, error);
#else
    return checkOutputPath(output, options.force, &inputStat, error);
#endif
}

// The gain that brings the rendered output to the target loudness: a first pass that only
// measures. False and a reason when the output is silent or the meter fails.
bool loudnessGain(const PassSetup& setup, const std::string& input, double target, float& gain,
                  const std::function<void(uint64_t)>& onProgress, std::string& error)
{
    // Opens its own source because a pass reads to the end; the caller's handle stays at the first
    // frame for the writing pass.
    FileSource source;
    if (!source.open(input, error)) return false;
    std::unique_ptr<ebur128_state, MeterCloser> meter(
        ebur128_init(static_cast<unsigned>(source.channels()),
                     static_cast<unsigned long>(source.sampleRate()), EBUR128_MODE_I));
    if (!meter) {
        error = "cannot measure the loudness of '" + input + "'";
        return false;
    }
    const FrameSink measure = [&](const float* samples, uint32_t frames, std::string&) {
        return ebur128_add_frames_float(meter.get(), samples, frames) == EBUR128_SUCCESS;
    };
    PassCount count;
    if (!renderPass(setup, source, measure, count, error, [&](const PassCount& c) {
            if (onProgress) onProgress(c.frames);
        }))
        return false;
    double loudness = 0.0;
    // Integrated loudness is built from gated 400 ms blocks, and with none to count the library
    // returns minus infinity. The isfinite test stops that from becoming an infinite gain.
    if (ebur128_loudness_global(meter.get(), &loudness) != EBUR128_SUCCESS ||
        !std::isfinite(loudness)) {
        error = "'" + input +
                "' renders to silence or to less than 0.4 s of sound; its loudness "
                "cannot be measured";
        return false;
    }
    // For a target of -16 LUFS and a measured -22, the 6 dB difference gives 10^(6/20), a factor
    // of about 1.995.
    gain = static_cast<float>(std::pow(10.0, (target - loudness) / 20.0));
    return true;
}

}  // namespace

// The result is read from the error text, so error must be empty on entry. The identity test comes
// before the force test, so --force cannot get past it. With a null input that test is skipped.
bool checkOutputPath(const std::string& output, bool force, const struct stat* input,
                     std::string& error)
{
    struct stat outputStat;
    // A failing stat, as for a path that does not exist yet, counts as nothing being in the way.
    if (stat(output.c_str(), &outputStat) != 0) return true;
    if (input && outputStat.st_dev == input->st_dev && outputStat.st_ino == input->st_ino)
        error = "output '" + output + "' is the input file";
    else if (S_ISDIR(outputStat.st_mode))
        error = "output '" + output + "' is a folder";
    // A device or pipe is never replaced by a file, not even with --force.
    else if (!S_ISREG(outputStat.st_mode))
        error = "output '" + output + "' is not a regular file";
    else if (!force)
        error = "output '" + output + "' exists (--force replaces it)";
    return error.empty();
}

// The file is opened just for its header and closed on return. The reason for a failure is dropped
// here; renderFile opens the input again and reports it.
SoundShape soundShape(const std::string& path)
{
    FileSource source;
    std::string ignored;
    if (!source.open(path, ignored)) return {};
    return {source.frames(), source.sampleRate()};
}

std::string FileOutcome::overFullScaleText() const
{
    const auto count = static_cast<unsigned long long>(overFullScale);
    if (clips) return std::to_string(count) + " samples clipped";
    char text[96];
    // The peak is put into dB just when something went over: a peak of 1.5 prints as +3.52 dBFS.
    if (overFullScale > 0)
        std::snprintf(text, sizeof text, "%llu samples above 0 dBFS (peak %+.2f dBFS)", count,
                      20.0 * std::log10(peak));
    else
        std::snprintf(text, sizeof text, "0 samples above 0 dBFS");
    return text;
}

FileOutcome renderFile(const Options& options, const RenderPlan& plan, const std::string& input,
                       const std::string& output, const std::function<void(uint64_t)>& onProgress)
{
    FileOutcome outcome;
    std::string& error = outcome.error;
    if (!checkPaths(options, input, output, error)) return outcome;
    FileSource source;
    if (!source.open(input, error)) return outcome;
    if (plan.form == PluginForm::Vst && source.channels() > 2) {
        error = "'" + input + "' has " + std::to_string(source.channels()) +
                " channels; the VST form takes mono or stereo (use --as au)";
        return outcome;
    }
    OutputFormat format;
    if (!chooseOutputFormat(output, options.format, source.channels(), source.sampleRate(), format,
                            error))
        return outcome;

    outcome.clips = format.clipped;
    if (const std::string w = sampleRateWarning(source.sampleRate()); !w.empty())
        outcome.warnings.push_back(w);
    const PassSetup setup = passSetup(options, plan);
    float gain = 1.0f;
    uint64_t measured = 0;
    if (options.loudnessTarget) {
        if (!loudnessGain(setup, input, *options.loudnessTarget, gain, onProgress, error))
            return outcome;
        measured = source.frames();
    }

    // Opened after the measuring pass, so a loudness failure returns before any output is opened.
    OutputFile file;
    if (!file.open(output, format.format, source.channels(), source.sampleRate(), format.clipped,
                   error))
        return outcome;
    std::vector<float> scaled;
    const FrameSink write = [&](const float* samples, uint32_t frames, std::string& why) {
        const size_t count = size_t{frames} * source.channels();
        // The samples belong to the pass and are const, so the gain goes into a separate buffer.
        // Repointing samples makes the peak count and the write below see the scaled values. A
        // gain of exactly 1 skips the copy.
        if (gain != 1.0f) {
            scaled.assign(samples, samples + count);
            for (float& s : scaled) s *= gain;
            samples = scaled.data();
        }
        for (size_t i = 0; i < count; ++i) {
            const float magnitude = std::fabs(samples[i]);
            outcome.peak = std::max(outcome.peak, magnitude);
            // Exactly 1.0 is still within full scale. Written as a negation so that a NaN is
            // counted too.
            if (!(magnitude <= 1.0f)) ++outcome.overFullScale;
        }
        return file.write(samples, frames, why);
    };
    PassCount count;
    if (!renderPass(setup, source, write, count, error, [&](const PassCount& c) {
            if (onProgress) onProgress(measured + c.frames);
        }))
        return outcome;
    // Reached once the whole pass has succeeded; the failure returns above leave without
    // committing.
    if (!file.commit(options.force, error)) return outcome;
    if (const std::string w = cappedTailWarning(count); !w.empty()) outcome.warnings.push_back(w);
    if (options.loudnessTarget && outcome.peak > 1.0f) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "warning: the gain of %+.1f dB to %.1f LUFS takes the peak to %+.2f dBFS "
                      "(%llu samples above full scale%s)",
                      20.0 * std::log10(gain), *options.loudnessTarget,
                      20.0 * std::log10(outcome.peak),
                      static_cast<unsigned long long>(outcome.overFullScale),
                      format.clipped ? ", clipped" : "");
        outcome.warnings.push_back(text);
    }
    outcome.ok = true;
    outcome.sampleRate = source.sampleRate();
    outcome.frames = count.frames;
    outcome.tailFrames = count.tailFrames;
    return outcome;
}

}  // namespace fenmoor::render

namespace fenmoor::render {

int runRender(const Options& options)
{
    std::string error;
    OutputFormat format;
    // The input is not open yet, so mono at 48000 Hz stands in for its shape. This catches a bad
    // extension or --format as a usage error before any work; renderFile chooses again with the
    // real channels and rate.
    if (!chooseOutputFormat(options.output, options.format, 1, 48000, format, error))
        throw UsageError(error);
    RenderPlan plan;
    if (!planRender(options, plan, error)) {
        std::fprintf(stderr, "fenmoor-render: %s\n", error.c_str());
        return exitFailure;
    }
    // The parsed options must hold at least one input, since front() on an empty list is
    // undefined.
    const std::string& input = options.inputs.front();
    const SoundShape shape = soundShape(input);
    Progress progress(!options.quiet, shape.sampleRate > 0 ? shape.sampleRate : 48000,
                      shape.frames);
    const FileOutcome outcome =
        renderFile(options, plan, input, options.output, [&](uint64_t done) {
            // The comparison keeps the unsigned difference from wrapping. In a one-pass render,
            // 50000 frames done over a 48000-frame input means 2000 frames of tail.
            progress.update(done, done > shape.frames ? done - shape.frames : 0);
        });
    // Clears the progress line before errors or warnings are printed to the same stream.
    progress.finish();
    if (!outcome.ok) {
        std::fprintf(stderr, "fenmoor-render: %s\n", outcome.error.c_str());
        return exitFailure;
    }
    // Warnings are printed even with --quiet, which silences the progress line and the summary.
    for (const std::string& warning : outcome.warnings)
        std::fprintf(stderr, "fenmoor-render: %s\n", warning.c_str());
    if (!options.quiet)
        std::printf("%s: %llu frames, %.3f s, %s\n", options.output.c_str(),
                    static_cast<unsigned long long>(outcome.frames),
                    static_cast<double>(outcome.frames) / outcome.sampleRate,
                    outcome.overFullScaleText().c_str());
    return exitSuccess;
}

}  // namespace fenmoor::render
