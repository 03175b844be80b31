// Displays in real units and typed entries read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "control_text.h"
#include "controls.h"
#include "impulse_response.h"

namespace fenmoor {
namespace {

// Checks formatControl, which turns a stored value into display text, and parseControl, which
// turns typed text back into a stored value, first against fixed tables and then against each
// other. shown() wraps the formatter for the display and round-trip tests. Both directions take
// the sample rate, because times in the text depend on it, so a round trip must use one rate
// throughout. The last test compares the decay estimate with measured impulse responses.
std::string shown(int index, float value, float rate)
{
    char text[64];
    EXPECT_TRUE(formatControl(index, value, rate, text, sizeof text));
    return text;
}

TEST(ControlText, DisplaysInRealUnits)
{
    struct Case {
        int index;
        float value;
        float rate;
        const char* text;
    };
    // Predelay time is the prime divided by the cycle rate: 3907 / 48000 gives 81.40 ms and 3907 /
    // 44100 gives 88.59 ms. The 192000 row matches the 48000 one because the cycle rate is the
    // same there.
    const Case cases[] = {
        {kDamping, 0.65f, 48000.0f, "6 (~1.1 s)"},
        {kDamping, 0.65f, 96000.0f, "6 (~1.1 s)"},  // the same cycle rate
        {kDamping, 0.65f, 44100.0f, "6 (~1.2 s)"},  // one cycle per frame: longer in seconds
        {kDamping, 0.15f, 48000.0f, "1 (~5.9 s)"},
        {kDamping, 0.15f, 22050.0f, "1 (~13 s)"},
        {kDamping, 0.0f, 48000.0f, "0 (~0.3 s)"},
        {kUnSolid, 0.75f, 48000.0f, "3"},
        {kUnReflc, 1.0f, 48000.0f, "4"},
        {kPredelay, 0.54f, 48000.0f, "81.40 ms"},  // prime 3907 cycles
        {kPredelay, 0.54f, 192000.0f, "81.40 ms"},
        {kPredelay, 0.54f, 44100.0f, "88.59 ms"},
        {kPredelay, 1.0f, 48000.0f, "164.98 ms"},   // prime 7919
        {kPredelay, 0.0005f, 48000.0f, "0.00 ms"},  // step 0: the early stage is bypassed
        {kDryWet, 0.5f, 48000.0f, "50.0 %"},
        {kDistance, 0.0f, 48000.0f, "0.0 %"},
        // Out-of-range stored values show what the block setup runs with.
        {kDryWet, 2.0f, 48000.0f, "100.0 %"},
        {kDryWet, NAN, 48000.0f, "50.0 %"},
        {kPredelay, -1.0f, 48000.0f, "0.00 ms"},
        // A rate no host can mean counts as 48000.
        {kPredelay, 0.54f, 0.0f, "81.40 ms"},
        {kPredelay, 0.54f, NAN, "81.40 ms"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.index, c.value, c.rate), c.text)
            << c.index << " " << c.value << " " << c.rate;
}

TEST(ControlText, WritesWithinTheBufferAndRefusesBadArguments)
{
    char text[8];
    std::memset(text, 'x', sizeof text);
    // Size 4 leaves room for three characters and the terminator, so "164.98 ms" is cut to "164"
    // and still counts as success. The untouched 'x' at index 4 shows that nothing is written past
    // the given size.
    ASSERT_TRUE(formatControl(kPredelay, 1.0f, 48000.0f, text, 4));
    EXPECT_STREQ(text, "164");
    EXPECT_EQ(text[4], 'x');
    ASSERT_TRUE(formatControl(kDryWet, 0.5f, 48000.0f, text, 1));
    EXPECT_EQ(text[0], '\0');

    // Refilled so that the check after the refused calls can tell an untouched buffer from one
    // that was emptied.
    std::memset(text, 'x', sizeof text);
    EXPECT_FALSE(formatControl(-1, 0.5f, 48000.0f, text, sizeof text));
    EXPECT_FALSE(formatControl(controlCount, 0.5f, 48000.0f, text, sizeof text));
    EXPECT_FALSE(formatControl(kDamping, 0.5f, 48000.0f, text, 0));
    EXPECT_FALSE(formatControl(kDamping, 0.5f, 48000.0f, nullptr, sizeof text));
    EXPECT_EQ(text[0], 'x');

    // A refused parse must not write its result, so the caller keeps the value it had.
    float value = 0.25f;
    EXPECT_FALSE(parseControl(-1, "3", 48000.0f, &value));
    EXPECT_FALSE(parseControl(controlCount, "3", 48000.0f, &value));
    EXPECT_FALSE(parseControl(kDamping, nullptr, 48000.0f, &value));
    EXPECT_FALSE(parseControl(kDamping, "3", 48000.0f, nullptr));
    EXPECT_EQ(value, 0.25f);
}

TEST(ControlText, ReadsTypedEntries)
{
    struct Case {
        int index;
        const char* text;
        bool ok;
        float value;
    };
    // 81.4 ms at 48000 is 3907.2 cycles, and the nearest prime is 3907, step 538. The next prime,
    // 3911, would show as 81.48 ms.
    const float step538 = vstValueForStep(kPredelay, 538);
    // Typed steps are rounded, so "2.6" gives step 3, whereas host events are truncated. Numbers
    // beyond the range are clamped: 5000 ms is 240000 cycles and lands on the last step, 998. A
    // unit must belong to its control, and the decay note in brackets is accepted for Damping only
    // when it is closed.
    const Case cases[] = {
        {kDamping, "6", true, vstValueForStep(kDamping, 6)},
        {kDamping, " 6 (~1.1 s) ", true, vstValueForStep(kDamping, 6)},
        {kDamping, "2.6", true, vstValueForStep(kDamping, 3)},
        {kDamping, "12", true, vstValueForStep(kDamping, 9)},
        {kUnSolid, "-1", true, vstValueForStep(kUnSolid, 0)},
        {kUnReflc, "4", true, vstValueForStep(kUnReflc, 4)},
        {kPredelay, "81.4 ms", true, step538},
        {kPredelay, "81.40", true, step538},
        {kPredelay, "81.4MS", true, step538},
        {kPredelay, "0", true, vstValueForStep(kPredelay, 0)},
        {kPredelay, "0.1 ms", true, vstValueForStep(kPredelay, 1)},  // 5 cycles, nearer than off
        {kPredelay, "5000 ms", true, vstValueForStep(kPredelay, 998)},
        {kDryWet, "50 %", true, 0.5f},
        {kDryWet, "50%", true, 0.5f},
        {kDryWet, "65", true, 0.65f},
        {kDistance, "150", true, 1.0f},
        {kDistance, "-3 %", true, 0.0f},
        {kDryWet, "", false, 0.0f},
        {kDryWet, "abc", false, 0.0f},
        {kDryWet, "50 dB", false, 0.0f},
        {kDryWet, "nan", false, 0.0f},
        {kDryWet, "inf %", false, 0.0f},
        {kPredelay, "81.4 %", false, 0.0f},
        {kDamping, "6 (~1.1 s", false, 0.0f},
        {kUnSolid, "3 (x)", false, 0.0f},
    };
    for (const Case& c : cases) {
        // No accepted entry can give -7, so for the refused rows it proves that the output was
        // left alone; the value column of those rows is not used.
        float value = -7.0f;
        EXPECT_EQ(parseControl(c.index, c.text, 48000.0f, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -7.0f) << c.index << " '" << c.text << "'";
    }
}

TEST(ControlText, EveryDisplayedStepReadsBackToItself)
{
    for (float rate : {8000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        for (int index : {kDamping, kUnSolid, kUnReflc, kPredelay}) {
            // Two decimals are enough to tell predelay steps apart: neighbouring primes here
            // differ by at least 2 cycles, about 0.042 ms at 48000.
            for (int32_t step = 0; step <= controlSpecs[index].steps; ++step) {
                const std::string text = shown(index, vstValueForStep(index, step), rate);
                float value = -1.0f;
                ASSERT_TRUE(parseControl(index, text.c_str(), rate, &value)) << text;
                // Steps are compared rather than stored values, since several stored values can
                // fall on the same step.
                ASSERT_EQ(vstStep(index, value), step) << text << " at " << rate;
            }
        }
        // Percentages are shown with one decimal, so rounding can move a value by up to 0.05 %,
        // which is the 0.0005 allowed below.
        for (float v : {0.0f, 0.123f, 0.5f, 0.999f, 1.0f}) {
            float value = -1.0f;
            ASSERT_TRUE(parseControl(kDryWet, shown(kDryWet, v, rate).c_str(), rate, &value));
            EXPECT_NEAR(value, v, 0.0005f);
        }
    }
}

// The decay times the Damping display shows, measured again from impulse responses at three
// steps (the others lie between them).
TEST(ControlText, DampingDecayTimesMatchMeasuredImpulseResponses)
{
    // The other controls keep their defaults throughout; only Damping changes between
    // measurements.
    float values[controlCount];
    testing::defaultValues(values);
    for (int step : {2, 6, 9}) {
        values[kDamping] = vstValueForStep(kDamping, step);
        const testing::ImpulseResponse r = testing::impulseResponse(values, 48000.0f, 12.0);
        const double measured = testing::decaySeconds(r);
        // The tolerance is 5 % of the measured time, so it scales with the decay: around 1.1 s it
        // allows about 0.055 s.
        EXPECT_NEAR(approximateDecaySeconds(step, 48000.0f), measured, 0.05 * measured) << step;
    }
}

}  // namespace
}  // namespace fenmoor
