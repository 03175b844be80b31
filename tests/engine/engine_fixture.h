// Small helpers shared by the engine tests.
#pragma once

#include <memory>
#include <vector>

#include "block_settings.h"
#include "engine.h"
#include "golden.h"

namespace fenmoor::testing {

inline constexpr float vstDefaults[6] = {0.65f, 0.75f, 0.75f, 0.54f, 0.5f, 0.0f};
inline constexpr float auDefaults[6] = {6.0f, 3.0f, 3.0f, 3.0f, 0.5f, 0.0f};

// Single precision for both the cycle step and the entry.
inline BlockSettings vstSettings(const float (&c)[6], float rate = 48000.0f)
{
    return vstBlockSettings(c, rate, CycleStepPrecision::Single, VstEntryPrecision::Single);
}

template <class E>
std::unique_ptr<E> freshEngine()
{
    auto e = std::make_unique<E>();
    // The draw sequence is rewound before each reset, so separately made engines start from the
    // same seeds and their outputs can be compared bit for bit.
    golden::resetReferenceDraw();
    e->reset(golden::referenceDraw);
    return e;
}

// Runs a stereo engine over whole buffers in blocks of the given sizes (cycled).
inline void runStereo(StereoEngine& e, const BlockSettings& s, std::vector<float>& l,
                      std::vector<float>& r, const std::vector<uint32_t>& sizes)
{
    size_t start = 0, k = 0;
    while (start < l.size()) {
        // The last block is cut to what remains. The list needs a nonzero size, or start would
        // never advance.
        const uint32_t n =
            static_cast<uint32_t>(std::min<size_t>(sizes[k++ % sizes.size()], l.size() - start));
        const float* in[2] = {l.data() + start, r.data() + start};
        float* out[2] = {l.data() + start, r.data() + start};
        e.process(s, in, out, n);
        start += n;
    }
}

inline std::vector<float> noise(size_t frames, uint32_t seed, float gain = 0.25f)
{
    std::vector<float> v(frames);
    // Xorshift never leaves zero, so the low bit is forced on; an even seed therefore gives the
    // same noise as the next odd one.
    uint32_t s = seed | 1u;
    for (float& x : v) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // The top 24 bits fit a float exactly and map to -gain up to just below +gain.
        x = (static_cast<float>(s >> 8) * (1.0f / 16777216.0f) - 0.5f) * 2.0f * gain;
    }
    return v;
}

}  // namespace fenmoor::testing
