/*
 * Checks the chat conversation and chat message records, which are plain values and not QObjects.
 * Replies are read through Helpers::ArrayFromJSON into lists of values, with the server's dates
 * converted on the way. In the other direction, a message is serialised and compared as a whole
 * object, so that nothing beyond its texts can slip in.
 */
#include "dto/ChatConversation.h"
#include "dto/ChatMessage.h"
#include "mobile/dto/RecordFixtures.h"
#include "platform/json/JsonReader.h"
#include "platform/json/ParseError.h"
#include "util/Helpers.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using recordtests::fixture;

TEST(ChatConversationRecord, ReadsTheListWithTheLastMessagesTime) {
    const auto list = Helpers::ArrayFromJSON<ChatConversation>(fixture("chatConversations.json"));
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 2);
    const ChatConversation& first = list->at(0);
    EXPECT_EQ(first.ID, "conv-1");
    EXPECT_EQ(first.OtherUserID, "u-1001");
    EXPECT_EQ(first.OtherUserName, "Ada Lovelace");
    EXPECT_EQ(first.TotalUnreadMessages, 3);
    EXPECT_EQ(first.LastMessage, "See you at 3");
    EXPECT_EQ(first.LastMessageSent.toMSecsSinceEpoch(), 1420070400000);
    EXPECT_TRUE(list->at(1).LastMessage.isNull());
    // A conversation without a last message has a null text and a null date, not an empty text or
    // the start of the epoch.
    EXPECT_TRUE(list->at(1).LastMessageSent.isNull());

    EXPECT_FALSE(Helpers::ArrayFromJSON<ChatConversation>(QStringLiteral("[]")).has_value());
    EXPECT_THROW(ChatConversation::FromJSON(QString()), platform::json::ParseError);
    // A fractional count is cut off, not rounded: 2.7 gives 2.
    EXPECT_EQ(ChatConversation::FromJSON(QStringLiteral(R"({"ID":"c9","TotalUnreadMessages":2.7})")).TotalUnreadMessages, 2);
}

TEST(ChatMessageRecord, TheSentDateGivesTheDateAndItsUtcTextTogether) {
    const auto list = Helpers::ArrayFromJSON<ChatMessage>(fixture("chatMessages.json"));
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 2);
    const ChatMessage& m = list->at(0);
    EXPECT_EQ(m.ID, "m-1");
    EXPECT_EQ(m.SenderID, "u-1001");
    EXPECT_EQ(m.ReceiverID, "u-1");
    EXPECT_EQ(m.LocalSentDate.toMSecsSinceEpoch(), 1420070400007);
    // Both members come from the same sent date. Its last 7 milliseconds are padded to three
    // digits, so the text names the same instant as the date.
    EXPECT_EQ(m.SentDateString, "2015-01-01T00:00:00.007Z");  // the keys of the same names are not read

    const ChatMessage& bad = list->at(1);
    EXPECT_EQ(bad.Message, "Line one\nline \"two\"");
    // A date that cannot be used leaves both members null, so the pair never disagrees, and the
    // rest of the message is still read.
    EXPECT_TRUE(bad.LocalSentDate.isNull());
    EXPECT_TRUE(bad.SentDateString.isNull());
}

TEST(ChatMessageRecord, AMessageTheClientSendsCarriesOnlyItsFourTexts) {
    ChatMessage m;
    m.SenderID = QStringLiteral("u-1");
    m.ReceiverID = QStringLiteral("u-1001");
    m.Message = QStringLiteral("On my way\t\u0001");
    // The copy is made before the text is changed, and the copy is what gets serialised, so a
    // shared text would show up as "changed".
    const ChatMessage copy = m;  // plain records copy by value
    m.Message = QStringLiteral("changed");

    const QJsonObject written = platform::json::JsonReader::parse(Helpers::SerialiseToJson(copy)).toObject();
    // The ID was never set and goes out as null. The two date members are absent, and the tab and
    // control character must come through escaping and parsing unharmed.
    EXPECT_EQ(written, (QJsonObject{{"ID", QJsonValue::Null}, {"SenderID", "u-1"}, {"ReceiverID", "u-1001"},
                                    {"Message", QStringLiteral("On my way\t\u0001")}}));
}

} // namespace
