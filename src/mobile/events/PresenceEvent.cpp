/*
 * Builds presence events and clones them from type, profile id and message, keeping null texts
 * null.
 */
#include "events/PresenceEvent.h"

#include <utility>

PresenceEvent::PresenceEvent(QString type, QString profileID, QString info)
    : platform::Event(std::move(type)), ProfileID(std::move(profileID)), Info(std::move(info)) {}

std::unique_ptr<platform::Event> PresenceEvent::clone() const {
    return std::make_unique<PresenceEvent>(type(), ProfileID, Info);
}
