/*
 * Drives a paused QPropertyAnimation by hand from Clock time. start() registers the animation
 * under its target and schedules a tick; each tick sets the current time and schedules the next,
 * until the duration has passed and finish() writes the end value. stop() and finish() both clear
 * _running before they touch the Qt animation, so its state signal does not re-enter stop().
 */
#include "platform/ui/Animation.h"

#include "platform/runtime/Clock.h"
#include "platform/runtime/Timer.h"

#include <QMultiHash>
#include <QPropertyAnimation>

namespace platform {

namespace {
constexpr int kFrameMs = 16;

QMultiHash<const QObject*, Animation*>& registry() {
    static QMultiHash<const QObject*, Animation*> running;
    return running;
}
} // namespace

Animation::Animation(QObject* target, const QByteArray& property, QObject* parent)
    : QObject(parent ? parent : target), _target(target), _property(property), _timer(new Timer(kFrameMs, 1, this)) {
    connect(_timer, &Timer::timer, this, &Animation::tick);
}

Animation::~Animation() {
    // By value: the target may already be gone.
    for (auto it = registry().begin(); it != registry().end();) {
        if (it.value() == this)
            it = registry().erase(it);
        else
            ++it;
    }
}

void Animation::start() {
    if (_running) stop();
    if (!_target) return;
    delete _anim;
    _anim = new QPropertyAnimation(_target, _property, this);
    // Whoever stops the Qt animation from outside (stopping every animation under a component
    // does) stops this one where it stands; otherwise its own timer would run it on to the end.
    connect(_anim, &QAbstractAnimation::stateChanged, this, [this](QAbstractAnimation::State now) {
        if (now == QAbstractAnimation::Stopped && _running) stop();
    });
    // QVariantAnimation rejects a negative duration, so at least 1 ms is set here; a duration of 0
    // or less is finished below.
    _anim->setDuration(std::max(1, _duration));
    _anim->setEasingCurve(_easing);
    _anim->setStartValue(_from.isValid() ? _from : _target->property(_property.constData()));
    _anim->setEndValue(_to);
    // The animation is kept paused and moved by hand, so Qt's own animation timer never drives it.
    _anim->start();
    _anim->pause();
    _running = true;
    registry().insert(_target.data(), this);
    _startedAt = Clock::elapsedMs();
    if (_duration <= 0) {
        finish();
        return;
    }
    scheduleTick();
}

int Animation::currentTime() const {
    if (!_running) return 0;
    return static_cast<int>(std::min<qint64>(_duration, Clock::elapsedMs() - _startedAt));
}

void Animation::scheduleTick() {
    // The last delay is shortened to land on the end: with 250 ms, 240 elapsed leaves 10, not 16.
    // A late tick gives a negative rest, clamped to 0.
    const qint64 remaining = _duration - (Clock::elapsedMs() - _startedAt);
    _timer->setDelay(static_cast<int>(std::clamp<qint64>(remaining, 0, kFrameMs)));
    _timer->reset();
    _timer->start();
}

void Animation::tick() {
    if (!_running) return;
    // The target can go first when the animation has another parent.
    if (!_target) {
        stop();
        return;
    }
    if (Clock::elapsedMs() - _startedAt >= _duration) {
        finish();
        return;
    }
    _anim->setCurrentTime(currentTime());
    scheduleTick();
}

void Animation::stop() {
    if (!_running) return;
    _running = false;
    _timer->stop();
    registry().remove(_target.data(), this);
    if (_anim) _anim->stop();
    // Deletion is deferred because stop() can be running inside a signal of its own timer or Qt
    // animation.
    if (_deleteWhenDone) deleteLater();
}

void Animation::end() {
    if (_running) finish();
}

void Animation::finish() {
    _running = false;
    _timer->stop();
    registry().remove(_target.data(), this);
    // The end value is written before finished() goes out, so handlers already see it.
    if (_target) _target->setProperty(_property.constData(), _to);
    if (_anim) _anim->stop();
    guarded("Animation.finished", [&] { Q_EMIT finished(); });
    if (_deleteWhenDone) deleteLater();
}

QList<Animation*> Animation::runningOn(const QObject* target) { return registry().values(target); }

void Animation::stopAll(const QObject* target) {
    // values() returns a copy, so stop() may remove entries from the registry during the loop.
    for (Animation* a : registry().values(target)) a->stop();
}

Animation* Animation::animate(QObject* target, const QByteArray& property, const QVariant& value, int durationMs,
                              const QEasingCurve& easing) {
    auto* a = new Animation(target, property);
    a->setEndValue(value);
    a->setDuration(durationMs);
    a->setEasingCurve(easing);
    a->setDeleteWhenDone(true);
    // With a duration of 0 or less, finished() is emitted inside this call, before the caller can
    // connect to it; the returned pointer lives on until the deferred delete runs.
    a->start();
    return a;
}

} // namespace platform
