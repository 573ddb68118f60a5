#pragma once

#include "platform/events/Event.h"

#include <QVariant>

// The pick of a row of a drop-down Menu: its index and its item.
class MenuItemEvent : public platform::Event {
public:
    static inline const QString ITEM_SELECTED = QStringLiteral("menuItemSelected");

    explicit MenuItemEvent(QString type, bool bubbles = false, bool cancelable = false, int itemIndex = -1,
                           QVariant itemObject = QVariant())
        : Event(std::move(type), bubbles, cancelable), ItemIndex(itemIndex), ItemObject(std::move(itemObject)) {}
    std::unique_ptr<Event> clone() const override { return std::make_unique<MenuItemEvent>(*this); }

    int ItemIndex;
    QVariant ItemObject;
};
