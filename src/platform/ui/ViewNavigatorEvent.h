#pragma once

#include "platform/events/Event.h"

namespace platform {

// "removing", raised on a view just before a navigation takes it off the screen (it is being
// popped, covered by a push, or replaced); action names that navigation.
class ViewNavigatorEvent : public Event {
public:
    static inline const QString REMOVING = QStringLiteral("removing");

    static inline const QString PUSH = QStringLiteral("push");
    static inline const QString POP = QStringLiteral("pop");
    static inline const QString POP_TO_FIRST = QStringLiteral("popToFirst");
    static inline const QString POP_ALL = QStringLiteral("popAll");
    static inline const QString REPLACE = QStringLiteral("replace");

    ViewNavigatorEvent(QString type, QString action) : Event(std::move(type)), _action(std::move(action)) {}

    const QString& action() const { return _action; }

    std::unique_ptr<Event> clone() const override { return std::make_unique<ViewNavigatorEvent>(*this); }

private:
    QString _action;
};

} // namespace platform
