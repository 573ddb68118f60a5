/*
 * Follows a call record from the server's history reply to the client's own JSON and to stored
 * form. Reading and writing are not mirror images: the number arrives under one key and leaves
 * under another, and the start time is converted on reading but not written. Whether a call was
 * missed is worked out from the direction and the talk time, so it is tested through the setters
 * of those two.
 */
#include "StoredTypes.h"
#include "dto/CallSummary.h"
#include "mobile/dto/RecordFixtures.h"
#include "platform/json/JsonReader.h"
#include "platform/json/ParseError.h"
#include "platform/storage/ObjectSerializer.h"
#include "util/Helpers.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using recordtests::fixture;

// ArrayFromJSON returns raw pointers inside variants, and this hands each one to a unique_ptr so
// that a failed check leaks nothing. A reply that yields no list becomes an empty vector, which
// the size check in the caller reports.
std::vector<std::unique_ptr<CallSummary>> history(const QString& json) {
    std::vector<std::unique_ptr<CallSummary>> out;
    const std::optional<QVariantList> list = CallSummary::ArrayFromJSON(json);
    if (list)
        for (const QVariant& v : *list) out.emplace_back(v.value<CallSummary*>());
    return out;
}

TEST(CallSummaryRecord, ReadsTheHistoryWithTheServersDates) {
    const auto calls = history(fixture("callHistory.json"));
    ASSERT_EQ(calls.size(), 3u);

    const CallSummary& missed = *calls[0];
    // The value is beyond the range of a 32-bit integer, and the record holds it as a double,
    // which represents it exactly.
    EXPECT_EQ(missed.RecID(), 90000000001.0);
    EXPECT_EQ(missed.RingSeconds(), 12);
    EXPECT_TRUE(missed.IsInternal());
    EXPECT_EQ(missed.Name(), "Ada Lovelace");
    EXPECT_EQ(missed.StoreNumber(), "1001");  // from the key "Number"
    EXPECT_EQ(missed.CLI(), "1001");
    EXPECT_EQ(missed.DDI(), "1002");
    EXPECT_EQ(missed.HuntGroup(), "");
    EXPECT_TRUE(missed.AccountCode().isNull());
    EXPECT_EQ(missed.UserID(), "u-1001");
    // The zone offset is ignored: the count is already universal time.
    EXPECT_EQ(missed.StartTime(), QDateTime(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_TRUE(missed.IsMissedCall());

    const CallSummary& outgoing = *calls[1];
    EXPECT_EQ(outgoing.StoreNumber(), "01632960100");  // a key "StoreNumber" is not read
    // The milliseconds must survive the conversion: this is one hour and 123 ms after the midnight
    // of the first call.
    EXPECT_EQ(outgoing.StartTime().toMSecsSinceEpoch(), 1420074000123);
    EXPECT_EQ(outgoing.AccountCode(), "77");
    EXPECT_FALSE(outgoing.IsMissedCall());

    EXPECT_TRUE(calls[2]->StartTime().isNull());  // /Date(0)/ is no date
    EXPECT_FALSE(calls[2]->IsMissedCall());
}

TEST(CallSummaryRecord, ListRepliesAndBadText) {
    // An empty array and a single object are readable text without a list, so they give no value;
    // text that cannot be parsed throws.
    EXPECT_FALSE(CallSummary::ArrayFromJSON(QStringLiteral("[]")).has_value());
    EXPECT_FALSE(CallSummary::ArrayFromJSON(QStringLiteral("{\"RecID\":1}")).has_value());
    EXPECT_THROW(CallSummary::ArrayFromJSON(QString()), platform::json::ParseError);
    EXPECT_THROW(delete CallSummary::FromJSON(QStringLiteral("{\"RecID\":")), platform::json::ParseError);

    // Keys are matched by case, so the later recID with 9 must not overwrite RecID with 7.
    const std::unique_ptr<CallSummary> one(CallSummary::FromJSON(QStringLiteral(R"({"RecID":7,"StartTime":null,"recID":9})")));
    EXPECT_EQ(one->RecID(), 7.0);
    EXPECT_TRUE(one->StartTime().isNull());
}

TEST(CallSummaryRecord, MissedOnlyWhenNobodyTalkedOnACallTheUserDidNotPlace) {
    CallSummary c;
    QSignalSpy spy(&c, &CallSummary::IsMissedCallChanged);
    // A fresh record has no talk time and is not outgoing, which already makes it a missed call.
    EXPECT_TRUE(c.IsMissedCall());
    c.setIsOutgoing(true);
    EXPECT_FALSE(c.IsMissedCall());
    c.setIsOutgoing(false);
    c.setTalkSeconds(1);
    EXPECT_FALSE(c.IsMissedCall());
    // Each of the three setter calls flips the answer, from true to false, back to true and to
    // false again, and each has to be signalled.
    EXPECT_EQ(spy.count(), 3);
}

TEST(CallSummaryRecord, WrittenAndStoredWithoutItsConvertedDate) {
    const std::unique_ptr<CallSummary> c(CallSummary::FromJSON(QStringLiteral(
        R"({"RecID":5,"TalkSeconds":30,"Number":"1001","StartTime":"\/Date(1420070400000)\/"})")));
    const QJsonObject written = platform::json::JsonReader::parse(Helpers::SerialiseToJson(c.get())).toObject();
    // The number was read from the key Number but is written under the property's own name.
    EXPECT_EQ(written.value("StoreNumber").toString(), "1001");
    EXPECT_EQ(written.value("RecID").toDouble(), 5.0);
    EXPECT_FALSE(written.contains("StartTime"));
    EXPECT_FALSE(written.contains("IsMissedCall"));

    // The types have to be registered before the round trip, since the reader must create a
    // CallSummary from stored data.
    StoredTypes::registerAll();
    const QVariant back = platform::ObjectSerializer::readObject(platform::ObjectSerializer::writeObject(QVariant::fromValue(c.get())));
    const std::unique_ptr<CallSummary> stored(back.value<CallSummary*>());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->StoreNumber(), "1001");
    EXPECT_EQ(stored->TalkSeconds(), 30);
    // The original does have a start time, so its absence here shows that the store leaves it out.
    EXPECT_TRUE(stored->StartTime().isNull());
}

} // namespace
