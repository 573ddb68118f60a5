#include "util/TimeSpan.h"

#include <cmath>
#include <limits>

namespace {

// The floor of a part, as the call timer has always shown it. Spans beyond the range of int, and a
// span of no moment (NaN), must not reach an undefined conversion.
int wholePart(double value) {
    if (std::isnan(value))
        return 0;
    const double whole = std::floor(value);
    if (whole >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (whole <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(whole);
}

// Padded on the left with "0" to at least two characters; a sign counts as a character.
QString twoDigits(int value) { return QString::number(value).rightJustified(2, u'0'); }

} // namespace

TimeSpan::TimeSpan(double milliseconds)
    : TotalMilliseconds(milliseconds),
      TotalSeconds(milliseconds / 1000.0),
      TotalMinutes(milliseconds / 60000.0),
      TotalHours(milliseconds / 3600000.0),
      TotalDays(milliseconds / 86400000.0),
      Milliseconds(wholePart(std::fmod(milliseconds, 1000.0))),
      Seconds(wholePart(std::fmod(TotalSeconds, 60.0))),
      Minutes(wholePart(std::fmod(TotalMinutes, 60.0))),
      Hours(wholePart(std::fmod(TotalHours, 24.0))),
      Days(wholePart(TotalDays)) {}

TimeSpan TimeSpan::GetDateDifference(const QDateTime& a, const QDateTime& b) {
    if (!a.isValid() || !b.isValid())
        return TimeSpan(std::numeric_limits<double>::quiet_NaN());
    return TimeSpan(static_cast<double>(a.toMSecsSinceEpoch() - b.toMSecsSinceEpoch()));
}

QString TimeSpan::toString() const {
    // Negative spans (and a span of no moment) take the short form as well.
    if (!(TotalHours >= 1.0))
        return twoDigits(Minutes) + u':' + twoDigits(Seconds);
    const QString clock = twoDigits(Hours) + u':' + twoDigits(Minutes) + u':' + twoDigits(Seconds);
    if (Days == 0)
        return clock;
    return QString::number(Days) + QStringLiteral("d ") + clock;
}
