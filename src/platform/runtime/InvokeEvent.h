#pragma once

#include "platform/events/Event.h"

#include <QString>
#include <QStringList>

namespace platform {

// The application was invoked: at launch with the command line, later by whatever opened it again.
class InvokeEvent : public Event {
public:
    static inline const QString INVOKE = QStringLiteral("invoke");

    InvokeEvent(QString reason, QStringList arguments)
        : Event(INVOKE), _reason(std::move(reason)), _arguments(std::move(arguments)) {}

    const QString& reason() const { return _reason; }
    const QStringList& arguments() const { return _arguments; }

    std::unique_ptr<Event> clone() const override { return std::make_unique<InvokeEvent>(*this); }

private:
    QString _reason;
    QStringList _arguments;
};

} // namespace platform
