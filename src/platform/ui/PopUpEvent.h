#pragma once

#include "platform/events/Event.h"

#include <QVariant>

namespace platform {

// "open" when a popup has finished opening, "close" when it has finished closing; close carries
// the commit flag and data that close() was given.
class PopUpEvent : public Event {
public:
    static inline const QString OPEN = QStringLiteral("open");
    static inline const QString CLOSE = QStringLiteral("close");

    explicit PopUpEvent(QString type, bool commit = false, QVariant data = {})
        : Event(std::move(type)), _commit(commit), _data(std::move(data)) {}

    bool commit() const { return _commit; }
    const QVariant& data() const { return _data; }

    std::unique_ptr<Event> clone() const override { return std::make_unique<PopUpEvent>(*this); }

private:
    bool _commit;
    QVariant _data;
};

} // namespace platform
