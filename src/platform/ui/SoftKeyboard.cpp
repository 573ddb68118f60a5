/*
 * Holds whether the keyboard is open, its rectangle and the widget it was opened for, and tells
 * that widget about changes. open() first asks with a cancelable event, then records the new state
 * and sends the second event only if nobody prevented it. close() clears the state and then
 * notifies the remembered widget, not the one focused by then.
 */
#include "platform/ui/SoftKeyboard.h"

#include "platform/events/EventDispatcher.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/SoftKeyboardEvent.h"

#include <QApplication>
#include <QInputMethod>
#include <QWidget>

namespace platform {

namespace {
EventDispatcher* dispatcherOf(QWidget* w) { return w ? dynamic_cast<EventDispatcher*>(w) : nullptr; }
} // namespace

SoftKeyboard& SoftKeyboard::instance() {
    static SoftKeyboard* keyboard = new SoftKeyboard;  // lives for the process
    return *keyboard;
}

SoftKeyboard::SoftKeyboard() {
    if (QInputMethod* im = QGuiApplication::inputMethod())
        connect(im, &QInputMethod::visibleChanged, this, [this] { onInputMethodVisible(); });
}

void SoftKeyboard::onInputMethodVisible() {
    QInputMethod* im = QGuiApplication::inputMethod();
    if (!im) return;
    if (im->isVisible())
        open(im->keyboardRectangle());
    else
        close();
}

QRectF SoftKeyboard::keyboardRect() const { return _open ? _rect : QRectF(); }

bool SoftKeyboard::open(const QRectF& rect, QWidget* target) {
    QWidget* field = target ? target : QApplication::focusWidget();
    // A field that is no EventDispatcher hears nothing and cannot refuse, so the keyboard still
    // counts as open.
    EventDispatcher* d = dispatcherOf(field);
    bool allowed = true;
    guarded("SoftKeyboard.open", [&] {
        if (d) {
            SoftKeyboardEvent activating(SoftKeyboardEvent::SOFT_KEYBOARD_ACTIVATING, true);
            d->dispatchEvent(activating);
            allowed = !activating.isDefaultPrevented();
        }
        if (!allowed) return;
        _open = true;
        _rect = rect;
        _target = field;
        if (d) d->dispatchEvent(SoftKeyboardEvent(SoftKeyboardEvent::SOFT_KEYBOARD_ACTIVATE));
    });
    return allowed;
}

void SoftKeyboard::close() {
    if (!_open) return;
    _open = false;
    _rect = QRectF();
    // The widget is copied out because _target is cleared before the event; a listener that calls
    // close() again then returns at the first check.
    QWidget* field = _target;
    _target = nullptr;
    guarded("SoftKeyboard.close", [&] {
        if (EventDispatcher* d = dispatcherOf(field))
            d->dispatchEvent(SoftKeyboardEvent(SoftKeyboardEvent::SOFT_KEYBOARD_DEACTIVATE));
    });
}

} // namespace platform
