#pragma once

#include "platform/events/Event.h"

#include <QString>

// A screen report of the device utility extension.
class UtilityEvent : public platform::Event {
public:
    // The event type.
    static inline const QString UtilityEventHandlerId = QStringLiteral("UTILITY_EVENT_HANDLER_ID");
    // The native status code of screen reports.
    static inline const QString UtilityEventHandler = QStringLiteral("UTILITY_EVENT_HANDLER");

    UtilityEvent(const QString& type, const QString& state, bool bubbles = false, bool cancelable = false)
        : platform::Event(type, bubbles, cancelable), _state(state), _type(type) {}

    const QString& getState() const { return _state; }
    const QString& getType() const { return _type; }

    std::unique_ptr<platform::Event> clone() const override { return std::make_unique<UtilityEvent>(*this); }

private:
    QString _state;
    QString _type;
};
