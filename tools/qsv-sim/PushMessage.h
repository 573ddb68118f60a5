#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace qsvsim {

// A push message as the server posts it for one of its events, in the form the client asked for
// when it registered: Android's current form (message format 2) or Apple's (0).
class PushMessage {
public:
    enum class Form { Android, Apple };

    // Reads the form from a registration body; Android when the body says nothing usable.
    static Form formOf(const QByteArray& registration);

    static QByteArray chat(Form form, const QString& chatId, const QString& alert);
    static QByteArray missedCall(Form form, const QString& alert);
    static QByteArray voicemail(Form form, int messages, const QString& alert);
    static QByteArray presence(Form form, const QString& profileId, const QString& info);

private:
    static QByteArray make(Form form, const QJsonObject& payload, const QString& channel, const QString& alert);
};

} // namespace qsvsim
