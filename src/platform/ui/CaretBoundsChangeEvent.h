#pragma once

#include "platform/ui/CancelableEvent.h"

#include <QRectF>

namespace platform {

// The caret of a text box moved ("caretBoundsChange"): its previous and its new rectangle in the
// box's skin coordinates. Enclosing scrollers use it to keep the caret clear of the keyboard.
class CaretBoundsChangeEvent : public CancelableEvent {
public:
    static inline const QString CARET_BOUNDS_CHANGE = QStringLiteral("caretBoundsChange");

    CaretBoundsChangeEvent(QString type, bool bubbles, bool cancelable, QRectF oldBounds, QRectF newBounds)
        : CancelableEvent(std::move(type), bubbles, cancelable), _old(oldBounds), _new(newBounds) {}
    QRectF oldCaretBounds() const { return _old; }
    QRectF newCaretBounds() const { return _new; }
    std::unique_ptr<Event> clone() const override { return std::make_unique<CaretBoundsChangeEvent>(*this); }

private:
    QRectF _old;
    QRectF _new;
};

} // namespace platform
