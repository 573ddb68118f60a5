/*
 * Shows communication errors in a strip that fades on a timeline of key frames. An error arrives
 * as a WCF event or, when the strip joins the stage, from WCF's stored last error; both lead to
 * play(), which queues startFade() for later. One animation then drives fadeTime in milliseconds,
 * and setFadeTime() turns that time into an opacity. Two things cancel earlier work: _fadeRequest
 * outdates a fade still queued, and stopping _fade ends the one running.
 */
#include "views/ErrorNotification.h"

#include "WCF.h"
#include "events/ErrorEvent.h"
#include "logging/LogHelper.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/Animation.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"

#include <QMouseEvent>
#include "platform/ui/Stage.h"

using platform::DesignMetrics;

namespace {
constexpr int STRIP_HEIGHT = 88;
}

// Each pair is a time in milliseconds and the opacity reached then, with times ascending. A new
// Fade value needs its own non-empty list, because duration() and setFadeTime() both call last()
// on the result.
QList<QPair<int, double>> ErrorNotification::keyFrames(Fade fade) {
    switch (fade) {
    case Fade::Show: return {{0, 0.0}, {100, 1.0}, {5000, 1.0}, {5100, 0.0}};
    case Fade::DelayHide: return {{0, 1.0}, {5000, 1.0}, {5100, 0.0}};
    case Fade::Hide: return {{0, 1.0}, {100, 0.0}};
    }
    return {};
}

// The last key frame's time is the length: 5100 ms for Show and DelayHide, 100 ms for Hide.
int ErrorNotification::duration(Fade fade) { return keyFrames(fade).last().first; }

ErrorNotification::ErrorNotification(QWidget* parent)
    : NotificationStrip(QStringLiteral("errorNotification"), QStringLiteral("lblError"),
                        QStringLiteral("errorNotificationText"), {QColor(0xB3261E), QColor(0x7A1712)}, parent) {
    addEventListener(UIComponent::ADDED_TO_STAGE, [this](platform::Event&) { onAddedToStage(); }, this);
    addEventListener(UIComponent::REMOVED_FROM_STAGE, [this](platform::Event&) { onRemovedFromStage(); }, this);
    addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { hide(); }, this);
    setVisible(false);
}

void ErrorNotification::setErrorMessage(const QString& text) {
    // The label is compared too, so a label whose text was changed elsewhere is still brought back
    // to this message.
    if (text == _errorMessage && label()->text() == text) return;
    _errorMessage = text;
    label()->setText(text);
    Q_EMIT ErrorMessageChanged();
}

void ErrorNotification::onAddedToStage() {
    WCF& wcf = WCF::Instance();
    // Keeps a repeated stage event from registering a second listener, which would handle every
    // error twice.
    if (!_listening) {
        _listening = true;
        wcf.addEventListener(QString::fromLatin1(WCF::COMMUNICATION_ERROR), [this](platform::Event& e) {
            const auto* error = dynamic_cast<const ErrorEvent*>(&e);
            onCommunicationError(error ? error->text() : QString());
        }, this);
    }
    setIncludeInLayout(false);
    setVisible(false);
    // The strip appears at full opacity straight away, then DelayHide holds it for 5000 ms and
    // fades it over the last 100.
    if (!wcf.LastError().isEmpty()) {
        setErrorMessage(wcf.LastError());
        setVisible(true);
        setAlpha(1);
        delayHide();
    }
}

void ErrorNotification::onRemovedFromStage() {
    if (!_listening) return;
    _listening = false;
    WCF::Instance().removeEventListeners(QString::fromLatin1(WCF::COMMUNICATION_ERROR), this);
    if (_fade) _fade->stop();
}

void ErrorNotification::onCommunicationError(const QString& text) {
    setErrorMessage(text);
    const bool visible = !text.isEmpty();
    if (!visible) {
        // For an empty text, raising the request number drops a fade still queued, which would
        // otherwise make the strip visible again.
        ++_fadeRequest;
        if (_fade) _fade->stop();
    }
    setVisible(visible);
    if (visible) show();
}

void ErrorNotification::showWarning() {
    ++_fadeRequest;
    if (_fade) {
        // Disconnected before stopping, so fadeEnded() cannot run for this fade and hide the
        // warning.
        disconnect(_fade, nullptr, this, nullptr);
        _fade->stop();
    }
    setAlpha(1);
    setVisible(true);
}

void ErrorNotification::show() { play(Fade::Show); }
void ErrorNotification::hide() { play(Fade::Hide); }
void ErrorNotification::delayHide() { play(Fade::DelayHide); }

void ErrorNotification::play(Fade fade) {
    // If show() takes request 4 and hide() follows before the queued call runs, the number is 5:
    // the first call finds a mismatch and does nothing, and only the hide starts.
    setVisible(true);
    // A later request (a fade, or an empty error) wins over one still waiting for its frame.
    const int request = ++_fadeRequest;
    const QPointer<ErrorNotification> self = this;
    platform::callLater(this, [self, fade, request] {
        if (self && self->_fadeRequest == request) self->startFade(fade);
    });
}

void ErrorNotification::startFade(Fade fade) {
    if (_fade) {
        // The running fade stops where it is; its end no longer hides the strip.
        disconnect(_fade, nullptr, this, nullptr);
        _fade->stop();
    }
    // Must be set before setFadeTime(0), which reads the frames of _playing: Show then starts at
    // opacity 0, the other two at 1.
    _playing = fade;
    setVisible(true);
    setFadeTime(0);
    auto* animation = new platform::Animation(this, "fadeTime", this);
    animation->setStartValue(0.0);
    // End value and duration are the same number and the curve is linear, so fadeTime equals the
    // elapsed milliseconds and can be compared directly with the key frames.
    animation->setEndValue(static_cast<double>(duration(fade)));
    animation->setDuration(duration(fade));
    animation->setEasingCurve(QEasingCurve::Linear);
    animation->setDeleteWhenDone(true);
    // Passing this as the context object is what lets disconnect(_fade, nullptr, this, nullptr)
    // remove the handler later.
    connect(animation, &platform::Animation::finished, this, [this] { fadeEnded(); });
    _fade = animation;
    animation->start();
}

// False while a fade is merely queued by play(), and also once the finished animation has been
// deleted, as the QPointer is then null.
bool ErrorNotification::isFading() const { return _fade && _fade->isRunning(); }

// Finds the first frame at or after ms and interpolates from the one before. For Show, 50 ms gives
// 0.5 on the way in, 3000 gives 1 and 5050 gives 0.5 on the way out; a time past the end keeps the
// last frame's opacity.
void ErrorNotification::setFadeTime(double ms) {
    _fadeTime = ms;
    const QList<QPair<int, double>> frames = keyFrames(_playing);
    double opacity = frames.last().second;
    for (int i = 1; i < frames.size(); ++i) {
        if (ms <= frames[i].first) {
            const double span = frames[i].first - frames[i - 1].first;
            const double t = span > 0 ? (ms - frames[i - 1].first) / span : 1.0;
            opacity = frames[i - 1].second + (frames[i].second - frames[i - 1].second) * std::clamp(t, 0.0, 1.0);
            break;
        }
    }
    setAlpha(opacity);
}

void ErrorNotification::fadeEnded() {
    try {
        setVisible(false);
        // The strip made visible directly (the not-connected warning) shows at full strength again.
        setAlpha(1);
        // Cleared so that the next strip to join the stage does not show the same error again.
        WCF::Instance().setLastError(QString());
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ErrorNotification.fadeEnded: exception {0}"), e.what());
    }
}

// Spans the parent's width, or 750 design pixels when there is no parent.
QSize ErrorNotification::measure() const {
    return {parentWidget() ? parentWidget()->width() : DesignMetrics::px(750), DesignMetrics::px(STRIP_HEIGHT)};
}

void ErrorNotification::tapped(QMouseEvent* event) {
    // A tap on the strip, as a button raises one.
    QPoint stagePos;
    if (platform::Stage* s = stage()) stagePos = mapTo(s, event->position().toPoint());
    // Raises the CLICK that the constructor's listener answers with hide(); without a stage the
    // position stays at (0, 0).
    dispatchEvent(platform::MouseEvent(platform::MouseEvent::CLICK, stagePos, this));
}
