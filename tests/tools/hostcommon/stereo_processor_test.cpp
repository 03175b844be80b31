// The part of a plug-in processor every format shares: stereo only, nothing before a prepare()
// that succeeded, no block longer than prepared, and the controls' state bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "stereo_processor.h"

namespace fenmoor::host {
namespace {

class FakeProcessor final : public StereoPluginProcessor {
public:
    FakeProcessor() : StereoPluginProcessor("test") {}
    bool refuse = false;  // configure() fails
    int blocks = 0;

private:
    bool configure(const render::RenderSetup&, std::string& error) override
    {
        if (refuse) error = "refused";
        return !refuse;
    }
    bool runBlock(const float* const*, float* const*, uint32_t, std::string&) override
    {
        ++blocks;
        return true;
    }
};

TEST(StereoPluginProcessor, RunsOnlyPreparedStereoBlocks)
{
    float l[64] = {}, r[64] = {};
    const float* in[] = {l, r};
    float* out[] = {l, r};
    FakeProcessor p;
    std::string error;
    EXPECT_FALSE(p.process(in, out, 16, error));
    EXPECT_EQ(error, "the plug-in was not prepared");

    render::RenderSetup setup;
    setup.channels = 1;
    EXPECT_FALSE(p.prepare(setup, error));
    EXPECT_EQ(error, "a test plug-in renders 2 channels, not 1");

    setup.channels = 2;
    setup.maxBlockFrames = 32;
    ASSERT_TRUE(p.prepare(setup, error)) << error;
    EXPECT_TRUE(p.process(in, out, 32, error));
    EXPECT_FALSE(p.process(in, out, 33, error));
    EXPECT_EQ(error, "a block of 33 frames is larger than the 32 prepared");

    // A failed set-up leaves nothing runnable, even after an earlier success.
    p.refuse = true;
    EXPECT_FALSE(p.prepare(setup, error));
    EXPECT_EQ(error, "refused");
    EXPECT_FALSE(p.process(in, out, 16, error));
    EXPECT_EQ(error, "the plug-in was not prepared");
    EXPECT_EQ(p.blocks, 1);
}

TEST(StereoPluginProcessor, ControlStateIsLittleEndianFloatsInOrder)
{
    const float values[controlCount] = {0.0f, 1.0f, 0.5f, -0.0f, 0.1f, 0.75f};
    const std::vector<unsigned char> bytes = controlState(values);
    ASSERT_EQ(bytes.size(), 4u * controlCount);
    EXPECT_EQ((std::vector<unsigned char>(bytes.begin() + 4, bytes.begin() + 8)),
              (std::vector<unsigned char>{0x00, 0x00, 0x80, 0x3f}));  // 1.0f
    EXPECT_EQ(bytes[15], 0x80);                                       // -0.0f keeps its sign
    for (int i = 0; i < controlCount; ++i) {
        uint32_t bits = 0;
        for (int b = 0; b < 4; ++b) bits |= uint32_t{bytes[4 * i + b]} << (8 * b);
        float back;
        std::memcpy(&back, &bits, sizeof back);
        EXPECT_EQ(std::memcmp(&back, &values[i], sizeof back), 0) << i;
    }
}

}  // namespace
}  // namespace fenmoor::host
