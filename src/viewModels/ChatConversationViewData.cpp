/*
 * Builds the rows of a conversation by merging fetched messages into one collection and putting
 * date headers between days. addMessages() drops ids already held, then either appends rows or,
 * after a change of day, has rebuildHeaders() make the whole list again. Header rows are plain
 * texts and message rows are ChatMessage values, and the type alone tells them apart. Later rows
 * go into the same collection, so messageListDataChanged is emitted only when a collection is
 * made.
 */
#include "viewModels/ChatConversationViewData.h"

#include "dto/ChatMessage.h"
#include "formatters/CallDateFormatter.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/ArrayCollection.h"

namespace {

QDate today() { return platform::Clock::now().toLocalTime().date(); }

bool isMessage(const QVariant& row) { return row.metaType() == QMetaType::fromType<ChatMessage>(); }

// The local day decides: 23:30 UTC on 4 May counts as 5 May at UTC+1.
QDate dayOf(const ChatMessage& m) { return m.LocalSentDate.toLocalTime().date(); }

// A message without a readable date gets no header of its own.
void appendHeader(QVariantList& rows, const ChatMessage& m) {
    const QString text = ChatConversationViewData::headerText(m.LocalSentDate);
    if (!text.isEmpty()) rows.append(text);
}

} // namespace

ChatConversationViewData::ChatConversationViewData(QObject* parent) : QObject(parent) {}

// Emits on every call, even when the value is the same.
void ChatConversationViewData::setConversation(const std::optional<ChatConversation>& conversation) {
    _conversation = conversation;
    emit conversationChanged();
}

QString ChatConversationViewData::headerText(const QDateTime& sentDate) {
    CallDateFormatter formatter;
    formatter.includeTime = false;
    return formatter.format(QVariant(sentDate));
}

std::optional<ChatMessage> ChatConversationViewData::lastMessage() const {
    if (!_messageListData) return std::nullopt;
    for (int i = _messageListData->length() - 1; i >= 0; --i) {
        const QVariant row = _messageListData->getItemAt(i);
        if (isMessage(row)) return row.value<ChatMessage>();
    }
    return std::nullopt;
}

QList<ChatMessage> ChatConversationViewData::addMessages(const QList<ChatMessage>& messages) {
    QList<ChatMessage> added;
    for (const ChatMessage& m : messages) {
        // A message without an id cannot be recognised again, so it is always added. Recording ids
        // during the loop also drops duplicates within one batch.
        if (!m.ID.isEmpty()) {
            if (_ids.contains(m.ID)) continue;
            _ids.insert(m.ID);
        }
        added.append(m);
    }
    if (added.isEmpty()) return added;
    const bool made = _messageListData;
    if (!made) {
        _messageListData = new platform::ArrayCollection(this);
        _headersMadeOn = today();
    }
    if (_headersMadeOn != today()) {
        // "Today" has become "Yesterday": every header is made again.
        QVariantList rows;
        for (const QVariant& row : _messageListData->source())
            if (isMessage(row)) rows.append(row);
        for (const ChatMessage& m : added) rows.append(QVariant::fromValue(m));
        rebuildHeaders(rows);
    } else {
        // Only the new messages need headers: the rows before them stay as they are.
        std::optional<ChatMessage> previous = lastMessage();
        QVariantList rows;
        for (const ChatMessage& m : added) {
            // With 4 May held last, new messages of 4 May and 5 May give three rows: message,
            // header, message.
            if (!previous || dayOf(*previous) != dayOf(m)) appendHeader(rows, m);
            rows.append(QVariant::fromValue(m));
            previous = m;
        }
        _messageListData->addAll(rows);
    }
    // Signalled after the rows are in, so that listeners find the collection filled.
    if (!made) emit messageListDataChanged();
    return added;
}

// Takes message rows only: a header text would be read as a default ChatMessage.
void ChatConversationViewData::rebuildHeaders(const QVariantList& messages) {
    QVariantList rows;
    std::optional<QDate> previous;
    for (const QVariant& row : messages) {
        const ChatMessage m = row.value<ChatMessage>();
        if (!previous || *previous != dayOf(m)) appendHeader(rows, m);
        previous = dayOf(m);
        rows.append(row);
    }
    _messageListData->setSource(rows);
    _headersMadeOn = today();
}
