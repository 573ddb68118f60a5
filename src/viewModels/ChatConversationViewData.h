#pragma once

#include "dto/ChatConversation.h"
#include "platform/ui/ArrayCollection.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <optional>

#include "dto/ChatMessage.h"

// The conversation screen's model, kept in memory only: the conversation, its rows in display
// order (a date header text before the first message of each local day, then the messages,
// oldest first) and the last row that was in view. The screen hands it to its navigator as its
// navigation data, so that a screen made again resumes from it.
class ChatConversationViewData : public QObject {
    Q_OBJECT
public:
    explicit ChatConversationViewData(QObject* parent = nullptr);

    const std::optional<ChatConversation>& conversation() const { return _conversation; }
    void setConversation(const std::optional<ChatConversation>& conversation);
    // Null until the first fetch that returns a message.
    platform::ArrayCollection* messageListData() const { return _messageListData; }
    int lastIndexInView = 0;

    // The last message held (the last row is always one); nothing when none is.
    std::optional<ChatMessage> lastMessage() const;
    // Appends the messages that are not held yet (a message is known by its id), in order, with
    // the date headers they need; the headers are made again when the day has changed since they
    // were made. Returns the messages that were added.
    QList<ChatMessage> addMessages(const QList<ChatMessage>& messages);
    // The header text of a local date.
    static QString headerText(const QDateTime& sentDate);

signals:
    void conversationChanged();
    void messageListDataChanged();

private:
    void rebuildHeaders(const QVariantList& messages);

    std::optional<ChatConversation> _conversation;
    QPointer<platform::ArrayCollection> _messageListData;
    QSet<QString> _ids;
    QDate _headersMadeOn;
};

Q_DECLARE_METATYPE(QSharedPointer<ChatConversationViewData>)
