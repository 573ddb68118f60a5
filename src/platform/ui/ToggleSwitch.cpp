/*
 * Paints a two-state switch and flips it on a tap. A press records where it began, and the release
 * decides whether it was a tap; both the tap and code go through setSelected(), which repaints and
 * signals, and the tap adds an event of its own.
 */
#include "platform/ui/ToggleSwitch.h"

#include "platform/ui/DesignMetrics.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>

namespace platform {

ToggleSwitch::ToggleSwitch(QWidget* parent) : UIComponent(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

void ToggleSwitch::setSelected(bool selected) {
    if (selected == _selected) return;
    _selected = selected;
    update();
    Q_EMIT selectedChanged();
}

QSize ToggleSwitch::measure() const { return QSize(DesignMetrics::px(100), DesignMetrics::px(50)); }

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSize want = measure();
    const QRectF track(0, (height() - want.height()) / 2.0, std::min(width(), want.width()), want.height());
    const double r = track.height() / 2;
    QColor on = styleColor(QStringLiteral("accentColor"), QColor(0x00A1E0));
    QColor off = styleColor(QStringLiteral("chromeColor"), QColor(0xCCCDCE));
    if (!isEnabled()) {
        on.setAlphaF(0.5f);
        off.setAlphaF(0.5f);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(_selected ? on : off);
    p.drawRoundedRect(track, r, r);
    // With a track of 100 x 50 and a scale of 1 the inset is 4 and the thumb 42 across; it starts
    // at 4 when off and at 100 - 4 - 42 = 54 when on.
    const double inset = DesignMetrics::scale() * 4;
    const double d = track.height() - 2 * inset;
    const double x = _selected ? track.right() - inset - d : track.left() + inset;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + inset, d, d));
}

void ToggleSwitch::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        event->ignore();
        return;
    }
    _pressed = true;
    _pressAt = event->position().toPoint();
    event->accept();
}

void ToggleSwitch::mouseReleaseEvent(QMouseEvent* event) {
    if (!_pressed || event->button() != Qt::LeftButton) return;
    _pressed = false;
    const QPoint at = event->position().toPoint();
    // A release outside the widget, or one that travelled further than the platform's drag
    // distance, counts as a drag and flips nothing.
    if (!rect().contains(at) || (at - _pressAt).manhattanLength() > QGuiApplication::styleHints()->startDragDistance())
        return;
    setSelected(!_selected);
    // Dispatched after the flip, so listeners read the new state.
    dispatchEvent(Event(CHANGE));
}

} // namespace platform
