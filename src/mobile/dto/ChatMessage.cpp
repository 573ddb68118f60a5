/*
 * Derives both sent-date members from one parsed value, so a date that cannot be read also clears
 * a UTC text set earlier.
 */
#include "dto/ChatMessage.h"

#include "platform/json/JsonReader.h"
#include "util/Helpers.h"

void ChatMessage::setSentDate(const QJsonValue& value) {
    const QDateTime date = value.isString() ? Helpers::ParseJsonDateString(value.toString()) : QDateTime();
    LocalSentDate = date;
    SentDateString = date.isValid() ? Helpers::dateToUtcTimeString(date) : QString();
}

ChatMessage ChatMessage::FromJSON(const QString& json) { return platform::json::read<ChatMessage>(json); }
