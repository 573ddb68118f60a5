#pragma once

#include <QDateTime>
#include <QtGlobal>

namespace platform {

class Timer;

// The one source of "now" for the whole client. In tests the clock is virtual: time stands
// still until advance() moves it, firing every timer that falls due, in time order, on the way.
class Clock {
public:
    static QDateTime now();     // the current moment (UTC-based; convert with toLocalTime())
    static qint64 nowMs();      // milliseconds since the epoch
    static qint64 elapsedMs();  // a monotonic reading for measuring durations

    static bool isVirtual();
    static void useVirtual(qint64 startMs = 1735689600000LL);  // 2025-01-01T00:00:00Z
    static void useReal();
    // Moves virtual time forward by ms, firing due timers in order; posted events are delivered
    // after each timer so that work deferred with callLater runs as it would in a real turn.
    static void advance(qint64 ms);
    // Fires what is due now and delivers posted events, without moving time.
    static void settle();
    static void setVirtualNow(qint64 ms);

private:
    friend class Timer;
    static void schedule(Timer* timer, qint64 dueMs);
    static void unschedule(Timer* timer);
};

} // namespace platform
