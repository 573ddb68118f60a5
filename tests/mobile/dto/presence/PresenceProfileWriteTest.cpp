/*
 * Checks the JSON a PresenceProfile is written to after being read from server text, filled
 * through setters or edited through its setting views. Each test builds a profile, may touch it
 * through accessors such as DndSetting(), then looks at the raw text or at the parsed object. The
 * raw text is needed for member order, since a QJsonObject keeps its keys sorted and loses the
 * written order. Asking for a view can itself add an entry, so the accessors a test calls are part
 * of its input.
 */
#include "dto/presence/PresenceProfile.h"
#include "mobile/dto/RecordFixtures.h"
#include "platform/json/JsonReader.h"
#include "util/Helpers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

namespace {

using platform::json::JsonReader;
using recordtests::fixture;

// Follows the kind in the "__type" of an entry the client creates; entries that were read keep
// their own ending, such as ":#Other.Ns" below.
const QString kOwn = QStringLiteral(":#Veltro.Tolvane.WCF.Types.Client.PresenceProfiles");

QJsonObject written(PresenceProfile& p) { return JsonReader::parse(Helpers::SerialiseToJson(&p)).toObject(); }

QJsonArray settingsOf(PresenceProfile& p) { return written(p).value("PresenceDetailState").toArray(); }

// Every object of the text that has a "__type" has it as its first member.
void expectTypeHintsFirst(const QString& text) {
    // Counts all "__type" keys against those right after an opening brace; the counts match when
    // none comes later in its object. This relies on compact text, as a blank after the brace
    // would lower the second count.
    const QRegularExpression anywhere(QStringLiteral("\"__type\":"));
    const QRegularExpression first(QStringLiteral("\\{\"__type\":"));
    EXPECT_EQ(text.count(anywhere), text.count(first)) << text.toStdString();
}

TEST(PresenceProfileWrite, TheServersProfileGoesBackAsItCame) {
    const QString reply = fixture("presenceProfile.json");
    const std::unique_ptr<PresenceProfile> p(PresenceProfile::FromJSON(reply));
    const QString text = Helpers::SerialiseToJson(p.get());
    expectTypeHintsFirst(text);
    // Every member of every entry survives, those of the unknown kind and of the entry without
    // "__type" included; that one, a setting whose class declares "__type", gains it as null.
    // The typed views and the kept-members store are not written.
    QJsonObject expected = JsonReader::parse(reply).toObject();
    QJsonArray entries = expected.value("PresenceDetailState").toArray();
    // Qt's JSON values are copies, so the changed entry must be put back into the array and the
    // array back into the object.
    QJsonObject orphan = entries[5].toObject();
    orphan.insert("__type", QJsonValue::Null);
    entries[5] = orphan;
    expected.insert("PresenceDetailState", entries);
    EXPECT_EQ(JsonReader::parse(text).toObject(), expected) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("__otherMembers")));
    EXPECT_FALSE(text.contains(QStringLiteral("DndSetting")));
    EXPECT_EQ(p->PresenceDetailState().size(), 6);  // writing asked no view
}

// What the server sent as "__type" goes back: an empty text as the empty text, and an entry
// without one as null, first, since every setting's class declares the member.
TEST(PresenceProfileWrite, AnEmptyOrMissingTypeHintGoesBackFirstAsTheEntryHadIt) {
    const std::unique_ptr<PresenceProfile> p(PresenceProfile::FromJSON(QStringLiteral(R"({"Id":"p1",
        "PresenceDetailState":[{"__type":"","Enabled":true,"Extra":1},{"Enabled":false,"Orphan":2},
        {"__type":"vuxpresencedetailstate:#X","Enabled":true,"RoutingStates":[]}]})")));
    const QString text = Helpers::SerialiseToJson(p.get());
    expectTypeHintsFirst(text);
    // Checked in the raw text because toString() on a parsed value gives an empty text for null as
    // well as for "".
    EXPECT_TRUE(text.contains(QStringLiteral(R"([{"__type":"","Enabled":true,"Extra":1},)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(R"({"__type":null,"Enabled":false,"Orphan":2})"))) << text.toStdString();
    const QJsonArray settings = settingsOf(*p);
    ASSERT_EQ(settings.size(), 3);
    EXPECT_EQ(settings[2].toObject().value("__type").toString(), "vuxpresencedetailstate:#X");
}

TEST(PresenceProfileWrite, AViewOfAMissingKindAddsASettingInTheClientsNamespace) {
    const std::unique_ptr<PresenceProfile> p(PresenceProfile::FromJSON(QStringLiteral(R"({"Id":"p1","Name":"Busy",
        "PresenceDetailState":[
        {"__type":"dndpresencedetailstate:#Other.Ns","Enabled":true,"State":true,"MessageNo":2,"Prompt":false},
        {"__type":"chatpresencedetailstate:#Other.Ns","Enabled":true,"Available":false}]})")));
    // These calls matter for their side effect. The first two find their entry by the kind before
    // ":#", whatever namespace follows, and add nothing; no forward entry exists, so the third
    // call appends one and 2 entries become 3.
    p->DndSetting();
    p->ChatSetting();
    p->ForwardSetting();

    const QString text = Helpers::SerialiseToJson(p.get());
    expectTypeHintsFirst(text);
    const QJsonArray settings = JsonReader::parse(text).toObject().value("PresenceDetailState").toArray();
    ASSERT_EQ(settings.size(), 3);
    EXPECT_EQ(settings[0].toObject().value("__type").toString(), "dndpresencedetailstate:#Other.Ns");
    EXPECT_EQ(settings[1].toObject().value("__type").toString(), "chatpresencedetailstate:#Other.Ns");
    // A created entry writes out all its defaults, with the unset destination as null and not left
    // off.
    EXPECT_EQ(settings[2].toObject(), (QJsonObject{{"__type", QString("forwardpresencedetailstate" + kOwn)}, {"Enabled", false},
                                                   {"State", 0}, {"Destination", QJsonValue::Null}, {"Prompt", false}}));
}

TEST(PresenceProfileWrite, EditsThroughTheViewsAreWritten) {
    const std::unique_ptr<PresenceProfile> read(PresenceProfile::FromJSON(fixture("presenceProfile.json")));
    // Both DndSetting() calls reach the same stored entry, so the two edits show up together in
    // entry 0.
    read->DndSetting()->setMessageNo(-1);
    read->DndSetting()->setState(false);
    read->VuxSetting()->AddRoutingState(1002, true);
    read->ChatSetting()->setAvailable(true);
    const QJsonArray settings = settingsOf(*read);
    EXPECT_EQ(settings[0].toObject().value("MessageNo").toInt(), -1);
    EXPECT_FALSE(settings[0].toObject().value("State").toBool());
    EXPECT_TRUE(settings[1].toObject().value("Available").toBool());
    // The new route goes to the end: 1002 stands after 2000, so the list is not sorted by type.
    EXPECT_EQ(settings[3].toObject().value("RoutingStates").toArray(),
              (QJsonArray{QJsonObject{{"DestinationType", 1000}, {"Enabled", true}},
                          QJsonObject{{"DestinationType", 2000}, {"Enabled", false}},
                          QJsonObject{{"DestinationType", 1002}, {"Enabled", true}}}));

    PresenceProfile fresh;
    fresh.setName(QStringLiteral("Home"));
    // A view asked of a profile without entries creates its entry; the second UcdSetting() call
    // finds that one again, so only two entries are written.
    fresh.UcdSetting()->setEnabled(true);
    fresh.UcdSetting()->setAvailable(false);
    fresh.VuxSetting()->setEnabled(true);
    const QJsonObject out = written(fresh);
    // isNull() holds only for a member written as null; a missing one would be undefined and fail
    // here.
    EXPECT_TRUE(out.value("Id").isNull());
    EXPECT_EQ(out.value("Name").toString(), "Home");
    // The vux entry's State of true is a default, as no setter here touches it.
    EXPECT_EQ(out.value("PresenceDetailState").toArray(),
              (QJsonArray{QJsonObject{{"__type", QString("ucdpresencedetailstate" + kOwn)}, {"Enabled", true}, {"Available", false}},
                          QJsonObject{{"__type", QString("vuxpresencedetailstate" + kOwn)}, {"Enabled", true}, {"State", true},
                                      {"RoutingStates", QJsonArray()}}}));
    EXPECT_TRUE(Helpers::SerialiseToJson(&fresh).contains(QStringLiteral("\"RoutingStates\":[]")));
}

TEST(PresenceProfileWrite, AStoredProfileEditedThroughAViewWritesTheEdit) {
    PresenceProfile p;
    // "Delay" is not among the members a newly created forward entry has, yet it must survive the
    // edit of Destination.
    p.setPresenceDetailState({QVariantMap{{"__type", "forwardpresencedetailstate:#Other.Ns"}, {"Enabled", true},
                                          {"State", 4}, {"Destination", "2001"}, {"Prompt", false}, {"Delay", 20}}});
    p.ForwardSetting()->setDestination(QStringLiteral("Voicemail"));
    const QJsonArray settings = settingsOf(p);
    ASSERT_EQ(settings.size(), 1);
    EXPECT_EQ(settings[0].toObject(), (QJsonObject{{"__type", "forwardpresencedetailstate:#Other.Ns"}, {"Enabled", true},
                                                   {"State", 4}, {"Destination", "Voicemail"}, {"Prompt", false},
                                                   {"Delay", 20}}));
}

} // namespace

namespace {

// Members of the profile itself that the client does not declare go back beside the declared
// ones, nested values included; a declared member keeps its own value.
TEST(PresenceProfileWrite, MembersOfTheProfileTheClientDoesNotKnowGoBackAsTheyCame) {
    const std::unique_ptr<PresenceProfile> p(PresenceProfile::FromJSON(QStringLiteral(R"({"Id":"p1","Name":"Gym",
        "Colour":"#33AA55","Schedule":{"Days":[1,3,5],"From":"07:00"},"PresenceDetailState":[]})")));
    ASSERT_TRUE(p);
    p->setName(QStringLiteral("Gym at seven"));
    const QJsonObject out = written(*p);
    EXPECT_EQ(out.value("Colour").toString(), QStringLiteral("#33AA55"));
    EXPECT_EQ(out.value("Schedule").toObject(), (QJsonObject{{"Days", QJsonArray{1, 3, 5}}, {"From", "07:00"}}));
    EXPECT_EQ(out.value("Name").toString(), QStringLiteral("Gym at seven"));
    EXPECT_FALSE(out.contains("__otherMembers"));
    // A profile made here has none.
    PresenceProfile made;
    // keys() returns sorted names, so this list is alphabetical and says nothing about the written
    // order. Unset members are listed too, since they are written and not dropped.
    EXPECT_EQ(written(made).keys(), (QStringList{"AdditionalInfo", "Id", "Name", "ParentId", "PresenceDetailState",
                                                  "PromptAdditionalInfo", "UserId"}));
}

} // namespace
