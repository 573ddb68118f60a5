#pragma once

#include "platform/events/Event.h"

namespace platform {

// An event whose default action a listener may prevent. The toolkit checks isDefaultPrevented()
// after the dispatch returns (a refused tab change, a back key that a popup consumed).
// preventDefault() does nothing on an event made with cancelable = false.
class CancelableEvent : public Event {
public:
    explicit CancelableEvent(QString type, bool bubbles = false, bool cancelable = true)
        : Event(std::move(type), bubbles, cancelable) {}

    void preventDefault() {
        if (cancelable()) _prevented = true;
    }
    bool isDefaultPrevented() const { return _prevented; }

    std::unique_ptr<Event> clone() const override { return std::make_unique<CancelableEvent>(*this); }

private:
    bool _prevented = false;
};

} // namespace platform
