/*
 * Turns a date-time variant into localised day text, optionally followed by the time; any other
 * type or an invalid date gives an empty string. The day wording depends on how many local
 * calendar days lie between the value and the current clock.
 */
#include "formatters/CallDateFormatter.h"

#include "util/Helpers.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/ResourceManager.h"

#include <QDateTime>

namespace {

const QString kBundle = QStringLiteral("resources");

QString text(const QString& key) {
    return platform::ResourceManager::Instance().getString(kBundle, key);
}

} // namespace

QString CallDateFormatter::format(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<QDateTime>()) return QString(QLatin1String(""));
    const QDateTime date = value.toDateTime();
    if (!date.isValid()) return QString(QLatin1String(""));

    const QString timeText = Helpers::formatTime(date);

    // Calendar days between the two local dates, so a 23- or 25-hour day still counts as one.
    const QDate day = date.toLocalTime().date();
    // Midnight decides, not elapsed hours: 23:50 seen at 00:10 gives 1, so "Yesterday".
    const qint64 count = day.daysTo(platform::Clock::now().toLocalTime().date());

    QString dayText;
    if (count == 0) {
        dayText = text(QStringLiteral("Today"));
    } else if (count == 1) {
        dayText = text(QStringLiteral("Yesterday"));
    } else if (count < 7) {
        static const char* const weekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                               "Thursday", "Friday", "Saturday"};
        // Qt numbers Monday 1 to Sunday 7; the modulo turns 7 into 0, where the table holds
        // Sunday.
        dayText = text(QString::fromLatin1(weekdays[day.dayOfWeek() % 7]));
    } else {
        dayText = day.toString(text(fallbackFormatID));
    }
    return includeTime ? dayText + QLatin1Char(' ') + timeText : dayText;
}
