#pragma once

#include "platform/ui/CancelableEvent.h"

namespace platform {

// The soft keyboard about to open ("softKeyboardActivating", cancelable: a listener that
// prevents it keeps the keyboard closed), open ("softKeyboardActivate") or closed
// ("softKeyboardDeactivate"), raised on the focused text field.
class SoftKeyboardEvent : public CancelableEvent {
public:
    static inline const QString SOFT_KEYBOARD_ACTIVATING = QStringLiteral("softKeyboardActivating");
    static inline const QString SOFT_KEYBOARD_ACTIVATE = QStringLiteral("softKeyboardActivate");
    static inline const QString SOFT_KEYBOARD_DEACTIVATE = QStringLiteral("softKeyboardDeactivate");

    explicit SoftKeyboardEvent(QString type, bool cancelable = false) : CancelableEvent(std::move(type), false, cancelable) {}
    std::unique_ptr<Event> clone() const override { return std::make_unique<SoftKeyboardEvent>(*this); }
};

} // namespace platform
