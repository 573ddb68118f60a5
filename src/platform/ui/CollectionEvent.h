#pragma once

#include "platform/events/Event.h"

#include <QVariantList>

namespace platform {

// "collectionChange", raised by an ArrayCollection after its visible contents changed.
// location is the first index affected (-1 for refresh and reset).
class CollectionEvent : public Event {
public:
    static inline const QString COLLECTION_CHANGE = QStringLiteral("collectionChange");

    enum class Kind { Add, Remove, Replace, Move, Refresh, Reset, Update };

    CollectionEvent(Kind kind, int location = -1, QVariantList items = {}, int oldLocation = -1)
        : Event(COLLECTION_CHANGE), _kind(kind), _location(location), _oldLocation(oldLocation),
          _items(std::move(items)) {}

    Kind kind() const { return _kind; }
    int location() const { return _location; }
    int oldLocation() const { return _oldLocation; }
    const QVariantList& items() const { return _items; }

    std::unique_ptr<Event> clone() const override { return std::make_unique<CollectionEvent>(*this); }

private:
    Kind _kind;
    int _location;
    int _oldLocation;
    QVariantList _items;
};

} // namespace platform
