#pragma once

#include "platform/events/Event.h"

#include <QString>

namespace platform::media {

// The answer to a permission request: "granted" or "denied".
class PermissionEvent : public Event {
public:
    PermissionEvent(const QString& type, QString status) : Event(type), _status(std::move(status)) {}
    const QString& status() const { return _status; }
    std::unique_ptr<Event> clone() const override { return std::make_unique<PermissionEvent>(*this); }

private:
    QString _status;
};

} // namespace platform::media
