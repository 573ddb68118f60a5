#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QTimer;

namespace platform {

// One-shot or repeating timer. Backed by QTimer on the real clock and by the virtual
// schedule of Clock in tests. A timer parented to a screen dies with it, and so does its callback.
class Timer : public QObject {
    Q_OBJECT
public:
    // repeatCount 0 repeats until stopped; 1 fires once.
    explicit Timer(int delayMs = 0, int repeatCount = 0, QObject* parent = nullptr);
    ~Timer() override;

    void start();
    void stop();
    void reset();  // stops and zeroes currentCount

    bool running() const { return _running; }
    int delay() const { return _delay; }
    void setDelay(int ms);
    int repeatCount() const { return _repeatCount; }
    void setRepeatCount(int count) { _repeatCount = count; }
    int currentCount() const { return _currentCount; }

    // A timer owned by context that runs fn once after ms and then deletes itself.
    static Timer* singleShot(int ms, QObject* context, std::function<void()> fn);

Q_SIGNALS:
    void timer();          // each tick
    void timerComplete();  // after the last tick of a counted timer

private:
    friend class Clock;
    void fire();
    void arm();

    int _delay;
    int _repeatCount;
    int _currentCount = 0;
    bool _running = false;
    QTimer* _qtimer = nullptr;
};

// Runs fn on the next turn of the event loop, unless context is destroyed first.
// An exception escaping fn is caught and logged, never propagated into the loop.
void callLater(QObject* context, std::function<void()> fn);

// Runs fn and logs (never rethrows) an exception that escapes it; used at every dispatch point.
void guarded(const char* where, const std::function<void()>& fn) noexcept;

} // namespace platform
