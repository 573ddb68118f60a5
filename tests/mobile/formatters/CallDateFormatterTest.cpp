/*
 * Checks the text CallDateFormatter gives a date: a day word, a weekday or a short date, then the
 * time unless includeTime is off. The fixture fixes the zone and the virtual clock, so the
 * expected texts do not depend on the machine or the day of the run. Zone and locale are
 * process-wide, so TearDown restores the one and sets the other to en_GB.
 */
#include "formatters/CallDateFormatter.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/ResourceManager.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <ctime>

namespace {

// The device's zone for one test; London has its spring change on 2025-03-30, so the Sunday
// before "now" below is 23 hours long.
class CallDateFormatterTest : public ::testing::Test {
protected:
    void SetUp() override {
        _oldTz = qgetenv("TZ");
        // An unset TZ and an empty one both read as an empty array, so this flag tells TearDown
        // whether to restore or to unset.
        _hadTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/London");
        // Makes the C library read TZ again; it has to come before local(), which builds times in
        // the process's zone.
        tzset();
        // Monday 2025-03-31 10:00 local (BST).
        platform::Clock::setVirtualNow(local(2025, 3, 31, 10, 0).toMSecsSinceEpoch());
    }
    void TearDown() override {
        if (_hadTz) qputenv("TZ", _oldTz);
        else qunsetenv("TZ");
        tzset();
        platform::ResourceManager::Instance().setLocaleChain({QStringLiteral("en_GB")});
    }
    static QDateTime local(int y, int m, int d, int h, int min) {
        return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
    }
    static void useLocale(const char* locale) {
        platform::ResourceManager::Instance().setLocaleChain({QString::fromLatin1(locale)});
    }

private:
    QByteArray _oldTz;
    bool _hadTz = false;
};

struct DateCase {
    QDateTime date;
    const char* enGB;
    // Null where the en_US text is not checked.
    const char* enUS;
};

} // namespace

TEST_F(CallDateFormatterTest, DayWordWeekdayOrShortDateThenTime) {
    // Days are counted by calendar date, not in spans of 24 hours: 00:30 on the 30th is only 22.5
    // hours before Monday's midnight, yet it is "Yesterday". Seven days back switches to the date,
    // as a weekday would read like today's. Later days get the weekday, even 20 days ahead.
    const DateCase cases[] = {
        // The first hour's form under en_US belongs to the time-of-day routine, so not asserted here.
        {local(2025, 3, 31, 0, 5), "Today 00:05", nullptr},
        {local(2025, 3, 31, 9, 7), "Today 09:07", "Today 9:07 AM"},
        {local(2025, 3, 30, 23, 30), "Yesterday 23:30", "Yesterday 11:30 PM"},
        // Before that Sunday's change to summer time: less than 24 hours before today's midnight.
        {local(2025, 3, 30, 0, 30), "Yesterday 00:30", nullptr},
        {local(2025, 3, 29, 23, 59), "Saturday 23:59", "Saturday 11:59 PM"},
        {local(2025, 3, 25, 13, 5), "Tuesday 13:05", "Tuesday 1:05 PM"},    // 6 days back
        {local(2025, 3, 24, 12, 0), "24/03/2025 12:00", "3/24/2025 12:00 PM"},  // 7 days back
        {local(2024, 3, 31, 8, 0), "31/03/2024 08:00", "3/31/2024 8:00 AM"},   // 365 days back
        {local(2024, 3, 30, 8, 0), "30/03/2024 08:00", "3/30/2024 8:00 AM"},   // 366 days back
        {local(2025, 4, 1, 9, 0), "Tuesday 09:00", "Tuesday 9:00 AM"},        // tomorrow
        {local(2025, 4, 20, 9, 0), "Sunday 09:00", "Sunday 9:00 AM"},         // further ahead
    };
    CallDateFormatter formatter;
    for (const DateCase& c : cases) {
        const std::string when = c.date.toString(Qt::ISODate).toStdString();
        // Set in each round, because the round before may have left en_US.
        useLocale("en_GB");
        EXPECT_EQ(formatter.format(c.date).toStdString(), c.enGB) << when;
        if (!c.enUS) continue;
        useLocale("en_US");
        EXPECT_EQ(formatter.format(c.date).toStdString(), c.enUS) << when;
    }
}

TEST_F(CallDateFormatterTest, WorksOnTheLocalDayOfAUtcMoment) {
    // 23:30 UTC on Sunday is already Monday 00:30 in London.
    const QDateTime utc(QDate(2025, 3, 30), QTime(23, 30), QTimeZone::utc());
    CallDateFormatter formatter;
    // Taking the day from the UTC date, the 30th, would give "Yesterday".
    EXPECT_EQ(formatter.format(utc), "Today 00:30");
}

TEST_F(CallDateFormatterTest, WithoutTimeOnlyTheDayText) {
    CallDateFormatter formatter;
    formatter.includeTime = false;
    EXPECT_EQ(formatter.format(local(2025, 3, 31, 9, 0)), "Today");
    EXPECT_EQ(formatter.format(local(2025, 3, 30, 9, 0)), "Yesterday");
    EXPECT_EQ(formatter.format(local(2025, 3, 27, 9, 0)), "Thursday");
    EXPECT_EQ(formatter.format(local(2025, 1, 2, 9, 0)), "02/01/2025");
    // The formatter already exists here, so it must not fix its locale at construction.
    useLocale("fr_CA");
    EXPECT_EQ(formatter.format(local(2025, 3, 31, 9, 0)), "Aujourd'hui");
    EXPECT_EQ(formatter.format(local(2025, 1, 2, 9, 0)), "2025-01-02");
}

TEST_F(CallDateFormatterTest, AnythingButADateGivesEmptyText) {
    CallDateFormatter formatter;
    // Only a valid QDateTime counts; ISO text and a bare QDate are not converted, though QVariant
    // could do it.
    for (const QVariant& v : {QVariant(), QVariant(QStringLiteral("2025-03-31T09:00:00")), QVariant(42),
                              QVariant(QDate(2025, 3, 31)), QVariant(QDateTime())}) {
        const QString text = formatter.format(v);
        EXPECT_TRUE(text.isEmpty()) << text.toStdString();
        EXPECT_FALSE(text.isNull());
    }
}
