#include "util/TimeSpan.h"

#include <QDateTime>
#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr double kSecond = 1000;
constexpr double kMinute = 60 * kSecond;
constexpr double kHour = 60 * kMinute;
constexpr double kDay = 24 * kHour;

} // namespace

TEST(TimeSpan, CallTimerText) {
    struct Case {
        double ms;
        const char* text;
    };
    const Case cases[] = {
        {0, "00:00"},
        {999, "00:00"},
        {65000, "01:05"},
        {kHour - 1, "59:59"},
        {kHour, "01:00:00"},
        {3661000, "01:01:01"},
        {kDay - 1, "23:59:59"},
        {kDay, "1d 00:00:00"},
        {90061000, "1d 01:01:01"},
        {12 * kDay + 10 * kHour + 11 * kMinute + 12 * kSecond, "12d 10:11:12"},
        // Days count on past a year rather than starting again from 0.
        {365 * kDay + kSecond, "365d 00:00:01"},
        {366 * kDay, "366d 00:00:00"},
        // A negative span always takes the short form; its parts are rounded down.
        {-65000, "-2:-5"},
        {-(kHour + 2 * kMinute + 5 * kSecond), "-3:-5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeSpan(c.ms).toString(), QString::fromLatin1(c.text)) << c.ms;
}

TEST(TimeSpan, FieldsOfPositiveAndNegativeSpans) {
    const TimeSpan span(kDay + kHour + kMinute + kSecond + 1.5);
    EXPECT_DOUBLE_EQ(span.TotalMilliseconds, 90061001.5);
    EXPECT_DOUBLE_EQ(span.TotalSeconds, 90061.0015);
    EXPECT_DOUBLE_EQ(span.TotalMinutes, 90061001.5 / 60000);
    EXPECT_DOUBLE_EQ(span.TotalHours, 90061001.5 / 3600000);
    EXPECT_DOUBLE_EQ(span.TotalDays, 90061001.5 / 86400000);
    EXPECT_EQ(span.Milliseconds, 1);
    EXPECT_EQ(span.Seconds, 1);
    EXPECT_EQ(span.Minutes, 1);
    EXPECT_EQ(span.Hours, 1);
    EXPECT_EQ(span.Days, 1);

    // The remainder keeps the sign of the span and each part is rounded down.
    const TimeSpan back(-(kDay + kHour + kMinute + kSecond + 1.5));
    EXPECT_DOUBLE_EQ(back.TotalSeconds, -90061.0015);
    EXPECT_EQ(back.Milliseconds, -2);
    EXPECT_EQ(back.Seconds, -2);
    EXPECT_EQ(back.Minutes, -2);
    EXPECT_EQ(back.Hours, -2);
    EXPECT_EQ(back.Days, -2);

    const TimeSpan short_(-65000);
    EXPECT_EQ(short_.Minutes, -2);
    EXPECT_EQ(short_.Seconds, -5);
    EXPECT_EQ(short_.Milliseconds, 0);
    EXPECT_EQ(short_.Hours, -1);  // floor of -0.018 h

    const TimeSpan year(366 * kDay + 23 * kHour);
    EXPECT_EQ(year.Days, 366);
    EXPECT_EQ(year.Hours, 23);
}

TEST(TimeSpan, DateDifferenceIsFirstMinusSecond) {
    const QDateTime answered(QDate(2024, 2, 28), QTime(23, 59, 30), Qt::UTC);
    const QDateTime now = answered.addMSecs(65000);
    EXPECT_DOUBLE_EQ(TimeSpan::GetDateDifference(now, answered).TotalMilliseconds, 65000);
    EXPECT_EQ(TimeSpan::GetDateDifference(now, answered).toString(), "01:05");
    EXPECT_DOUBLE_EQ(TimeSpan::GetDateDifference(answered, now).TotalMilliseconds, -65000);

    // A date that names no moment gives a span of no length that still prints.
    const TimeSpan none = TimeSpan::GetDateDifference(QDateTime(), answered);
    EXPECT_TRUE(std::isnan(none.TotalMilliseconds));
    EXPECT_EQ(none.Days, 0);
    EXPECT_EQ(none.Seconds, 0);
    EXPECT_EQ(none.toString(), "00:00");
}
