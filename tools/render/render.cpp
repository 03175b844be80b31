/*
 * Turns parsed options into a render plan and pushes one stream of frames through a processor.
 * planRender settles the form first and then the controls, whose units depend on it; renderPass
 * receives both inside a PassSetup. It builds a freshly seeded processor, then pulls blocks from
 * the source, spreads them over per-channel buffers, processes them and hands the interleaved
 * result to the sink. Once the source runs dry, the same loop feeds silence and lets Tail decide
 * how many more frames to run and keep.
 */
#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "controls_cli.h"
#include "engine_processor.h"
#include "plugin_processor.h"
#include "seed_draw.h"
#include "tail.h"

namespace fenmoor::render {
namespace {

const char* formName(PluginForm form) { return form == PluginForm::Vst ? "vst" : "au"; }

// A processor made and reset with the noise seeds of a fresh process.
std::unique_ptr<Processor> freshProcessor(const PassSetup& setup, const RenderSetup& render,
                                          std::string& error)
{
    // The generator is shared by the whole process, so the lock is too: a reseed or draw from
    // another thread before prepare has returned would shift the seeds this processor gets. Keep
    // both construction and prepare inside it.
    static std::mutex seedLock;
    const std::lock_guard<std::mutex> lock(seedLock);
    seedDraws(1);  // the sequence of a process that never seeded rand
    std::unique_ptr<Processor> processor =
        setup.plugin.empty() ? makeEngineProcessor(setup.plan.form)
                             : makePluginProcessor(setup.plugin, setup.plan.form, error);
    if (processor && !processor->prepare(render, error)) processor.reset();
    return processor;
}

// The engine's per-channel buffers for one pass and the copies in and out of them.
class ChannelBuffers {
public:
    // The pointer tables are taken once from the vectors' storage, so in_ and out_ must not be
    // resized afterwards, and a copied object would still point into the one it was copied from.
    ChannelBuffers(int engineChannels, int fileChannels, uint32_t blockFrames)
        : fileChannels_(fileChannels),
          in_(engineChannels, std::vector<float>(blockFrames)),
          out_(engineChannels, std::vector<float>(blockFrames)),
          interleavedOut_(size_t{blockFrames} * fileChannels)
    {
        for (int c = 0; c < engineChannels; ++c) {
            inPointers_.push_back(in_[c].data());
            outPointers_.push_back(out_[c].data());
        }
    }

    // A mono file through the stereo engine feeds both inputs and keeps the left output.
    void takeInput(const float* interleaved, uint32_t frames)
    {
        for (size_t c = 0; c < in_.size(); ++c) {
            const int source = static_cast<int>(c) < fileChannels_ ? static_cast<int>(c) : 0;
            for (uint32_t f = 0; f < frames; ++f)
                in_[c][f] = interleaved[size_t{f} * fileChannels_ + source];
        }
    }

    void takeSilence()
    {
        for (auto& channel : in_) std::fill(channel.begin(), channel.end(), 0.0f);
    }

    // Needs at least fileChannels_ engine channels. In a stereo file, frame 3 of channel 1 lands
    // at index 3 * 2 + 1 = 7. The next call overwrites the returned storage.
    const float* giveOutput(uint32_t frames)
    {
        for (int c = 0; c < fileChannels_; ++c)
            for (uint32_t f = 0; f < frames; ++f)
                interleavedOut_[size_t{f} * fileChannels_ + c] = out_[c][f];
        return interleavedOut_.data();
    }

    const float* const* in() const { return inPointers_.data(); }
    float* const* out() const { return outPointers_.data(); }

private:
    int fileChannels_;
    std::vector<std::vector<float>> in_, out_;
    std::vector<float> interleavedOut_;
    std::vector<const float*> inPointers_;
    std::vector<float*> outPointers_;
};

}  // namespace

bool planRender(const Options& options, RenderPlan& plan, std::string& error)
{
    // The form: what --plugin holds, else --as, else what the values given belong to.
    plan.form = options.form.value_or(options.valuesForm.value_or(PluginForm::Vst));
    if (!options.plugin.empty()) {
        PluginForm pluginForm;
        if (!probePluginForm(options.plugin, pluginForm, error)) return false;
        // plan.form still equals the --as choice here, so the message can print it; the plug-in's
        // form replaces it just after. A form merely inferred from the values gives way without an
        // error at this point.
        if (options.form && *options.form != pluginForm)
            throw UsageError(std::string("--as ") + formName(plan.form) +
                             " does not match the plug-in, which is " +
                             (pluginForm == PluginForm::Vst ? "a VST effect" : "an Audio Unit"));
        plan.form = pluginForm;
    }
    resolveControls(options, plan.form, plan.controls);
    return true;
}

std::string sampleRateWarning(int sampleRate)
{
    if (sampleRate >= lowestSampleRate && sampleRate <= highestSampleRate) return "";
    return "warning: " + std::to_string(sampleRate) +
           " Hz is outside the rates the engine is made for (" + std::to_string(lowestSampleRate) +
           " to " + std::to_string(highestSampleRate) + " Hz); rendered all the same";
}

std::string cappedTailWarning(const PassCount& count)
{
    // Levels are negative dB: -72 returns no text, while -45.2 lies above the -60 limit and is
    // reported as 45.2 dB below the peak.
    if (!count.cappedAtDb || *count.cappedAtDb < cappedTailWarningDb) return "";
    char text[200];
    std::snprintf(text, sizeof text,
                  "warning: the automatic tail stopped at its %.0f s bound %.1f dB below the "
                  "output's peak; --tail SECONDS renders a longer one",
                  longestAutoTailSeconds, -*count.cappedAtDb);
    return text;
}

bool renderPass(const PassSetup& setup, FrameSource& source, const FrameSink& sink,
                PassCount& count, std::string& error,
                const std::function<void(const PassCount&)>& onProgress)
{
    const bool vst = setup.plan.form == PluginForm::Vst;
    const int fileChannels = source.channels();
    const int sampleRate = source.sampleRate();
    // The stereo engine runs two channels even for a mono file. The caller must refuse a Vst pass
    // over more than two file channels, as renderFile does, because giveOutput would read past
    // out_.
    const int engineChannels = vst ? 2 : fileChannels;

    RenderSetup render;
    render.sampleRate = sampleRate;
    render.channels = engineChannels;
    render.maxBlockFrames = setup.blockFrames;
    for (int i = 0; i < controlCount; ++i) render.controls[i] = setup.plan.controls[i];
    std::unique_ptr<Processor> processor = freshProcessor(setup, render, error);
    if (!processor) {
        if (error.empty()) error = "cannot prepare the processor";
        return false;
    }

    const uint32_t blockFrames = setup.blockFrames;
    std::vector<float> interleavedIn(size_t{blockFrames} * fileChannels);
    ChannelBuffers buffers(engineChannels, fileChannels, blockFrames);
    Tail tail(setup.tailSeconds, sampleRate, tailGuardFrames(vst, setup.plan.controls, sampleRate),
              setup.quietLevel);
    count = PassCount{};
    bool inputDone = false;
    // A setup level of 0 stands for unset and falls back to the shared default.
    const float quiet = setup.quietLevel > 0.0f ? setup.quietLevel : quietLevel;
    bool inputLoud = false;
    float outputPeak = 0.0f;

    for (;;) {
        uint32_t frames = 0;
        if (!inputDone) {
            const int64_t got = source.read(interleavedIn.data(), blockFrames, error);
            if (got < 0) return false;
            if (got == 0) {
                inputDone = true;
                if (!inputLoud) tail.inputWasQuiet();
                continue;
            }
            frames = static_cast<uint32_t>(got);
            // One sample at or above the level settles the matter for the whole input, so later
            // blocks skip the scan. The negated test makes a NaN count as loud.
            for (size_t i = 0; i < size_t{frames} * fileChannels && !inputLoud; ++i)
                inputLoud = !(std::fabs(interleavedIn[i]) < quiet);
            buffers.takeInput(interleavedIn.data(), frames);
        } else {
            frames = tail.nextBlock(blockFrames);
            if (frames == 0) break;
            buffers.takeSilence();
        }

        if (!processor->process(buffers.in(), buffers.out(), frames, error)) return false;
        const float* output = buffers.giveOutput(frames);
        // Input frames are kept in full, so the output lines up with the input block for block;
        // after the input, accept decides how much of each block stays.
        const uint32_t kept = inputDone ? tail.accept(output, frames, fileChannels) : frames;
        float blockPeak = 0.0f;
        for (size_t i = 0; i < size_t{kept} * fileChannels; ++i)
            blockPeak = std::max(blockPeak, std::fabs(output[i]));
        outputPeak = std::max(outputPeak, blockPeak);
        // outputPeak already includes this block. A last block peaking at 0.001 against an output
        // peak of 0.5 gives 20 * log10(0.002), about -54 dB. The 1e-30 floor keeps a silent block
        // from taking the logarithm of zero.
        if (tail.capped() && outputPeak > 0.0f)
            count.cappedAtDb = 20.0 * std::log10(std::max(blockPeak, 1e-30f) / outputPeak);
        if (!sink(output, kept, error)) return false;
        count.frames += kept;
        if (inputDone) count.tailFrames += kept;
        if (onProgress) onProgress(count);
        if (inputDone && tail.done()) break;
    }
    return true;
}

}  // namespace fenmoor::render
