#pragma once

#include <QDateTime>
#include <QString>

// A difference of two moments in milliseconds, split into its parts; the softphone's call timer
// shows toString() of the time since the call was answered.
class TimeSpan {
public:
    explicit TimeSpan(double milliseconds);

    // a minus b; negative when b is the later moment.
    static TimeSpan GetDateDifference(const QDateTime& a, const QDateTime& b);

    // mm:ss under an hour, hh:mm:ss under a day, else "<days>d hh:mm:ss".
    QString toString() const;

    double TotalMilliseconds;
    double TotalSeconds;
    double TotalMinutes;
    double TotalHours;
    double TotalDays;

    // The parts keep the sign of the span, so a negative span has parts that are 0 or negative
    // and still add up to the span. Days is the whole number of days: a call that has run a year
    // does not start again from 0.
    int Milliseconds;
    int Seconds;
    int Minutes;
    int Hours;
    int Days;
};
