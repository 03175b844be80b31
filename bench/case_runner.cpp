#include "case_runner.h"

#include <algorithm>
#include <cstdlib>

#include "controls.h"
#include "test_signal.h"

namespace fenmoor::bench {
namespace {

// Frames of the noise ring: 16 blocks, small enough to stay in cache beside the engine.
constexpr uint32_t noiseRingFrames = 16 * blockFrames;
constexpr uint32_t noiseSeeds[2] = {0x2545F491u, 0x9E3779B9u};
constexpr unsigned resetSeed = 1;
// Length of the noise a silent-tail case feeds the reverb before its silence.
constexpr float tailPrerollSeconds = 1.0f;

}  // namespace

CaseRunner::CaseRunner(const BenchCase& c) : case_(c)
{
    // The stored values, as a host leaves them: the format's defaults, Distnce as the case sets.
    for (int i = 0; i < controlCount; ++i)
        controls_[i] =
            c.engine == EngineKind::Stereo ? controlSpecs[i].vstDefault : controlSpecs[i].auDefault;
    controls_[kDistance] = c.distance;
    std::srand(resetSeed);
    if (c.engine == EngineKind::Stereo) {
        channels_ = 2;
        stereo_ = std::make_unique<StereoEngine>();
        stereo_->reset(std::rand);
        stereo_->setFusedPath(c.path);
    } else {
        channels_ = c.engine == EngineKind::Mono ? 1 : 2;
        kernels_ = std::make_unique<KernelBank>(static_cast<uint32_t>(channels_));
        for (int ch = 0; ch < channels_; ++ch)
            kernels_->resetChannel(static_cast<uint32_t>(ch), std::rand);
    }
    for (int ch = 0; ch < channels_; ++ch) {
        noise_[ch] = whiteNoise(noiseRingFrames, noiseSeeds[ch]);
        output_[ch].assign(blockFrames, 0.0f);
    }
    silence_.assign(blockFrames, 0.0f);

    if (c.input == InputKind::SilentTail) {
        render(static_cast<uint64_t>(c.sampleRate * tailPrerollSeconds));
        silent_ = true;
    }
}

FusedPath CaseRunner::fusedPath() const
{
    return stereo_ ? stereo_->fusedPath() : FusedPath::Automatic;
}

void CaseRunner::renderBlock()
{
    for (uint32_t done = 0; done < blockFrames; done += case_.block) renderFrames(case_.block);
}

void CaseRunner::render(uint64_t frames)
{
    while (frames > 0) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(frames, case_.block));
        renderFrames(n);
        frames -= n;
    }
}

void CaseRunner::renderFrames(uint32_t frames)
{
    const float* in[2] = {silence_.data(), silence_.data()};
    if (!silent_) {
        if (noiseCursor_ + frames > noiseRingFrames) noiseCursor_ = 0;
        for (int ch = 0; ch < channels_; ++ch) in[ch] = noise_[ch].data() + noiseCursor_;
        noiseCursor_ += frames;
    }
    float* out[2] = {output_[0].data(), output_[1].data()};
    processBlock(in, out, frames);
    lastOutput_ = output_[0][frames - 1];
}

void CaseRunner::processBlock(const float* const* in, float* const* out, uint32_t frames)
{
    // The settings as each entry point takes them: the stereo effect's cache at the call, an
    // Audio Unit slice derived afresh.
    if (stereo_) {
        stereo_->process(
            settingsCache_.settings(controls_, case_.sampleRate, CycleStepPrecision::Single,
                                    VstEntryPrecision::Single),
            in, out, frames);
    } else {
        sliceSettings_ = auBlockSettings(controls_, case_.sampleRate);
        kernels_->process(sliceSettings_, in, out, frames);
    }
}

}  // namespace fenmoor::bench
