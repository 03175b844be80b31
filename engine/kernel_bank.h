// The engines of any number of Audio Unit kernels that run together: channels 0 and 1 as one
// KernelPair, 2 and 3 as the next, and an odd last channel as a MonoEngine of its own. Every
// channel gives exactly the bits of a separate MonoEngine reset in channel order.
//
// Threads: construction allocates (while not processing); resetChannel and process run on the
// caller's processing thread and must not overlap. process allocates, locks and calls nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "block_settings.h"
#include "engine.h"

namespace fenmoor {

class KernelBank {
public:
    // Engines for `channels` channels (at least 1). The state is zeroed; every channel must be
    // reset before the first process call.
    explicit KernelBank(uint32_t channels);
    KernelBank(const KernelBank&) = delete;
    KernelBank& operator=(const KernelBank&) = delete;

    uint32_t channels() const { return channels_; }

    // Channel `channel` (below channels()) back to its start, drawing its seed from `draw`. The
    // channels are reset together, in channel order, as one MonoEngine after another would be.
    void resetChannel(uint32_t channel, RandomDraw draw);

    // Runs `frames` frames on every channel: in[c] and out[c] point to channel c's samples,
    // `stride` samples apart; an output may be the same memory as an input.
    void process(const BlockSettings& settings, const float* const* in, float* const* out,
                 uint32_t frames, uint32_t stride = 1);

private:
    uint32_t channels_;
    std::vector<std::unique_ptr<KernelPair>> pairs_;
    std::unique_ptr<MonoEngine> last_;  // the odd last channel
};

}  // namespace fenmoor
