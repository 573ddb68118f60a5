/*
 * Pins how Convert writes numbers as text, reads text as numbers and wraps doubles to 32-bit
 * integers, with the results ECMAScript defines for these conversions.
 */
#include "platform/json/Convert.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using platform::json::Convert;

TEST(JsonConvert, ShortestNumberText) {
    // Large values stay in plain digits up to 1e20 and switch to an exponent at 1e21; small ones
    // stay plain at 0.000001 and switch by 1.5e-7. One third needs 16 digits, the fewest that read
    // back as the same double.
    const struct {
        double value;
        const char* text;
    } cases[] = {{35, "35"},
                 {0.5, "0.5"},
                 {-2, "-2"},
                 {-0.0, "0"},
                 {0.1, "0.1"},
                 {1.0 / 3, "0.3333333333333333"},
                 {1e20, "100000000000000000000"},
                 {1e21, "1e+21"},
                 {123456789012, "123456789012"},
                 {1.5e-7, "1.5e-7"},
                 {0.000001, "0.000001"},
                 {2.5e300, "2.5e+300"},
                 {std::numeric_limits<double>::quiet_NaN(), "NaN"},
                 {-std::numeric_limits<double>::infinity(), "-Infinity"}};
    for (const auto& c : cases) EXPECT_EQ(Convert::numberToString(c.value), c.text) << c.text;
}

TEST(JsonConvert, TextToNumberAndIntegerWrapping) {
    EXPECT_EQ(Convert::textToNumber(u" 42 "), 42);
    // An empty text counts as 0, while a text with a stray character, as in the list below, gives
    // NaN.
    EXPECT_EQ(Convert::textToNumber(u""), 0);
    EXPECT_EQ(Convert::textToNumber(u"-1.5e2"), -150);
    EXPECT_EQ(Convert::textToNumber(u"0x1F"), 31);
    EXPECT_TRUE(std::isinf(Convert::textToNumber(u"-Infinity")));
    EXPECT_EQ(Convert::textToNumber(u"0xaF09"), 0xAF09);
    // Only ASCII digits count, in hexadecimal as elsewhere: a digit of another script is no number.
    for (const char16_t* bad : {u"12abc", u"inf", u"nan", u"1e", u"+-1", u"--1", u"0x1\u0663", u"0x\u0661", u"0x1\uFF11",
                                u"\u0661\u0662", u"0xg", u"0x1 2"})
        EXPECT_TRUE(std::isnan(Convert::textToNumber(bad))) << QString::fromUtf16(bad).toStdString();

    EXPECT_EQ(Convert::toInt32(3.99), 3);
    EXPECT_EQ(Convert::toInt32(-3.99), -3);
    // 2^31 is one past the largest int32 and wraps to -2^31. That value is written as -2147483647
    // - 1 because 2147483648 does not fit an int.
    EXPECT_EQ(Convert::toInt32(2147483648.0), -2147483647 - 1);
    EXPECT_EQ(Convert::toInt32(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(Convert::toUint32(-1), 4294967295u);
    // The fraction is dropped first, then the value is taken modulo 2^32: 4294967297 - 4294967296
    // = 1.
    EXPECT_EQ(Convert::toUint32(4294967297.5), 1u);
}
