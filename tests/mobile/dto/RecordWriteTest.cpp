/*
 * Checks the JSON that Helpers::SerialiseToJson writes for a contact record and a number. The
 * output is parsed again before it is compared, so the order of members and the spacing play no
 * part.
 */
#include "dto/ContactNumber.h"
#include "dto/ContactRecord.h"
#include "mobile/dto/RecordFixtures.h"
#include "platform/json/JsonReader.h"
#include "util/Helpers.h"

#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>

namespace {

using platform::json::JsonReader;

TEST(RecordWrite, AContactRecordIsSentWhole) {
    const QString reply = recordtests::fixture("contactRecord.json");
    const std::unique_ptr<ContactRecord> r(ContactRecord::FromJSON(reply));
    r->setField4(QStringLiteral("added"));
    // The expected object is the server's own reply with one member changed, so a member lost or
    // altered between reading and writing shows up as a difference.
    QJsonObject expected = JsonReader::parse(reply).toObject();
    expected.insert("Field4", "added");
    EXPECT_EQ(JsonReader::parse(Helpers::SerialiseToJson(r.get())).toObject(), expected);

    ContactRecord fresh;
    fresh.setName(QStringLiteral("New"));
    const QJsonObject out = JsonReader::parse(Helpers::SerialiseToJson(&fresh)).toObject();
    // Unset members are written as null and not left out, so even a nearly empty record has its 20
    // members.
    EXPECT_EQ(out.size(), 20);
    // The default of -1 tells a missing Id from one that is written as 0.
    EXPECT_EQ(out.value("Id").toInt(-1), 0);
    EXPECT_TRUE(out.value("Number5").isNull());
}

TEST(RecordWrite, ANumberIsWrittenWithItsDataMembersOnly) {
    ContactNumber n;
    n.setNumber(QStringLiteral("07700900123"));
    n.setDisplayNumber(QStringLiteral("07700 900123"));
    n.setDestinationType(2000);
    n.setUserDeviceType(32);
    n.setWaitCount(2);
    (void)n.FullName();  // fills the label cache
    // Comparing whole objects also catches surplus members: the label cache filled above and the
    // computed full name must not appear.
    const QJsonObject out = JsonReader::parse(Helpers::SerialiseToJson(&n)).toObject();
    EXPECT_EQ(out, (QJsonObject{{"Number", "07700900123"}, {"DisplayNumber", "07700 900123"}, {"UserDeviceType", 32},
                                {"AutoAttendant", QJsonValue::Null}, {"WaitCount", 2}, {"PhysicalDeviceType", 0},
                                {"Label", QJsonValue::Null}, {"DestinationType", 2000}}));
}

} // namespace
