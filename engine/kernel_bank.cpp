/*
 * Spreads the channels over two-channel engines, plus a mono engine when the count is odd. The
 * constructor fixes this layout, and resets and processing both rely on it.
 */
#include "kernel_bank.h"

namespace fenmoor {

KernelBank::KernelBank(uint32_t channels) : channels_(channels)
{
    for (uint32_t c = 0; c + 1 < channels; c += 2) pairs_.push_back(std::make_unique<KernelPair>());
    if (channels % 2 == 1) last_ = std::make_unique<MonoEngine>();
}

void KernelBank::resetChannel(uint32_t channel, RandomDraw draw)
{
    if (channel >= channels_) return;
    // With 5 channels there are 2 pairs: channel 3 is side 1 of pair 1, while channel 4 gives 4 /
    // 2 = 2 and falls to the mono engine.
    if (channel / 2 < pairs_.size())
        pairs_[channel / 2]->resetChannel(static_cast<int>(channel % 2), draw);
    else
        last_->reset(draw);
}

void KernelBank::process(const BlockSettings& settings, const float* const* in, float* const* out,
                         uint32_t frames, uint32_t stride)
{
    for (size_t p = 0; p < pairs_.size(); ++p)
        pairs_[p]->process(settings, in + 2 * p, out + 2 * p, frames, stride);
    if (last_) {
        const size_t c = 2 * pairs_.size();
        last_->process(settings, in + c, out + c, frames, stride);
    }
}

}  // namespace fenmoor
