#pragma once

#include "platform/events/Event.h"

#include <QString>
#include <memory>

// The user's presence changed: open screens reload what they show of it.
class PresenceEvent : public platform::Event {
public:
    static constexpr const char PRESENCE_CHANGED[] = "presenceChanged";

    PresenceEvent(QString type, QString profileID, QString info);

    std::unique_ptr<platform::Event> clone() const override;

    QString ProfileID;  // the new profile's id, or null
    QString Info;       // the new personal message, or null
};
