#include "seed_draw.h"

#include <cstdint>
#include <cstdlib>

namespace fenmoor::render {

#ifdef _WIN32
namespace {

// glibc's rand: an additive feedback generator, r[i] = r[i-3] + r[i-31] from i = 34 on, its
// first 31 words filled by 16807 x mod 2^31 - 1 from the seed and r[31..33] = r[0..2]; the
// first 310 sums are dropped, and each output is a sum's top 31 bits.
struct GlibcRand {
    int32_t r[34] = {};
    uint32_t ring[31] = {};
    int front = 0;

    void seed(unsigned value)
    {
        r[0] = static_cast<int32_t>(value == 0 ? 1 : value);
        for (int i = 1; i < 31; ++i) {
            const int64_t next = (16807 * static_cast<int64_t>(r[i - 1])) % 2147483647;
            r[i] = static_cast<int32_t>(next < 0 ? next + 2147483647 : next);
        }
        for (int i = 31; i < 34; ++i) r[i] = r[i - 31];
        for (int i = 0; i < 31; ++i) ring[i] = static_cast<uint32_t>(r[i + 3]);
        front = 0;
        for (int i = 0; i < 310; ++i) step();
    }

    // ring holds the last 31 words (r[3..33] after seeding); ring[front] is r[i-31] and
    // ring[(front + 28) % 31] r[i-3].
    uint32_t step()
    {
        const uint32_t next = ring[front] + ring[(front + 28) % 31];
        ring[front] = next;
        front = (front + 1) % 31;
        return next;
    }
};

GlibcRand generator = [] {
    GlibcRand g;
    g.seed(1);
    return g;
}();

}  // namespace

// The C library's rand is seeded too: a plug-in binary draws its seeds from it.
void seedDraws(unsigned seed)
{
    generator.seed(seed);
    std::srand(seed);
}
int drawSeed() { return static_cast<int>(generator.step() >> 1); }
#else
void seedDraws(unsigned seed) { std::srand(seed); }
int drawSeed() { return std::rand(); }
#endif

}  // namespace fenmoor::render
