/*
 * Runs timers and deferred calls on either the real clock or a virtual one that moves when told
 * to. Under the real clock a Timer arms a QTimer; under the virtual clock it enters its due time
 * in a shared schedule, and Clock::advance() walks that schedule in order. Both paths end in
 * fire(), which counts the tick, re-arms and emits the signals. Callbacks run inside guarded(),
 * which hands an escaped exception to NativeApplication.
 */
#include "platform/runtime/Timer.h"

#include "platform/runtime/Clock.h"
#include "platform/logging/Log.h"
#include "platform/runtime/NativeApplication.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QTimeZone>
#include <QTimer>
#include <exception>
#include <map>
#include <utility>

namespace platform {

namespace {

struct VirtualState {
    bool active = false;
    qint64 now = 0;
    quint64 seq = 0;
    // Ordered by due time, then by scheduling order, so equal deadlines fire first-come first-served.
    std::map<std::pair<qint64, quint64>, Timer*> due;
    // The way back from a timer to its entry in due, so unscheduling needs no scan. The two maps
    // must change together.
    std::map<Timer*, std::pair<qint64, quint64>> byTimer;
};

VirtualState& vs() {
    static VirtualState state;
    return state;
}

} // namespace

// ---- Clock ---------------------------------------------------------------------------------

QDateTime Clock::now() { return QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC); }

qint64 Clock::nowMs() {
    return vs().active ? vs().now : QDateTime::currentMSecsSinceEpoch();
}

// The virtual clock gives the same reading as nowMs(). The real one counts monotonically from the
// first real call, so changes to the wall clock do not affect it.
qint64 Clock::elapsedMs() {
    if (vs().active) return vs().now;
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

bool Clock::isVirtual() { return vs().active; }

void Clock::useVirtual(qint64 startMs) {
    auto& s = vs();
    s.active = true;
    s.now = startMs;
    s.due.clear();
    // Entries are dropped without stopping their timers: one still marked running needs stop() and
    // start() to be scheduled again.
    s.byTimer.clear();
}

void Clock::useReal() {
    auto& s = vs();
    s.active = false;
    s.due.clear();
    s.byTimer.clear();
}

// Moves the clock without firing anything; timers now overdue fire at the next advance().
void Clock::setVirtualNow(qint64 ms) { vs().now = ms; }

void Clock::schedule(Timer* timer, qint64 dueMs) {
    auto& s = vs();
    // Keeps one entry per timer, so arming again replaces the old due time.
    unschedule(timer);
    auto key = std::make_pair(dueMs, s.seq++);
    s.due.emplace(key, timer);
    s.byTimer.emplace(timer, key);
}

// Does nothing for a timer without an entry, so stop() and the destructor call it under either
// clock.
void Clock::unschedule(Timer* timer) {
    auto& s = vs();
    auto it = s.byTimer.find(timer);
    if (it == s.byTimer.end()) return;
    s.due.erase(it->second);
    s.byTimer.erase(it);
}

void Clock::settle() { advance(0); }

void Clock::advance(qint64 ms) {
    auto& s = vs();
    // Deferred calls already queued may start timers that fall due inside this step, so they run
    // before the schedule is looked at.
    QCoreApplication::sendPostedEvents();
    if (!s.active) {
        QCoreApplication::processEvents();
        return;
    }
    // With a repeating 100 ms timer started at 0, advance(250) fires at 100 and 200, leaves the
    // clock at 250 and the next tick due at 300.
    const qint64 target = s.now + (ms > 0 ? ms : 0);
    for (;;) {
        if (s.due.empty() || s.due.begin()->first.first > target) break;
        auto first = s.due.begin();
        Timer* timer = first->second;
        // An overdue timer must not turn the clock back.
        s.now = std::max(s.now, first->first.first);
        // Both entries go before fire(), which may schedule the timer again or lead to its
        // deletion.
        s.byTimer.erase(timer);
        s.due.erase(first);
        timer->fire();
        QCoreApplication::sendPostedEvents();
        // Deferred deletions wait for the event loop unless asked for by type; this removes
        // finished single-shot timers before the next step.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    s.now = target;
    QCoreApplication::sendPostedEvents();
}

// ---- Timer ---------------------------------------------------------------------------------

Timer::Timer(int delayMs, int repeatCount, QObject* parent)
    : QObject(parent), _delay(delayMs), _repeatCount(repeatCount) {}

// Without this the schedule would keep a dangling pointer for advance() to call.
Timer::~Timer() { Clock::unschedule(this); }

void Timer::setDelay(int ms) {
    _delay = ms;
    // The new delay counts in full from now; time already waited is lost.
    if (_running) arm();
}

// Does not zero the count: a timer that finished 3 of 3 and starts again ticks once more, as 4 >=
// 3, and completes. Call reset() first for a full run.
void Timer::start() {
    if (_running) return;
    _running = true;
    arm();
}

void Timer::arm() {
    if (Clock::isVirtual()) {
        if (_qtimer) _qtimer->stop();
        Clock::schedule(this, Clock::nowMs() + std::max(0, _delay));
        return;
    }
    if (!_qtimer) {
        _qtimer = new QTimer(this);
        // Single-shot even for repeating timers, because fire() arms the next tick itself.
        _qtimer->setSingleShot(true);
        _qtimer->setTimerType(Qt::PreciseTimer);
        connect(_qtimer, &QTimer::timeout, this, &Timer::fire);
    }
    _qtimer->start(std::max(0, _delay));
}

void Timer::stop() {
    _running = false;
    Clock::unschedule(this);
    if (_qtimer) _qtimer->stop();
}

void Timer::reset() {
    stop();
    _currentCount = 0;
}

void Timer::fire() {
    if (!_running) return;
    ++_currentCount;
    // With a repeat count of 3, ticks 1 and 2 re-arm and tick 3 is the last; a count of 0 has no
    // last tick.
    const bool last = _repeatCount > 0 && _currentCount >= _repeatCount;
    if (last) {
        _running = false;
    } else {
        arm();  // re-arm before the handlers run, so a handler may stop it
    }
    // A tick handler may delete the timer, so its survival is checked before the completion
    // signal.
    QPointer<Timer> self(this);
    guarded("Timer.timer", [&] { Q_EMIT timer(); });
    if (last && self) guarded("Timer.timerComplete", [&] { Q_EMIT timerComplete(); });
}

Timer* Timer::singleShot(int ms, QObject* context, std::function<void()> fn) {
    auto* t = new Timer(ms, 1, context);
    QObject::connect(t, &Timer::timer, t, [t, fn = std::move(fn)] {
        // Requested before fn runs, so the timer goes away even if fn throws. The returned pointer
        // is invalid after that deletion.
        t->deleteLater();
        fn();
    });
    t->start();
    return t;
}

// ---- callLater / guarded -------------------------------------------------------------------

void callLater(QObject* context, std::function<void()> fn) {
    // Qt drops the queued call if context is destroyed first; otherwise it runs in the thread of
    // context.
    QMetaObject::invokeMethod(
        context, [fn = std::move(fn)] { guarded("callLater", fn); }, Qt::QueuedConnection);
}

void guarded(const char* where, const std::function<void()>& fn) noexcept {
    try {
        fn();
    } catch (...) {
        NativeApplication::reportUncaughtError(QString::fromUtf8(where), std::current_exception());
    }
}

} // namespace platform
