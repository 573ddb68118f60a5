#pragma once

#include "platform/ui/CancelableEvent.h"

#include <Qt>

namespace platform {

// "keyDown", raised on the Stage for every key press inside it. Qt::Key_Back, Escape and
// Alt+Left all arrive with keyCode BACK. A listener that handles the key calls preventDefault()
// (the key's default handling then does not run) and usually stopImmediatePropagation().
class KeyboardEvent : public CancelableEvent {
public:
    static inline const QString KEY_DOWN = QStringLiteral("keyDown");
    static constexpr int BACK = Qt::Key_Back;

    KeyboardEvent(QString type, int keyCode, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
        : CancelableEvent(std::move(type), false, true), _keyCode(keyCode), _modifiers(modifiers) {}

    int keyCode() const { return _keyCode; }
    Qt::KeyboardModifiers modifiers() const { return _modifiers; }
    bool isBackKey() const { return _keyCode == BACK; }

    std::unique_ptr<Event> clone() const override { return std::make_unique<KeyboardEvent>(*this); }

private:
    int _keyCode;
    Qt::KeyboardModifiers _modifiers;
};

} // namespace platform
