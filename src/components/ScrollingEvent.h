#pragma once

#include "platform/events/Event.h"

// The start (and, for listeners that want it, the stop) of a touch scroll of a list.
class ScrollingEvent : public platform::Event {
public:
    static inline const QString SCROLLING_STARTED = QStringLiteral("SCROLLING_STARTED");
    static inline const QString SCROLLING_STOPPED = QStringLiteral("SCROLLING_STOPPED");

    explicit ScrollingEvent(QString type, bool bubbles = false, bool cancelable = false)
        : Event(std::move(type), bubbles, cancelable) {}
    std::unique_ptr<Event> clone() const override { return std::make_unique<ScrollingEvent>(*this); }
};
