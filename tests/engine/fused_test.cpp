// The software fused multiply-add against the hardware instruction (or, without one, the C
// library's correctly rounded fmaf of this platform), on random and special triples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "engine_fixture.h"
#include "fused.h"

namespace fenmoor {
namespace {

uint32_t bitsOf(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

float fromBits(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

float reference(float x, float y, float z)
{
    if (hardwareFusedAvailable()) return fusedHardware(x, y, z);
    return std::fma(x, y, z);  // glibc's is correctly rounded; this test is Linux-only then
}

bool same(float a, float b) { return bitsOf(a) == bitsOf(b) || (std::isnan(a) && std::isnan(b)); }

TEST(Fused, SoftwareMatchesReferenceOnRandomTriples)
{
    std::mt19937 rng(12345);
    std::uniform_int_distribution<uint32_t> any;
    std::uniform_int_distribution<int> exponent(-30, 30);
    long mismatches = 0;
    for (int i = 0; i < 3000000; ++i) {
        float x, y, z;
        switch (i % 4) {
        case 0:  // any bit patterns: subnormals, infinities, NaNs, overflow
            x = fromBits(any(rng));
            y = fromBits(any(rng));
            z = fromBits(any(rng));
            break;
        case 1: {  // cancellation: z close to -x*y
            x = std::ldexp(static_cast<float>(any(rng) >> 8), exponent(rng) - 24);
            y = std::ldexp(static_cast<float>(any(rng) >> 8), exponent(rng) - 24);
            z = -(x * y);
            z = fromBits(bitsOf(z) + (any(rng) % 5) - 2);
            break;
        }
        case 2: {  // exact ties at float precision: z with its last bit at half an ulp of x*y
            x = static_cast<float>((any(rng) >> 20) | 1u);
            y = static_cast<float>((any(rng) >> 20) | 1u);
            z = std::ldexp(1.0f, exponent(rng));
            break;
        }
        default: {  // tiny results: subnormal outputs
            x = std::ldexp(static_cast<float>(any(rng) >> 8), -90 - (i % 20));
            y = std::ldexp(static_cast<float>(any(rng) >> 8), -60);
            z = fromBits(any(rng) & 0x807FFFFFu);
            break;
        }
        }
        if (!same(fusedSoftware(x, y, z), reference(x, y, z))) {
            if (++mismatches < 5)
                ADD_FAILURE() << std::hexfloat << x << " * " << y << " + " << z << ": "
                              << fusedSoftware(x, y, z) << " vs " << reference(x, y, z);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Fused, SoftwareMatchesReferenceOnSpecialValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = {0.0f,
                              -0.0f,
                              1.0f,
                              -1.0f,
                              inf,
                              -inf,
                              std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::max(),
                              -std::numeric_limits<float>::max(),
                              std::numeric_limits<float>::min(),
                              std::numeric_limits<float>::denorm_min(),
                              -std::numeric_limits<float>::denorm_min(),
                              0.5f,
                              2.0f,
                              1.0e-20f,
                              3.0e38f,
                              fromBits(0x3F800001u),
                              fromBits(0x007FFFFFu)};
    for (float x : specials)
        for (float y : specials)
            for (float z : specials)
                EXPECT_TRUE(same(fusedSoftware(x, y, z), reference(x, y, z)))
                    << std::hexfloat << x << " * " << y << " + " << z;
}

// The engine asks the processor itself (no compiler runtime in the plug-ins); the test program
// may use the runtime's own answer, which checks the same CPU and operating-system bits.
TEST(Fused, HardwareDetectionAgreesWithTheCompilerRuntime)
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    EXPECT_EQ(hardwareFusedAvailable(), __builtin_cpu_supports("fma") != 0);
#else
    EXPECT_TRUE(hardwareFusedAvailable());  // part of the base instruction set
#endif
}

// The whole stereo engine on the hardware path and on the software path: the same bits.
TEST(Fused, EnginePathsAgree)
{
    if (!hardwareFusedAvailable()) GTEST_SKIP() << "no hardware fused multiply-add here";
    const float c[6] = {0.0f, 0.3f, 0.6f, 0.3f, 0.7f, 0.6f};
    const BlockSettings s = testing::vstSettings(c, 44100.0f);
    auto hw = testing::freshEngine<StereoEngine>();
    auto sw = testing::freshEngine<StereoEngine>();
    hw->setFusedPath(FusedPath::Hardware);
    sw->setFusedPath(FusedPath::Software);
    ASSERT_EQ(hw->fusedPath(), FusedPath::Hardware);
    std::vector<float> l = testing::noise(40000, 21), r = testing::noise(40000, 23);
    std::vector<float> l2 = l, r2 = r;
    testing::runStereo(*hw, s, l, r, {512});
    testing::runStereo(*sw, s, l2, r2, {512});
    EXPECT_EQ(0, std::memcmp(l.data(), l2.data(), l.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(r.data(), r2.data(), r.size() * sizeof(float)));
}

}  // namespace
}  // namespace fenmoor
