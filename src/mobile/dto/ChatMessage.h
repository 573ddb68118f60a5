#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

// One chat message. A plain record; the sent time arrives as the key "SentDate" in the server's
// date form and is kept both as a date and as the UTC text sent back as a date bound.
struct ChatMessage {
    Q_GADGET
    Q_CLASSINFO("Transient", "LocalSentDate,SentDateString")
    Q_CLASSINFO("MarshallMethods", "setSentDate=SentDate")

public:
    QString ID;
    QString SenderID;
    QString ReceiverID;
    QString Message;
    QDateTime LocalSentDate;  // null when no date could be read
    QString SentDateString;   // null when no date could be read

    Q_PROPERTY(QString ID MEMBER ID)
    Q_PROPERTY(QString SenderID MEMBER SenderID)
    Q_PROPERTY(QString ReceiverID MEMBER ReceiverID)
    Q_PROPERTY(QString Message MEMBER Message)
    Q_PROPERTY(QDateTime LocalSentDate MEMBER LocalSentDate)
    Q_PROPERTY(QString SentDateString MEMBER SentDateString)

    // Sets LocalSentDate and SentDateString together from the server's date text.
    Q_INVOKABLE void setSentDate(const QJsonValue& value);

    // One record from the server's JSON; a text that is not JSON throws the parser's error. Lists
    // go through Helpers::ArrayFromJSON<ChatMessage>.
    static ChatMessage FromJSON(const QString& json);
};

Q_DECLARE_METATYPE(ChatMessage)
