/*
 * Fills a chat record from JSON; a date that is not text resets LastMessageSent to null.
 */
#include "dto/ChatConversation.h"

#include "platform/json/JsonReader.h"
#include "util/Helpers.h"

void ChatConversation::setLastMessageSent(const QJsonValue& value) {
    LastMessageSent = value.isString() ? Helpers::ParseJsonDateString(value.toString()) : QDateTime();
}

ChatConversation ChatConversation::FromJSON(const QString& json) { return platform::json::read<ChatConversation>(json); }
