/*
 * Checks how the preferences record and the server settings object hold data that comes from the
 * server. A reply goes through FromJSON into a record, is edited through setters and comes out
 * again through Helpers::SerialiseToJson, where it is compared with the text it started as. Other
 * tests follow ownership: lists and current records are replaced whole, the old objects go by
 * deferred deletion, and a QPointer shows when they are gone. The current preferences and
 * ServerSettings::Instance() are shared by the whole process, so tests that count changes set a
 * known state before they start listening.
 */
#include "ServerSettings.h"
#include "User.h"
#include "UserPreferences.h"

#include "mobile/fixtures/Fixtures.h"
#include "platform/json/ParseError.h"
#include "platform/storage/CapturedLog.h"
#include "util/Helpers.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A null receiver means the pending deletions of all objects are carried out. No event loop runs
// between the steps of a test, so an object retired with deleteLater stays alive until this is
// called.
void runDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(UserPreferences, ReadsTheReplyAndSendsItBackWhole) {
    const QString reply = fixtures::text(QStringLiteral("UserPreferences.json"));
    ASSERT_FALSE(reply.isEmpty());
    CapturedLog log;
    std::unique_ptr<UserPreferences> prefs(UserPreferences::FromJSON(reply));
    // Checking single values first shows that the members were really read; the round trip below
    // could also pass if they were merely carried along unread.
    EXPECT_EQ(prefs->NotificationSubscriptions(), 13);
    EXPECT_EQ(prefs->VoicemailBox(), "2201");
    ASSERT_EQ(prefs->OutsideNumbers().size(), 2);
    EXPECT_EQ(prefs->OutsideNumbers()[0]->Label(), "My mobile");
    EXPECT_EQ(prefs->OutsideNumbers()[1]->DestinationType(), 2001);
    EXPECT_EQ(prefs->OutsideNumbers()[1]->parent(), prefs.get());

    const QJsonValue written = fixtures::parsed(Helpers::SerialiseToJson(QVariant::fromValue(prefs.get())));
    EXPECT_EQ(fixtures::differences(fixtures::parsed(reply), written), "");
    // The count pins the written members at six, so a property that starts to be serialised by
    // accident is noticed here.
    EXPECT_EQ(written.toObject().size(), 6);

    // The codes are secrets: taking the record in and making it current logs neither.
    UserPreferences::setCurrentPrefs(prefs.release());
    // The record was released from its unique_ptr above, so replacing it with null is what hands
    // it over for deletion.
    UserPreferences::setCurrentPrefs(nullptr);
    runDeferredDeletes();
    EXPECT_FALSE(log.joined().contains(QStringLiteral("4826")));
    EXPECT_FALSE(log.joined().contains(QStringLiteral("81726354")));

    // The delete matters if the call returns instead of throwing: the test then fails without
    // leaking the record.
    EXPECT_THROW(delete UserPreferences::FromJSON(QStringLiteral("")), platform::json::ParseError);
}

TEST(UserPreferences, MembersTheClientDoesNotKnowGoBackAsTheyCame) {
    const QString reply = QStringLiteral(
        R"({"ExternalDDI":"01632960201","NotificationSubscriptions":271,"PreferredCulture":"fr-CA",)"
        R"("Delegates":[{"UserID":"u-9","CanAnswer":true}],"Recording":{"Consent":null},"OutsideNumbers":[]})");
    std::unique_ptr<UserPreferences> prefs(UserPreferences::FromJSON(reply));
    // The keys come back in alphabetical order, not in the order of the reply, where
    // PreferredCulture stands before Delegates. ExternalDDI, NotificationSubscriptions and
    // OutsideNumbers are missing from the list because the record has properties for them.
    EXPECT_EQ(prefs->unknownMembers().keys(), (QStringList{"Delegates", "PreferredCulture", "Recording"}));
    prefs->setVoicemailBox(QStringLiteral("2300"));
    QJsonObject expected = fixtures::parsed(reply).toObject();
    // The reply has no VoicemailBox, so this adds a member to the expected object rather than
    // replacing one.
    expected.insert(QStringLiteral("VoicemailBox"), QStringLiteral("2300"));
    // The members the reply left out go with their defaults, as before.
    expected.insert(QStringLiteral("MeetMeAccessCode"), QJsonValue::Null);
    // A string that was never set is null, and it is written as JSON null, not as an empty text.
    expected.insert(QStringLiteral("VoicemailCode"), QJsonValue::Null);
    const QJsonValue written = fixtures::parsed(Helpers::SerialiseToJson(QVariant::fromValue(prefs.get())));
    EXPECT_EQ(written.toObject(), expected) << fixtures::differences(expected, written);

    // So do an outside number's, each number keeping its own, through an edit of the number.
    const QString numbers = QStringLiteral(
        R"({"OutsideNumbers":[{"Number":"07700900123","DisplayNumber":"07700 900123","UserDeviceType":32,"AutoAttendant":null,)"
        R"("WaitCount":0,"PhysicalDeviceType":-1,"Label":null,"DestinationType":2000,"Verified":{"By":"sms","On":[2026,2]},)"
        R"("Carrier":null,"RingSeconds":20},"not a number",{"Number":"01632960555","Shared":true}]})");
    std::unique_ptr<UserPreferences> withNumbers(UserPreferences::FromJSON(numbers));
    // The text element in the middle still takes a place in the list. Dropping it would shift the
    // third number to index 1 and break the match between what was read and what is sent.
    ASSERT_EQ(withNumbers->OutsideNumbers().size(), 3);
    withNumbers->OutsideNumbers()[0]->setLabel(QStringLiteral("Partner"));
    const QJsonArray sent = fixtures::parsed(Helpers::SerialiseToJson(QVariant::fromValue(withNumbers.get())))
                                .toObject()
                                .value(QStringLiteral("OutsideNumbers"))
                                .toArray();
    ASSERT_EQ(sent.size(), 3);
    // The expected element is the original one with just the label changed, so Verified with its
    // nested array, the null Carrier and RingSeconds must all survive the edit.
    QJsonObject first = fixtures::parsed(numbers).toObject().value(QStringLiteral("OutsideNumbers")).toArray().at(0).toObject();
    first.insert(QStringLiteral("Label"), QStringLiteral("Partner"));
    EXPECT_EQ(sent.at(0).toObject(), first) << fixtures::differences(first, sent.at(0));
    EXPECT_FALSE(sent.at(1).toObject().contains(QStringLiteral("Shared"))) << "an element that is no record keeps nothing";
    // The third element is checked for one member instead of as a whole, because the reply gave it
    // just two.
    EXPECT_EQ(sent.at(2).toObject().value(QStringLiteral("Shared")), QJsonValue(true));
    EXPECT_FALSE(sent.at(0).toObject().contains(QStringLiteral("__otherMembers")));

    // A known member never hides behind an unknown one of the same name.
    std::unique_ptr<UserPreferences> known(UserPreferences::FromJSON(QStringLiteral(R"({"VoicemailBox":"1"})")));
    EXPECT_TRUE(known->unknownMembers().isEmpty());
}

TEST(UserPreferences, CurrentPrefsIsReplacedWholesaleAndObserved) {
    // Clearing comes before the listener is added, so a record left by another test cannot add to
    // the count.
    UserPreferences::setCurrentPrefs(nullptr);
    int told = 0;
    QObject screen;
    UserPreferences::staticEventDispatcher().addEventListener(
        QStringLiteral("CurrentPrefsChanged"), [&](platform::Event&) { ++told; }, &screen);

    auto* first = new UserPreferences();
    UserPreferences::setCurrentPrefs(first);
    EXPECT_EQ(UserPreferences::CurrentPrefs(), first);
    QPointer<UserPreferences> old(first);
    UserPreferences::setCurrentPrefs(new UserPreferences());
    // Replacing the record does not destroy it at once: code that still holds the old pointer may
    // read it until deferred deletions run.
    EXPECT_FALSE(old.isNull());
    runDeferredDeletes();
    EXPECT_TRUE(old.isNull());
    UserPreferences::setCurrentPrefs(nullptr);
    EXPECT_EQ(UserPreferences::CurrentPrefs(), nullptr);
    // One event for each call made while listening: the first record, its replacement, and null.
    EXPECT_EQ(told, 3);
    runDeferredDeletes();
}

TEST(UserPreferences, OutsideNumbersBelongToTheRecord) {
    UserPreferences prefs;
    auto* kept = new ContactNumber();
    auto* dropped = new ContactNumber();
    // The setter takes over the raw pointers and makes the record their parent, so the test does
    // not delete them itself.
    prefs.setOutsideNumbers({kept, dropped});
    EXPECT_EQ(dropped->parent(), &prefs);
    QPointer<ContactNumber> watch(dropped);
    // The number kept is in both the old and the new list. The setter has to retire just those
    // that are absent from the new one, or this pointer would dangle.
    prefs.setOutsideNumbers({kept});
    runDeferredDeletes();
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(prefs.OutsideNumbers(), QList<ContactNumber*>{kept});
}

TEST(ServerSettings, OneObjectWhoseMessageListMayBeNone) {
    ServerSettings& settings = ServerSettings::Instance();
    EXPECT_EQ(&ServerSettings::Instance(), &settings);
    // The settings object outlives each test, so the list is reset before the signal is connected
    // and the reset is not counted.
    settings.setDndMessages(std::nullopt);
    EXPECT_FALSE(settings.HasDndMessages());

    int changes = 0;
    auto connection = QObject::connect(&settings, &ServerSettings::DndMessagesChanged, [&] { ++changes; });
    auto* busy = new DndMessage(1, QStringLiteral("Busy"));
    settings.setDndMessages(QList<DndMessage*>{busy, new DndMessage(2, QStringLiteral("At lunch"))});
    EXPECT_TRUE(settings.HasDndMessages());
    ASSERT_EQ(settings.DndMessages().size(), 2);
    EXPECT_EQ(busy->parent(), &settings);

    // An empty list is a list; none is what makes the presence screens load the messages.
    QPointer<DndMessage> watch(busy);
    // Three states are walked through with one signal each: two messages, an empty list, then
    // none. That gives the count of 3 below.
    settings.setDndMessages(QList<DndMessage*>{});
    EXPECT_TRUE(settings.HasDndMessages());
    settings.setDndMessages(std::nullopt);
    EXPECT_FALSE(settings.HasDndMessages());
    EXPECT_EQ(changes, 3);
    runDeferredDeletes();
    // The message was a child of a settings object that lives on, so it can be gone only because
    // replacing the list retired it.
    EXPECT_TRUE(watch.isNull());
    // The lambda refers to a local counter while the settings object lives on; left connected, a
    // later change would write to a dead variable.
    QObject::disconnect(connection);

    settings.setSiteID(QStringLiteral("site-7"));
    settings.setVersion(QStringLiteral("5.1.22.0"));
    EXPECT_EQ(ServerSettings::Instance().SiteID(), "site-7");
}
