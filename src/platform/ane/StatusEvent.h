#pragma once

#include "platform/events/Event.h"

#include <QString>

namespace platform::ane {

// A status notification from an extension's native side: a code naming what happened and a
// level carrying its detail. Delivered to the context's listeners of STATUS, one turn later.
class StatusEvent : public Event {
public:
    static inline const QString STATUS = QStringLiteral("status");

    StatusEvent(QString code, QString level)
        : Event(STATUS), _code(std::move(code)), _level(std::move(level)) {}

    const QString& code() const { return _code; }
    const QString& level() const { return _level; }

    std::unique_ptr<Event> clone() const override { return std::make_unique<StatusEvent>(*this); }

private:
    QString _code;
    QString _level;
};

} // namespace platform::ane
