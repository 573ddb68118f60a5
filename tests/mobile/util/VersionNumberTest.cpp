/*
 * Pins down how a version text becomes four unsigned 32-bit parts and how two versions are then
 * ordered by them.
 */
#include "util/VersionNumber.h"

#include <gtest/gtest.h>

namespace {

struct Parsed {
    QString text;
    uint32_t major, minor, build, revision;
};

} // namespace

TEST(VersionNumber, ParsesLeadingIntegersOfUpToFourParts) {
    // Blanks before a part are skipped and reading stops at the first character that does not fit,
    // so 22b gives 22 and 0x1A gives 0. Values wrap modulo 2^32: -1 becomes 4294967295 and
    // 4294967297 becomes 1. Missing parts are 0 and a fifth is ignored.
    const Parsed cases[] = {
        {"5.1.22", 5, 1, 22, 0},
        {"5..22", 5, 0, 22, 0},
        {"5.1.22.7.9", 5, 1, 22, 7},
        {"", 0, 0, 0, 0},
        {QString(), 0, 0, 0, 0},
        {" 7.+3.22b.x", 7, 3, 22, 0},
        {"-1", 4294967295u, 0, 0, 0},
        {"4294967296.4294967297.-4294967295", 0, 1, 1, 0},
        {"0x1A.1e3.- 2.12 34", 0, 1, 0, 12},
        {"\t 4 .3", 4, 3, 0, 0},
    };
    for (const Parsed& c : cases) {
        const VersionNumber v(c.text);
        EXPECT_EQ(v.Major, c.major) << c.text.toStdString();
        EXPECT_EQ(v.Minor, c.minor) << c.text.toStdString();
        EXPECT_EQ(v.Build, c.build) << c.text.toStdString();
        EXPECT_EQ(v.Revision, c.revision) << c.text.toStdString();
    }
}

TEST(VersionNumber, ComparesFieldByFieldAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        bool atLeast;
    };
    const Case cases[] = {
        {"5.1.22", "5.1.22", true},    {"5.1.22", "5.1.22.0", true},  {"5.1.22.0", "5.1.22", true},
        {"5.1.22", "5.1.21.9", true},  {"5.1.21.9", "5.1.22", false}, {"5.2", "5.1.22", true},
        {"10.0", "9.9", true},         {"9.9", "10.0", false},        {"4.3.6.99", "4.3.7", false},
        {"4.3.7.1", "4.3.7", true},    {"6", "5.9.9.9", true},        {"", "0.0.0.0", true},
        {"-1", "5.1.22", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionNumber(c.a).isGreaterThanOrEqualTo(VersionNumber(c.b)), c.atLeast)
            << c.a << " >= " << c.b;

    const VersionNumber threshold("5.1.22");
    EXPECT_TRUE(VersionNumber("5.1.22").isGreaterThanOrEqualTo(&threshold));
    // Comparing with no version is false, however high the left side is.
    EXPECT_FALSE(VersionNumber("5.1.22").isGreaterThanOrEqualTo(nullptr));
    EXPECT_FALSE(VersionNumber("99").isGreaterThanOrEqualTo(static_cast<const VersionNumber*>(nullptr)));
}
