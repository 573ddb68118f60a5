/*
 * Passes left-button input from an application-wide event filter to a QScroller and moves the
 * viewport as it answers. QScroller asks for the range and position with a ScrollPrepare event,
 * then sends Scroll events carrying each new position. The wheel and scrollTo() go round it: they
 * stop any running motion and set the position directly. _dragging follows QScroller's state and
 * decides whether the rows see mouse moves.
 */
#include "platform/ui/Scroller.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Viewport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollEvent>
#include <QScrollPrepareEvent>
#include <QScroller>
#include <QScrollerProperties>
#include <QWheelEvent>

namespace platform {

Scroller::Scroller(QWidget* parent) : UIComponent(parent) {
    // The scroller is fed the presses, moves and releases over it by hand rather than through a
    // grabbed gesture: Qt's gesture manager never frees the recognizer of a scroller that saw no
    // gesture, and rows must keep seeing their own presses for taps.
    _scroller = QScroller::scroller(this);
    // Rows are the ones that receive the mouse events, so the filter sits on the application and
    // eventFilter() picks out those within this widget.
    qApp->installEventFilter(this);
    QScrollerProperties props = _scroller->scrollerProperties();
    // Presses reach the rows at once; a row taps only when no drag followed.
    props.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0);
    props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, QScrollerProperties::OvershootAlwaysOn);
    props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
    props.setScrollMetric(QScrollerProperties::OvershootDragResistanceFactor, 0.5);
    props.setScrollMetric(QScrollerProperties::OvershootDragDistanceFactor, 0.3);
    _scroller->setScrollerProperties(props);
    connect(_scroller, &QScroller::stateChanged, this, [this](QScroller::State s) { onStateChanged(s); });
}

Scroller::~Scroller() { qApp->removeEventFilter(this); }

bool Scroller::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return false;
    // Qt also delivers mouse events to window objects, which are not widgets and must not be cast
    // to one.
    if (!watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w != this && !isAncestorOf(w)) return false;
    auto* me = static_cast<QMouseEvent*>(event);
    // Each event once, however far Qt passes it up to parents.
    if (me->timestamp() == _lastTimestamp && type == _lastType && me->globalPosition() == _lastGlobal) return false;
    _lastTimestamp = me->timestamp();
    _lastType = type;
    _lastGlobal = me->globalPosition();
    // The event's local position belongs to the widget that got it; QScroller needs all positions
    // in this widget's coordinates.
    const QPointF pos = mapFromGlobal(me->globalPosition());
    if (type == QEvent::MouseButtonPress) {
        if (me->button() == Qt::LeftButton) _scroller->handleInput(QScroller::InputPress, pos, me->timestamp());
        // Presses and releases are always let through, so a row can see both ends of a tap.
        return false;
    }
    if (type == QEvent::MouseMove) {
        if (!(me->buttons() & Qt::LeftButton)) return false;
        // While the content follows the finger, the rows beneath see no moves.
        return _scroller->handleInput(QScroller::InputMove, pos, me->timestamp()) && _dragging;
    }
    if (me->button() == Qt::LeftButton) _scroller->handleInput(QScroller::InputRelease, pos, me->timestamp());
    return false;
}

void Scroller::setViewport(Viewport* viewport) {
    if (viewport == _viewport) return;
    // The old viewport is deleted here, so callers must not keep using it after a replacement.
    delete _viewport;
    _viewport = viewport;
    if (!viewport) return;
    viewport->setParent(this);
    viewport->setGeometry(rect());
    viewport->show();
}

void Scroller::updateDisplayList(int width, int height) {
    if (_viewport) _viewport->setGeometry(0, 0, width, height);
}

void Scroller::onStateChanged(int state) {
    // Only Dragging counts. Going from Dragging to a kinetic Scrolling ends the interaction
    // although the content still moves, and a press without a drag raises nothing.
    const bool dragging = state == QScroller::Dragging;
    if (dragging == _dragging) return;
    _dragging = dragging;
    dispatchEvent(Event(dragging ? TOUCH_INTERACTION_START : TOUCH_INTERACTION_END));
}

void Scroller::stopAnimations() {
    // Two things can move the content, the QScroller and Animations on the viewport; leaving
    // either running would overwrite a position set afterwards.
    _scroller->stop();
    if (_viewport) Animation::stopAll(_viewport);
}

void Scroller::scrollTo(double position) {
    stopAnimations();
    if (_viewport) _viewport->setVerticalScrollPosition(position);
}

void Scroller::settle() {
    if (!_viewport) return;
    const double p = _viewport->verticalScrollPosition();
    // With a maximum of 300, a position of -40 goes to 0 and 340 goes to 300; one within range is
    // left untouched.
    const double clamped = std::clamp(p, 0.0, static_cast<double>(_viewport->maxVerticalScrollPosition()));
    if (clamped != p) _viewport->setVerticalScrollPosition(clamped);
}

bool Scroller::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ScrollPrepare: {
        auto* se = static_cast<QScrollPrepareEvent*>(event);
        // QScroller starts no scroll unless the prepare event is accepted.
        if (!_viewport) return false;
        se->setViewportSize(QSizeF(size()));
        // The zero width leaves no horizontal range, so only vertical movement results.
        se->setContentPosRange(QRectF(0, 0, 0, _viewport->maxVerticalScrollPosition()));
        se->setContentPos(QPointF(0, _viewport->verticalScrollPosition()));
        se->accept();
        return true;
    }
    case QEvent::Scroll: {
        auto* se = static_cast<QScrollEvent*>(event);
        // Overshoot is signed and comes apart from the content position: at the top, 0 with an
        // overshoot of -30 puts the viewport at -30, which shows the pull past the end.
        if (_viewport) _viewport->setVerticalScrollPosition(se->contentPos().y() + se->overshootDistance().y());
        return true;
    }
    default:
        return UIComponent::event(event);
    }
}

void Scroller::wheelEvent(QWheelEvent* event) {
    if (!_viewport) return;
    // A wheel notch is 120 units, positive when turned away from the user, hence the minus. One
    // notch moves three tenths of the viewport height: 120 pixels for a height of 400.
    const double step = -event->angleDelta().y() / 120.0 * 3 * _viewport->height() / 10.0;
    const double target = std::clamp(_viewport->verticalScrollPosition() + step, 0.0,
                                     static_cast<double>(_viewport->maxVerticalScrollPosition()));
    scrollTo(target);
    event->accept();
}

} // namespace platform
