#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QVariant>

class QPropertyAnimation;

namespace platform {

class Timer;

// Animates one property of an object with a QPropertyAnimation whose time is driven by
// platform::Timer ticks (about 60 a second) read from platform::Clock. Under the virtual clock an
// animation therefore ends exactly when the clock has been advanced by its duration, and never
// before; on the real clock it runs like any Qt animation.
//
// finished() is emitted once the end value has been written, when it runs out or by end();
// stop() leaves the property where it is and emits nothing. An animation parented to nothing is
// parented to its target, so it dies with it.
class Animation : public QObject {
    Q_OBJECT
public:
    Animation(QObject* target, const QByteArray& property, QObject* parent = nullptr);
    ~Animation() override;

    QObject* target() const { return _target; }
    QByteArray propertyName() const { return _property; }
    void setStartValue(const QVariant& value) { _from = value; }  // unset: the property's value at start()
    void setEndValue(const QVariant& value) { _to = value; }
    QVariant endValue() const { return _to; }
    int duration() const { return _duration; }
    void setDuration(int ms) { _duration = ms; }
    void setEasingCurve(const QEasingCurve& curve) { _easing = curve; }

    void start();  // restarts when running; a duration of 0 or less ends at once
    void stop();
    void end();
    bool isRunning() const { return _running; }
    int currentTime() const;

    // Every animation now running on target.
    static QList<Animation*> runningOn(const QObject* target);
    // Stops every animation running on target (each stays where it is).
    static void stopAll(const QObject* target);

    // Animates target.property to value over duration ms, deleting itself when done or stopped.
    static Animation* animate(QObject* target, const QByteArray& property, const QVariant& value, int durationMs,
                              const QEasingCurve& easing = QEasingCurve::OutQuad);

    void setDeleteWhenDone(bool deleteWhenDone) { _deleteWhenDone = deleteWhenDone; }

Q_SIGNALS:
    void finished();

private:
    void tick();
    void scheduleTick();
    void finish();

    QPointer<QObject> _target;
    QByteArray _property;
    QVariant _from;
    QVariant _to;
    int _duration = 250;
    QEasingCurve _easing = QEasingCurve::OutQuad;
    QPropertyAnimation* _anim = nullptr;
    Timer* _timer;
    qint64 _startedAt = 0;
    bool _running = false;
    bool _deleteWhenDone = false;
};

} // namespace platform
