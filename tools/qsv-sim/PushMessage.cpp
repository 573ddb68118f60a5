/*
 * Builds the JSON text of push messages. Each event function supplies a payload tagged with
 * "__type", and make() wraps it in the form the client asked for; the channel name is used for
 * Android only.
 */
#include "PushMessage.h"

#include <QJsonDocument>

namespace qsvsim {

// Only the number 0 selects Apple. An unreadable body gives an empty object, and a missing or
// non-numeric value falls back to 2, so these end as Android.
PushMessage::Form PushMessage::formOf(const QByteArray& registration) {
    const QJsonObject r = QJsonDocument::fromJson(registration).object();
    return r.value(QStringLiteral("MessageFormat")).toInt(2) == 0 ? Form::Apple : Form::Android;
}

QByteArray PushMessage::make(Form form, const QJsonObject& payload, const QString& channel, const QString& alert) {
    if (form == Form::Apple) {
        QJsonObject message = payload;
        message.insert(QStringLiteral("aps"), QJsonObject{{"alert", alert}});
        return QJsonDocument(message).toJson(QJsonDocument::Compact);
    }
    const QJsonObject notification{{"channel", channel}, {"alert", alert}};
    // Both values are strings that hold JSON, not nested objects, so a reader parses twice: first
    // the message, then the text {"__type":"MissedCall"} inside user_custom.
    const QJsonObject data{
        {"user_custom", QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact))},
        {"notification", QString::fromUtf8(QJsonDocument(notification).toJson(QJsonDocument::Compact))}};
    return QJsonDocument(QJsonObject{{"data", data}}).toJson(QJsonDocument::Compact);
}

QByteArray PushMessage::chat(Form form, const QString& chatId, const QString& alert) {
    return make(form, {{"__type", "Chat"}, {"ChatID", chatId}}, QStringLiteral("chat_channel"), alert);
}

QByteArray PushMessage::missedCall(Form form, const QString& alert) {
    return make(form, {{"__type", "MissedCall"}}, QStringLiteral("missed_call_channel"), alert);
}

QByteArray PushMessage::voicemail(Form form, int messages, const QString& alert) {
    return make(form, {{"__type", "Voicemail"}, {"messages", messages}}, QStringLiteral("voicemail_channel"), alert);
}

// The alert stays empty; the text travels in the payload's Info field.
QByteArray PushMessage::presence(Form form, const QString& profileId, const QString& info) {
    return make(form, {{"__type", "PresenceChange"}, {"NewProfileID", profileId}, {"Info", info}},
                QStringLiteral("presence_channel"), QString());
}

} // namespace qsvsim
