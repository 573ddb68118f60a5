#pragma once

#include "platform/events/Event.h"

namespace platform::rtmp {

// Something the peer sent could not be delivered (a method the client object lacks, a data
// message nobody takes, a callback that failed).
class AsyncErrorEvent : public Event {
public:
    static constexpr const char ASYNC_ERROR[] = "asyncError";

    explicit AsyncErrorEvent(QString text) : Event(QString::fromLatin1(ASYNC_ERROR)), _text(std::move(text)) {}
    const QString& text() const { return _text; }

    std::unique_ptr<Event> clone() const override { return std::make_unique<AsyncErrorEvent>(*this); }

private:
    QString _text;
};

} // namespace platform::rtmp
