#pragma once

#include "platform/events/Event.h"

#include <QPointer>
#include <QVariant>

namespace platform {

class ItemRenderer;

// A tap on a row ("itemClick"), or another row action of the same shape ("itemEdit" and the
// like), raised on the list that owns the row.
class ItemClickEvent : public Event {
public:
    static inline const QString ITEM_CLICK = QStringLiteral("itemClick");

    ItemClickEvent(QString type, int index, QVariant item, ItemRenderer* renderer = nullptr,
                   bool bubbles = false, bool cancelable = false)
        : Event(std::move(type), bubbles, cancelable), _index(index), _item(std::move(item)),
          _renderer(renderer) {}

    int index() const { return _index; }
    const QVariant& item() const { return _item; }
    ItemRenderer* itemRenderer() const { return _renderer; }

    std::unique_ptr<Event> clone() const override { return std::make_unique<ItemClickEvent>(*this); }

private:
    int _index;
    QVariant _item;
    ItemRenderer* _renderer;
};

} // namespace platform
