/*
 * Turns mouse input into skin states and a click event. _pressed lasts from an accepted left press
 * until the left button is released, while _down also follows whether the pointer is still on the
 * button. Changes to _down or _hovered call invalidateSkinState(), and getCurrentSkinState()
 * derives the state name from them.
 */
#include "platform/ui/Button.h"

#include "platform/ui/ButtonSkin.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/Stage.h"

#include <QMouseEvent>

namespace platform {

Button::Button(QWidget* parent) : SkinnableComponent(parent) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
}

Button::Button(const QString& label, QWidget* parent) : Button(parent) { _label = label; }

void Button::setLabel(const QString& label) {
    if (label == _label) return;
    _label = label;
    updateGeometry();
    Q_EMIT labelChanged();
}

// A path and an image replace each other: this drops the old image, and setIcon() clears the path.
void Button::setIconSource(const QString& source) {
    _iconSource = source;
    _icon = QImage();
    updateGeometry();
    Q_EMIT iconChanged();
}

void Button::setIcon(const QImage& icon) {
    _iconSource.clear();
    _icon = icon;
    updateGeometry();
    Q_EMIT iconChanged();
}

// The order sets the priority: disabled hides a press, and a press hides hovering.
QString Button::getCurrentSkinState() const {
    if (!isEnabled()) return QStringLiteral("disabled");
    if (_down) return QStringLiteral("down");
    if (_hovered) return QStringLiteral("over");
    return QStringLiteral("up");
}

Skin* Button::createDefaultSkin() { return new ButtonSkin; }

void Button::click() {
    if (!isEnabled()) return;
    // Stays at 0, 0 when the button is on no stage.
    QPoint stagePos;
    if (Stage* s = stage()) stagePos = mapTo(s, rect().center());
    dispatchEvent(MouseEvent(MouseEvent::CLICK, stagePos, this));
}

void Button::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !hitTest(event->position().toPoint())) {
        // An ignored press goes on to the parent widget, so the area outside hitTest() does not
        // swallow it.
        event->ignore();
        return;
    }
    _pressed = true;
    _down = true;
    invalidateSkinState();
    event->accept();
}

void Button::mouseMoveEvent(QMouseEvent* event) {
    if (!_pressed) return;
    const bool inside = hitTest(event->position().toPoint());
    // Dragging off the button lifts it and dragging back presses it again, with the skin told only
    // when that changes.
    if (inside != _down) {
        _down = inside;
        invalidateSkinState();
    }
}

void Button::mouseReleaseEvent(QMouseEvent* event) {
    if (!_pressed || event->button() != Qt::LeftButton) return;
    _pressed = false;
    const bool inside = hitTest(event->position().toPoint());
    _down = false;
    invalidateSkinState();
    // Comes last, so click listeners find the button already released.
    if (inside) click();
}

void Button::enterEvent(QEnterEvent* event) {
    SkinnableComponent::enterEvent(event);
    _hovered = true;
    invalidateSkinState();
}

void Button::leaveEvent(QEvent* event) {
    SkinnableComponent::leaveEvent(event);
    _hovered = false;
    invalidateSkinState();
}

} // namespace platform
