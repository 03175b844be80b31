// The six parameters: storage, names, labels and display texts, within the host's buffers.
#include <cmath>
#include <limits>
#include <string>

#include "plugin_fixture.h"

namespace fenmoor::vsttest {
namespace {

// Together with the guard this makes 25-byte buffers: indices 0 to 8 belong to the plug-in, 9 to
// 24 must stay untouched.
constexpr size_t paramText = 8;  // characters, plus the terminating zero
constexpr size_t guard = 16;
// Not zero, so that a missing terminator cannot be mistaken for one.
constexpr char guardByte = 0x5a;

// Asks for a parameter text in a buffer of exactly 9 bytes followed by guard bytes; fails the
// test if anything is written past the 9 bytes.
std::string askText(VstPlugin& plugin, VstInt32 opcode, VstInt32 index)
{
    char buffer[paramText + 1 + guard];
    std::memset(buffer, guardByte, sizeof buffer);
    // A request that writes nothing then reads as an empty text instead of guard bytes.
    buffer[0] = '\0';
    plugin.dispatch(opcode, index, 0, buffer);
    for (size_t i = paramText + 1; i < sizeof buffer; ++i)
        EXPECT_EQ(buffer[i], guardByte) << "opcode " << opcode << " index " << index;
    EXPECT_NE(std::memchr(buffer, '\0', paramText + 1), nullptr);
    return std::string(buffer);
}

// Defaults are compared bit by bit, so a value that is merely close fails. The Predlay text agrees
// with a scale of 998 and a dropped fraction: 0.54 * 998 = 538.92 shows as 538.
TEST(VstParameters, FreshInstanceNamesDefaultsLabelsAndDisplays)
{
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    const struct {
        const char* name;
        float value;
        const char* display;
    } expected[6] = {
        {"Damping", 0.65f, "6"},   {"UnSolid", 0.75f, "3"},       {"UnReflc", 0.75f, "3"},
        {"Predlay", 0.54f, "538"}, {"Dry/Wet", 0.5f, "0.500000"}, {"Distnce", 0.0f, "0.000000"},
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(bitsOf(plugin->getParameter(i)), bitsOf(expected[i].value)) << i;
        EXPECT_EQ(askText(*plugin, effGetParamName, i), expected[i].name);
        EXPECT_EQ(askText(*plugin, effGetParamLabel, i), "");
        EXPECT_EQ(askText(*plugin, effGetParamDisplay, i), expected[i].display);
    }
}

// Parameters 0 to 3 show whole numbers cut toward zero, so -0.5 on index 0 gives -4. Parameters 4
// and 5 show decimals, cut and not rounded: the float nearest 0.65 lies just below it and shows as
// 0.649999. NaN reads "0" in the first group and "NaN" in the second.
TEST(VstParameters, DisplaysFollowTheStoredValue)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Eight characters is the limit, sign and point included: 12.5 loses a decimal and 12345678
    // just fits. 99999999.0f is stored as 100000000, nine digits, so it turns into "Huge!"; so
    // does 1.0e6 on index 3, which scales to 998000000.
    const struct {
        int index;
        float value;
        const char* display;
    } cases[] = {
        {0, 0.0f, "0"},
        {1, 0.0f, "0"},
        {2, 0.0f, "0"},
        {3, 0.0f, "0"},
        {4, 0.0f, "0.000000"},
        {5, 0.0f, "0.000000"},
        {0, 1.0f, "9"},
        {1, 1.0f, "4"},
        {2, 1.0f, "4"},
        {3, 1.0f, "998"},
        {4, 1.0f, "1.000000"},
        {5, 1.0f, "1.000000"},
        {4, 0.65f, "0.649999"},
        {5, 0.1f, "0.100000"},
        {4, 0.7f, "0.699999"},
        {0, 0.1f, "0"},
        {0, 0.2f, "1"},
        {3, 0.001f, "0"},
        // Outside 0..1: what the stored value shows, never more than eight characters.
        {0, -0.5f, "-4"},
        {3, -1.0f, "-998"},
        {3, 1.0e6f, "Huge!"},
        {3, -1.0e30f, "-Huge!"},
        {3, nan, "0"},
        {0, inf, "Huge!"},
        {4, 12.5f, "12.50000"},
        {4, -0.5f, "-0.50000"},
        {5, 9.99f, "9.989999"},
        {4, 123.456f, "123.4560"},
        {4, -1.0f, "-1.00000"},
        {4, 99999999.0f, "Huge!"},
        {4, 1.0e9f, "Huge!"},
        {5, -1.0e9f, "-Huge!"},
        {4, nan, "NaN"},
        {5, -inf, "-Huge!"},
        {4, 12345678.0f, "12345678"},
    };
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    for (const auto& c : cases) {
        plugin->setParameter(c.index, c.value);
        EXPECT_EQ(askText(*plugin, effGetParamDisplay, c.index), c.display)
            << "index " << c.index << " value " << c.value;
    }
}

// Bits are compared because NaN is unequal to itself and -0.0 equals 0.0. Unlike a chunk load,
// setParameter does not clamp: 1.5 stays 1.5. The value 1.0e-40 is subnormal and must not be
// flushed to zero.
TEST(VstParameters, SetThenGetKeepsEveryBitInsideAndOutsideTheRange)
{
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    const float values[] = {0.0f,
                            1.0f,
                            0.3f,
                            -0.0f,
                            -0.5f,
                            1.5f,
                            1.0e30f,
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            1.0e-40f};
    for (int i = 0; i < 6; ++i)
        for (float v : values) {
            plugin->setParameter(i, v);
            EXPECT_EQ(bitsOf(plugin->getParameter(i)), bitsOf(v)) << i;
        }
}

TEST(VstParameters, IndexOutsideZeroToFiveStoresNothingReadsZeroAndWritesNoText)
{
    auto plugin = newInstance();
    ASSERT_TRUE(plugin);
    // The chunk holds all six values, so comparing it at the end shows a stray write to any of
    // them.
    const auto before = plugin->getChunk(false);
    // The smallest 32-bit integer is written as a subtraction because 2147483648 does not fit in
    // an int.
    for (VstInt32 index : {-1, 6, 7, -2147483647 - 1, 2147483647}) {
        plugin->setParameter(index, 0.123f);
        EXPECT_EQ(plugin->getParameter(index), 0.0f);
        for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay}) {
            char buffer[paramText + 1 + guard];
            std::memset(buffer, guardByte, sizeof buffer);
            plugin->dispatch(opcode, index, 0, buffer);
            // Even the first byte must keep its fill: a bad index gets no text at all, not an
            // empty one.
            for (char c : buffer) EXPECT_EQ(c, guardByte);
        }
    }
    EXPECT_EQ(plugin->getChunk(false), before);
}

}  // namespace
}  // namespace fenmoor::vsttest
