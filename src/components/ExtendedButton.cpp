#include "components/ExtendedButton.h"

#include "platform/runtime/Timer.h"
#include "platform/ui/MouseEvent.h"

#include <QMouseEvent>

ExtendedButton::ExtendedButton(QWidget* parent) : Button(parent), _timer(new platform::Timer(PRESS_AND_HOLD_DELAY, 1, this)) {
    connect(_timer, &platform::Timer::timer, this, [this] { onTimer(); });
    // Attached before any screen can attach its own click handler, so a swallowed click reaches
    // none of them.
    addEventListener(
        platform::MouseEvent::CLICK,
        [this](platform::Event& e) {
            if (_fired && _pressAndHoldCancelsClick) e.stopImmediatePropagation();
        },
        this);
}

ExtendedButton::ExtendedButton(const QString& label, QWidget* parent) : ExtendedButton(parent) { setLabel(label); }

void ExtendedButton::mousePressEvent(QMouseEvent* event) {
    Button::mousePressEvent(event);
    if (!event->isAccepted()) return;
    _timer->reset();
    _fired = false;
    _timer->start();
}

void ExtendedButton::mouseReleaseEvent(QMouseEvent* event) {
    // Released on the button or beside it: the hold is over either way.
    _timer->reset();
    Button::mouseReleaseEvent(event);
}

void ExtendedButton::onTimer() {
    if (!hasEventListener(PRESS_AND_HOLD)) return;
    _fired = true;
    dispatchEvent(platform::Event(PRESS_AND_HOLD));
}
