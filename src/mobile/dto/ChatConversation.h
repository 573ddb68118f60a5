#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

// One chat conversation with its other party, unread count and last message. A plain record.
struct ChatConversation {
    Q_GADGET
    Q_CLASSINFO("Transient", "LastMessageSent")
    Q_CLASSINFO("MarshallMethods", "setLastMessageSent=LastMessageSent")

public:
    QString ID;
    QString OtherUserID;
    QString OtherUserName;
    int TotalUnreadMessages = 0;
    QString LastMessage;
    QDateTime LastMessageSent;  // null when the reply holds no date

    Q_PROPERTY(QString ID MEMBER ID)
    Q_PROPERTY(QString OtherUserID MEMBER OtherUserID)
    Q_PROPERTY(QString OtherUserName MEMBER OtherUserName)
    Q_PROPERTY(int TotalUnreadMessages MEMBER TotalUnreadMessages)
    Q_PROPERTY(QString LastMessage MEMBER LastMessage)
    Q_PROPERTY(QDateTime LastMessageSent MEMBER LastMessageSent)

    // Reads the server's date text of the key "LastMessageSent".
    Q_INVOKABLE void setLastMessageSent(const QJsonValue& value);

    // One record from the server's JSON; a text that is not JSON throws the parser's error. Lists
    // go through Helpers::ArrayFromJSON<ChatConversation>.
    static ChatConversation FromJSON(const QString& json);
};

Q_DECLARE_METATYPE(ChatConversation)
