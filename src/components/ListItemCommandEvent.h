#pragma once

#include "platform/ui/CancelableEvent.h"

#include <QString>
#include <QVariant>

// A command that a list row passes to the screen owning the list ("select", "hide", "call",
// "add", "remove"). Every one has the same type, so a screen adds one listener on its list and
// tells the commands apart by Command.
class ListItemCommandEvent : public platform::CancelableEvent {
public:
    static inline const QString COMMAND_EVENT = QStringLiteral("listItemCommandEvent");

    explicit ListItemCommandEvent(QString command, bool bubbles = false, bool cancelable = false,
                                  QVariant itemData = {}, int itemIndex = -1)
        : CancelableEvent(COMMAND_EVENT, bubbles, cancelable), Command(std::move(command)),
          ItemData(std::move(itemData)), ItemIndex(itemIndex) {}

    QString Command;
    QVariant ItemData;  // the row's data item; invalid when none was given
    int ItemIndex;      // the row's index in the list; -1 when not given

    std::unique_ptr<platform::Event> clone() const override { return std::make_unique<ListItemCommandEvent>(*this); }
};
