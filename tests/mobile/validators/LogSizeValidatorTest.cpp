/*
 * Checks which texts count as a log size in megabytes, holding validate and parse to the same
 * answer for each.
 */
#include "validators/LogSizeValidator.h"

#include <gtest/gtest.h>

TEST(LogSizeValidator, OnlyAPlainPositiveNumberOfMegabytesPasses) {
    // Digits with an optional decimal point pass, and blanks around them are ignored. Signs,
    // exponents, units and a decimal comma are refused, even in forms that a general number parser
    // would accept.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {{"50", true},       {"2.5", true},   {" 7 ", true},  {".5", true},      {"150", true},
                 {"1000000000000", true},                                                // clamped to 100 on save
                 {"", false},        {"   ", false},  {"abc", false}, {"-3", false},     {"0", false},
                 {"0.0", false},     {"10^12", false}, {"1e3", false}, {"NaN", false},   {"inf", false},
                 {"+5", false},      {"5 MB", false}, {"1,5", false}, {"\xd9\xa5", false}};  // an Arabic-Indic five
    LogSizeValidator validator;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ValidationResultEvent outcome = validator.validate(QString::fromUtf8(c.text));
        EXPECT_EQ(outcome.type() == QLatin1String(ValidationResultEvent::VALID), c.valid);
        // If the two disagreed, a text could pass validation and still yield no number.
        EXPECT_EQ(LogSizeValidator::parse(QString::fromUtf8(c.text)).has_value(), c.valid);
        if (!c.valid) {
            EXPECT_FALSE(outcome.message().isEmpty());
        }
    }
    EXPECT_FALSE(validator.validate(QVariant()).type() == QLatin1String(ValidationResultEvent::VALID));
}
