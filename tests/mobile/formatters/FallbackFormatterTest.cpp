/*
 * Checks that FallbackFormatter passes non-empty text through and gives FallbackString, "fallback"
 * until set, for null, empty text and a number.
 */
#include "formatters/FallbackFormatter.h"

#include <QVariant>
#include <gtest/gtest.h>

TEST(FallbackFormatter, FixedTextInPlaceOfMissingText) {
    FallbackFormatter formatter;
    EXPECT_EQ(formatter.format(QVariant()), "fallback");
    formatter.FallbackString = QStringLiteral("Unknown");
    EXPECT_EQ(formatter.format(QVariant()), "Unknown");
    EXPECT_EQ(formatter.format(QVariant(QString())), "Unknown");
    EXPECT_EQ(formatter.format(QVariant(QStringLiteral(""))), "Unknown");
    EXPECT_EQ(formatter.format(QVariant(12)), "Unknown");
    // A single blank counts as text, so the input is not trimmed.
    EXPECT_EQ(formatter.format(QVariant(QStringLiteral(" "))), " ");
    EXPECT_EQ(formatter.format(QVariant(QStringLiteral("Reception"))), "Reception");
}
