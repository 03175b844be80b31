#include "impulse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "controls.h"
#include "output_file.h"
#include "plot.h"
#include "render_file.h"
#include "report.h"
#include "sound_format.h"
#include "tail.h"

namespace fenmoor::render {
namespace {

// Silence up to the first cycle frame, which holds the impulse: the network reads its input
// on cycle frames only, so above 48000 Hz an impulse on any other frame would never enter it.
class ImpulseSource final : public FrameSource {
public:
    ImpulseSource(int channels, int sampleRate, uint64_t impulseFrame)
        : channels_(channels), sampleRate_(sampleRate), frames_(impulseFrame + 1)
    {
    }

    int channels() const override { return channels_; }
    int sampleRate() const override { return sampleRate_; }
    uint64_t frames() const override { return frames_; }
    int64_t read(float* interleaved, uint32_t maxFrames, std::string&) override
    {
        const uint64_t count = std::min<uint64_t>(maxFrames, frames_ - sent_);
        for (uint64_t f = 0; f < count; ++f, ++sent_)
            for (int c = 0; c < channels_; ++c)
                interleaved[f * channels_ + c] = sent_ + 1 == frames_ ? 1.0f : 0.0f;
        return static_cast<int64_t>(count);
    }

private:
    int channels_;
    int sampleRate_;
    uint64_t frames_;
    uint64_t sent_ = 0;
};

int fail(const std::string& message)
{
    std::fprintf(stderr, "fenmoor-render: %s\n", message.c_str());
    return exitFailure;
}

// The response for `plan` at the options' rate, into memory.
bool impulseResponse(const Options& options, const RenderPlan& plan, analyze::Response& response,
                     std::string& error)
{
    PassSetup setup;
    setup.plan = plan;
    setup.plugin = options.plugin;
    setup.blockFrames = options.blockFrames;
    setup.tailSeconds = options.tailSeconds;
    setup.quietLevel = impulseFloor;
    const int rate = static_cast<int>(std::lround(options.sampleRate.value_or(defaultImpulseRate)));
    const bool vst = plan.form == PluginForm::Vst;
    ImpulseSource source(vst ? 2 : 1, rate, framesPerCycle(vst, plan.controls, rate) - 1);
    response.sampleRate = rate;
    response.channels = source.channels();
    response.samples.clear();
    const FrameSink keep = [&](const float* samples, uint32_t frames, std::string&) {
        response.samples.insert(response.samples.end(), samples,
                                samples + size_t{frames} * source.channels());
        return true;
    };
    PassCount count;
    return renderPass(setup, source, keep, count, error);
}

// The response for the report: rendered on past the -120 dBFS cut by half its length again,
// so that its last part lies in the engine's own noise floor, which the decay measures find.
bool reportResponse(const Options& options, const RenderPlan& plan, analyze::Response& response,
                    std::string& error)
{
    if (!impulseResponse(options, plan, response, error)) return false;
    if (options.tailSeconds) return true;
    Options longer = options;
    longer.tailSeconds = 1.5 * response.frames() / response.sampleRate;
    return impulseResponse(longer, plan, response, error);
}

// The same controls with the mix at one end: only the wet part, or only the dry part.
RenderPlan withMix(RenderPlan plan, float mix)
{
    plan.controls[kDryWet] = mix;
    return plan;
}

// The controls as the form holds them, for the plots' titles.
std::string settingsText(const RenderPlan& plan)
{
    std::string text = plan.form == PluginForm::Vst ? "VST values" : "Audio Unit values";
    for (int i = 0; i < controlCount; ++i) {
        char value[48];
        std::snprintf(value, sizeof value, "%s %s %g", i ? "," : "", controlSpecs[i].name,
                      double(plan.controls[i]));
        text += value;
    }
    return text;
}

double energy(const analyze::Response& response)
{
    double sum = 0.0;
    for (float s : response.samples) sum += double(s) * s;
    return sum;
}

}  // namespace

int runImpulse(const Options& options)
{
    std::string error;
    OutputFormat format;
    if (!chooseOutputFormat(options.output, options.format, 1, 48000, format, error))
        throw UsageError(error);
    RenderPlan plan;
    if (!planRender(options, plan, error)) return fail(error);
    if (!checkOutputPath(options.output, options.force, nullptr, error)) return fail(error);
    analyze::Response response;
    if (!impulseResponse(options, plan, response, error)) return fail(error);
    const int rate = static_cast<int>(response.sampleRate);
    if (const std::string w = sampleRateWarning(rate); !w.empty())
        std::fprintf(stderr, "fenmoor-render: %s\n", w.c_str());
    if (!chooseOutputFormat(options.output, options.format, response.channels, rate, format, error))
        return fail(error);
    OutputFile file;
    if (!file.open(options.output, format.format, response.channels, rate, format.clipped, error) ||
        !file.write(response.samples.data(), static_cast<sf_count_t>(response.frames()), error) ||
        !file.commit(options.force, error))
        return fail(error);
    if (!options.quiet)
        std::printf("%s: impulse response, %zu frames, %.3f s\n", options.output.c_str(),
                    response.frames(), response.frames() / response.sampleRate);
    return exitSuccess;
}

int runReport(const Options& options)
{
    std::string error;
    RenderPlan plan;
    if (!planRender(options, plan, error)) return fail(error);
    const int rate = static_cast<int>(std::lround(options.sampleRate.value_or(defaultImpulseRate)));
    if (const std::string w = sampleRateWarning(rate); !w.empty())
        std::fprintf(stderr, "fenmoor-render: %s\n", w.c_str());
    analyze::Response response, wet, dry;
    if (!reportResponse(options, plan, response, error) ||
        !reportResponse(options, withMix(plan, 1.0f), wet, error) ||
        !reportResponse(options, withMix(plan, 0.0f), dry, error))
        return fail(error);

    analyze::Report report = analyze::measure(response, wet, true);
    report.settings = settingsText(plan);
    // The engine mixes wet x w + dry x (1 - w), so the two parts' energies scale by w squared
    // and (1 - w) squared; at either end the ratio is unbounded and left out.
    const double w = std::fmin(1.0, std::fmax(0.0, double(plan.controls[kDryWet])));
    const double wetEnergy = energy(wet) * w * w, dryEnergy = energy(dry) * (1 - w) * (1 - w);
    if (wetEnergy > 0.0 && dryEnergy > 0.0)
        report.wetToDryDb = 10.0 * std::log10(wetEnergy / dryEnergy);

    if (!options.plotPrefix.empty() && !analyze::writePlots(report, wet, options.plotPrefix, error))
        return fail(error);
    const std::string text =
        options.json ? analyze::reportJson(report) : analyze::reportText(report);
    std::fputs(text.c_str(), stdout);
    return exitSuccess;
}

}  // namespace fenmoor::render
