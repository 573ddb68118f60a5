/*
 * Builds chat message events and copies them with type and conversation id intact.
 */
#include "events/ChatEvent.h"

#include <utility>

ChatEvent::ChatEvent(QString type, QString chatID)
    : platform::Event(std::move(type)), ChatID(std::move(chatID)) {}

std::unique_ptr<platform::Event> ChatEvent::clone() const {
    return std::make_unique<ChatEvent>(type(), ChatID);
}
