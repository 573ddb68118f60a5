#pragma once

#include "platform/events/Event.h"

#include <QString>
#include <exception>

namespace platform {

// An error that escaped the code a dispatch point called (an event listener, a timer, a
// deferred call, a slot reached from the event loop), handed to the last-resort handler.
class UncaughtErrorEvent : public Event {
public:
    static inline const QString UNCAUGHT_ERROR = QStringLiteral("uncaughtError");

    UncaughtErrorEvent(QString where, std::exception_ptr error)
        : Event(UNCAUGHT_ERROR), _where(std::move(where)), _error(std::move(error)) {}

    // The dispatch point that caught it.
    const QString& where() const { return _where; }
    // What was thrown; rethrow it to look at it.
    const std::exception_ptr& error() const { return _error; }

    std::unique_ptr<Event> clone() const override { return std::make_unique<UncaughtErrorEvent>(*this); }

private:
    QString _where;
    std::exception_ptr _error;
};

} // namespace platform
