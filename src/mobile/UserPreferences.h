#pragma once

#include "dto/ContactNumber.h"
#include "dto/RecordProperty.h"
#include "platform/events/EventDispatcher.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

// The user's server-side preferences: the push subscriptions, voicemail access and outside
// numbers. It is sent back to the server whole. The voicemail code and the meet-me access code
// are secrets: they travel only in that request body and never reach a log line.
//
// The current preferences are process-wide (CurrentPrefs), none until the first reply, and
// replaced wholesale; the replacement is told on staticEventDispatcher().
class UserPreferences : public QObject {
    Q_OBJECT

public:
    static constexpr const char CURRENT_PREFS_CHANGED[] = "CurrentPrefsChanged";

    // The bits of NotificationSubscriptions: which pushes the server sends.
    static constexpr int SUBSCRIPTION_CALL_ROUTING = 1;
    static constexpr int SUBSCRIPTION_CHAT_MESSAGE = 2;
    static constexpr int SUBSCRIPTION_MISSED_CALL = 4;
    static constexpr int SUBSCRIPTION_VOICEMAIL = 8;

    Q_INVOKABLE explicit UserPreferences(QObject* parent = nullptr);

    RECORD_PROPERTY(QString, ExternalDDI)
    RECORD_PROPERTY(QString, MeetMeAccessCode)
    RECORD_PROPERTY(int, NotificationSubscriptions)
    RECORD_PROPERTY(QString, VoicemailCode)
    RECORD_PROPERTY(QString, VoicemailBox)

    // The numbers belong to the record: one without a parent is adopted, and one it owned that
    // a new list drops is deleted once control returns to the event loop.
    Q_PROPERTY(QList<ContactNumber*> OutsideNumbers READ OutsideNumbers WRITE setOutsideNumbers NOTIFY
                   OutsideNumbersChanged)
    QList<ContactNumber*> OutsideNumbers() const { return _outsideNumbers; }
    void setOutsideNumbers(const QList<ContactNumber*>& numbers);

    // The current server-side preferences, or null before the first reply.
    static UserPreferences* CurrentPrefs();
    // Makes prefs current (null: none). One without a parent is owned from then on and deleted
    // once it has been replaced and control has returned to the event loop. Tells
    // CURRENT_PREFS_CHANGED.
    static void setCurrentPrefs(UserPreferences* prefs);
    static platform::EventDispatcher& staticEventDispatcher();

    // A new record (owned by the caller, or parented to parent) from the server's JSON; a text
    // that is not JSON throws platform::json::ParseError.
    static UserPreferences* FromJSON(const QString& json, QObject* parent = nullptr);

    // The members of the server's record that this client does not know (a newer server's), kept
    // as read, so that the record goes back to the server whole.
    QJsonObject unknownMembers() const { return _unknownMembers; }
    void setUnknownMembers(const QJsonObject& members) { _unknownMembers = members; }
    // The record as the server gets it: the known members as the typed writer writes them and
    // the unknown ones beside them.
    Q_INVOKABLE QJsonValue toJSON() const;

signals:
    void OutsideNumbersChanged();

private:
    QList<ContactNumber*> _outsideNumbers;
    QJsonObject _unknownMembers;
};
