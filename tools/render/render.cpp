/*
 * Drives one render from the command-line options to a committed output file. Settings and paths
 * are checked before the processor is prepared, and the output is opened only once the processor
 * is ready. One loop then reads interleaved frames, splits them by channel, processes them, joins
 * them again and writes them. When the input ends, the same loop feeds silence until the Tail
 * object stops it. Processing and file failures return an exit code with one line on stderr, while
 * option errors are thrown as UsageError.
 */
#include "render.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "controls_cli.h"
#include "engine_processor.h"
#include "output_file.h"
#include "plugin_processor.h"
#include "progress.h"
#include "sound_format.h"
#include "tail.h"

namespace fenmoor::render {
namespace {

int failWith(const std::string& message)
{
    std::fprintf(stderr, "fenmoor-render: %s\n", message.c_str());
    return exitFailure;
}

struct SoundCloser {
    void operator()(SNDFILE* sound) const { sf_close(sound); }
};
using SoundHandle = std::unique_ptr<SNDFILE, SoundCloser>;

// Samples beyond full scale, which an integer encoding clips.
uint64_t countBeyondFullScale(const float* samples, size_t count)
{
    uint64_t beyond = 0;
    // The comparison is negated so that a NaN sample, which fails every ordered comparison, counts
    // as beyond full scale too.
    for (size_t i = 0; i < count; ++i)
        if (!(std::fabs(samples[i]) <= 1.0f)) ++beyond;
    return beyond;
}

}  // namespace

int runRender(const Options& options)
{
    std::string error;
    OutputFormat format;
    // A trial with one channel at 48000 Hz, before any file is touched, so that an unknown
    // extension or encoding name surfaces as a usage error. The choice is repeated below with the
    // input's real channel count and rate, where a refusal is a failure of this file instead.
    if (!chooseOutputFormat(options.output, options.format, 1, 48000, format, error))
        throw UsageError(error);

    // The form: what --plugin holds, else --as, else what the values given belong to.
    PluginForm form = options.form.value_or(options.valuesForm.value_or(PluginForm::Vst));
    if (!options.plugin.empty()) {
        PluginForm pluginForm;
        if (!probePluginForm(options.plugin, pluginForm, error)) return failWith(error);
        // When --as was given, form still holds that value here, so the message can name what was
        // asked for. The assignment from the probed form has to stay after this check.
        if (options.form && *options.form != pluginForm)
            throw UsageError(std::string("--as ") + (form == PluginForm::Vst ? "vst" : "au") +
                             " does not match the plug-in, which is " +
                             (pluginForm == PluginForm::Vst ? "a VST effect" : "an Audio Unit"));
        form = pluginForm;
    }
    const bool vst = form == PluginForm::Vst;
    float controls[controlCount];
    resolveControls(options, form, controls);

    struct stat inputStat;
    if (stat(options.input.c_str(), &inputStat) != 0)
        return failWith("cannot open input '" + options.input + "': " + std::strerror(errno));
    if (S_ISDIR(inputStat.st_mode)) return failWith("input '" + options.input + "' is a folder");
    SF_INFO inputInfo{};
    SoundHandle input(sf_open(options.input.c_str(), SFM_READ, &inputInfo));
    if (!input)
        return failWith("cannot read '" + options.input + "': " + sf_strerror(nullptr));
    const int inputChannels = inputInfo.channels;
    const int sampleRate = inputInfo.samplerate;
    if (vst && inputChannels > 2)
        return failWith("'" + options.input + "' has " + std::to_string(inputChannels) +
                        " channels; the VST form takes mono or stereo (use --as au)");

    struct stat outputStat;
    if (stat(options.output.c_str(), &outputStat) == 0) {
        // Comparing device and inode recognises the input under another spelling of its path, or
        // through a link, where comparing the strings would not. It comes before the --force test,
        // so forcing cannot replace the input.
        if (outputStat.st_dev == inputStat.st_dev && outputStat.st_ino == inputStat.st_ino)
            return failWith("output '" + options.output + "' is the input file");
        if (S_ISDIR(outputStat.st_mode))
            return failWith("output '" + options.output + "' is a folder");
        // A device or pipe is never replaced by a file, not even with --force.
        if (!S_ISREG(outputStat.st_mode))
            return failWith("output '" + options.output + "' is not a regular file");
        if (!options.force)
            return failWith("output '" + options.output + "' exists (--force replaces it)");
    }

    // A mono file through the stereo engine feeds both inputs and keeps the left output.
    const int engineChannels = vst ? 2 : inputChannels;
    // The file keeps the input's channel count even when the engine runs wider. Mono through the
    // VST form has engineChannels 2 and outputChannels 1, so the copy loop after process() reads
    // out[0] alone.
    const int outputChannels = inputChannels;
    if (!chooseOutputFormat(options.output, options.format, outputChannels, sampleRate, format,
                            error))
        return failWith(error);

    std::unique_ptr<Processor> processor =
        options.plugin.empty() ? makeEngineProcessor(form)
                               : makePluginProcessor(options.plugin, form, error);
    if (!processor) return failWith(error);
    RenderSetup setup;
    setup.sampleRate = sampleRate;
    setup.channels = engineChannels;
    setup.maxBlockFrames = options.blockFrames;
    for (int i = 0; i < controlCount; ++i) setup.controls[i] = controls[i];
    if (!processor->prepare(setup, error)) return failWith(error);

    OutputFile output;
    if (!output.open(options.output, format.format, outputChannels, sampleRate, format.clipped,
                     error))
        return failWith(error);

    const uint32_t blockFrames = options.blockFrames;
    // The buffers are allocated once at the full block size and reused. Shorter blocks fill only
    // their first frames, which keeps the pointers collected below valid for the whole loop. The
    // file side is interleaved, the processor side has one array per channel.
    std::vector<float> interleavedIn(size_t{blockFrames} * inputChannels);
    std::vector<float> interleavedOut(size_t{blockFrames} * outputChannels);
    std::vector<std::vector<float>> in(engineChannels, std::vector<float>(blockFrames));
    std::vector<std::vector<float>> out(engineChannels, std::vector<float>(blockFrames));
    std::vector<const float*> inPointers;
    std::vector<float*> outPointers;
    for (int c = 0; c < engineChannels; ++c) {
        inPointers.push_back(in[c].data());
        outPointers.push_back(out[c].data());
    }

    Tail tail(options.tailSeconds, sampleRate, tailGuardFrames(vst, controls, sampleRate));
    // A frame count that is not positive, or equals SF_COUNT_MAX, is treated as unknown and
    // becomes 0. That affects only the progress display, because the loop below ends the input on
    // a read of zero frames.
    const uint64_t inputFrames = inputInfo.frames > 0 && inputInfo.frames < SF_COUNT_MAX
                                     ? static_cast<uint64_t>(inputInfo.frames)
                                     : 0;
    Progress progress(!options.quiet, sampleRate, inputFrames);
    uint64_t written = 0, tailFrames = 0, clipped = 0;
    bool inputDone = false;

    for (;;) {
        uint32_t frames = 0;
        if (!inputDone) {
            const sf_count_t got = sf_readf_float(input.get(), interleavedIn.data(), blockFrames);
            // The error state is checked as well as the count, so a short read caused by a damaged
            // file is reported and not taken for the end of the input.
            if (got < 0 || sf_error(input.get()) != SF_ERR_NO_ERROR)
                return failWith("cannot read '" + options.input + "': " +
                                sf_strerror(input.get()));
            // Nothing was read, so the loop restarts in its tail branch without handing the
            // processor an empty block.
            if (got == 0) {
                inputDone = true;
                continue;
            }
            frames = static_cast<uint32_t>(got);
            for (int c = 0; c < engineChannels; ++c) {
                // For mono input and two engine channels, c = 1 is not below inputChannels = 1, so
                // source becomes 0 and both engine inputs get the same samples.
                const int source = c < inputChannels ? c : 0;
                for (uint32_t f = 0; f < frames; ++f)
                    in[c][f] = interleavedIn[size_t{f} * inputChannels + source];
            }
        } else {
            frames = tail.nextBlock(blockFrames);
            // Covers a tail of zero length, for which nextBlock() returns 0 at once. A longer tail
            // normally ends through the done() test at the bottom.
            if (frames == 0) break;
            for (auto& channel : in) std::fill(channel.begin(), channel.end(), 0.0f);
        }

        if (!processor->process(inPointers.data(), outPointers.data(), frames, error))
            return failWith(error);
        for (int c = 0; c < outputChannels; ++c)
            for (uint32_t f = 0; f < frames; ++f)
                interleavedOut[size_t{f} * outputChannels + c] = out[c][f];

        // Input frames are all kept; only tail blocks can be cut short. Counting, writing and the
        // totals below use kept, so frames rendered past the stopping point reach neither the file
        // nor the summary.
        const uint32_t kept =
            inputDone ? tail.accept(interleavedOut.data(), frames, outputChannels) : frames;
        if (format.clipped)
            clipped += countBeyondFullScale(interleavedOut.data(), size_t{kept} * outputChannels);
        if (!output.write(interleavedOut.data(), kept, error)) return failWith(error);
        written += kept;
        if (inputDone) tailFrames += kept;
        progress.update(written, tailFrames);
        if (inputDone && tail.done()) break;
    }

    progress.finish();
    // Reached only after every block was written, since each earlier failure returns without
    // committing.
    if (!output.commit(options.force, error)) return failWith(error);
    if (!options.quiet)
        std::printf("%s: %llu frames, %.3f s, %llu samples clipped\n", options.output.c_str(),
                    static_cast<unsigned long long>(written),
                    static_cast<double>(written) / sampleRate,
                    static_cast<unsigned long long>(clipped));
    return exitSuccess;
}

}  // namespace fenmoor::render
