/*
 * Sends records through ObjectSerializer and back to check what survives local storage. The types
 * must be registered first, since the serializer finds classes by their tags; storedAndRead sees
 * to that for the round trips. Contacts come back with their numbers but without the picture, and
 * presence profiles keep their typed settings as well as members the client does not know.
 */
#include "StoredTypes.h"
#include "dto/ContactSummary.h"
#include "dto/DirectorySummary.h"
#include "dto/presence/PresenceProfile.h"
#include "dto/presence/PresenceProfileSummary.h"
#include "mobile/dto/RecordFixtures.h"
#include "platform/storage/ObjectSerializer.h"
#include "platform/storage/TypeRegistry.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using platform::ObjectSerializer;

// Writes the record and reads it back as a separate object that the caller owns. A result of
// another type converts to a null pointer, which is why callers assert the result before using it.
template <typename T>
std::unique_ptr<T> storedAndRead(T& record) {
    // Called on each use, so a test does not depend on another one having registered the types;
    // repeated registration has to be harmless.
    StoredTypes::registerAll();
    const QVariant back = ObjectSerializer::readObject(ObjectSerializer::writeObject(QVariant::fromValue(&record)));
    return std::unique_ptr<T>(back.value<T*>());
}

TEST(StoredRecords, TheServersRecordsUseTheirTags) {
    StoredTypes::registerAll();
    for (const char* tag : {"ContactNumber", "ContactSummary", "DirectorySummary", "PresenceProfile", "PresenceProfileSummary"})
        EXPECT_NE(platform::TypeRegistry::byTag(QString::fromLatin1(tag)), nullptr) << tag;
    // Writing goes from class to tag and reading from tag to class, so the registry is checked in
    // both directions.
    EXPECT_EQ(platform::TypeRegistry::byMetaObject(&ContactSummary::staticMetaObject)->tag, "ContactSummary");
    EXPECT_EQ(platform::TypeRegistry::byMetaObject(&PresenceProfile::staticMetaObject)->tag, "PresenceProfile");
}

TEST(StoredRecords, AFavouriteComesBackWithItsNumbersButNoPicture) {
    ContactSummary c;
    c.setID(QStringLiteral("314"));
    c.setName(QStringLiteral("Grace Hopper"));
    c.setType(14);
    c.setIsInFavourites(true);
    c.setDirectoryID(QStringLiteral("(local)"));
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // Set so that the null image after reading proves that the picture was left out, not that
    // there was none.
    c.setMobileImage(picture);
    auto* n = new ContactNumber();
    n->setNumber(QStringLiteral("+441632960200"));
    n->setDisplayNumber(QStringLiteral("+44 1632 960200"));
    n->setDestinationType(2000);
    n->setUserDeviceType(32);
    c.setNumbers({n});

    const std::unique_ptr<ContactSummary> back = storedAndRead(c);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ID(), "314");
    EXPECT_EQ(back->Name(), "Grace Hopper");
    EXPECT_EQ(back->Type(), 14);
    EXPECT_TRUE(back->IsInFavourites());
    EXPECT_EQ(back->DirectoryID(), "(local)");
    EXPECT_TRUE(back->MobileImage().isNull());
    // Never set above: a null string must come back as null.
    EXPECT_TRUE(back->Email().isNull());
    ASSERT_EQ(back->Numbers().size(), 1);
    ContactNumber* bn = back->Numbers()[0];
    // Reading has to restore ownership as well as values, or the numbers would not be deleted with
    // their contact.
    EXPECT_EQ(bn->parent(), back.get());
    EXPECT_EQ(bn->DisplayNumber(), "+44 1632 960200");
    EXPECT_EQ(bn->UserDeviceType(), 32);
    // The label is not stored as text but follows from destination type 2000 once the number has
    // been read.
    EXPECT_EQ(bn->FullName(), "Mobile - +44 1632 960200");
}

TEST(StoredRecords, ADirectoryKeepsItsCaptions) {
    DirectorySummary d;
    d.setID(QStringLiteral("dir-1"));
    d.setTel2_Label(QStringLiteral("Fax"));
    d.setIsPersonal(true);
    const std::unique_ptr<DirectorySummary> back = storedAndRead(d);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Tel2_Label(), "Fax");
    // The caption was not set before storing and still has its default, which needs to survive
    // next to the changed one.
    EXPECT_EQ(back->Tel1_Label(), "Telephone 1");
    EXPECT_TRUE(back->IsPersonal());
}

TEST(StoredRecords, AStoredProfileGivesTypedSettingsWithTheirValuesAndKeepsUnknownOnes) {
    const std::unique_ptr<PresenceProfile> p(PresenceProfile::FromJSON(recordtests::fixture("presenceProfile.json")));
    // The fixture has six entries and none for forwarding, so asking for this setting appends a
    // seventh. That makes the stored list hold both settings from the server and one made by the
    // client.
    p->ForwardSetting()->setDestination(QStringLiteral("Voicemail"));
    p->ForwardSetting()->setState(3);

    const std::unique_ptr<PresenceProfile> back = storedAndRead(*p);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Id(), p->Id());
    EXPECT_EQ(back->PresenceDetailState().size(), 7);
    EXPECT_TRUE(back->DndSetting()->State());
    EXPECT_EQ(back->DndSetting()->MessageNo(), 3);
    // The type hint comes back with the server's namespace, not replaced by the client's own.
    EXPECT_EQ(back->ChatSetting()->typeHint(), "chatpresencedetailstate:#Acme.Presence.Contracts");
    EXPECT_EQ(back->VuxSetting()->RoutingStates(), (QList<RoutingState>{{1000, true}, {2000, false}}));
    EXPECT_EQ(back->ForwardSetting()->Destination(), "Voicemail");
    EXPECT_EQ(back->ForwardSetting()->State(), 3);
    // Asked for again after the views were used: a view that failed to recognise its stored entry
    // would have appended a new one and raised the count to 8.
    EXPECT_EQ(back->PresenceDetailState().size(), 7);  // the views found what was stored

    // Entry 4 is of a kind without a class of its own, so it is read as the base class, with its
    // extra members in otherMembers, nested ones included.
    auto* calendar = qobject_cast<BasePresenceSetting*>(back->PresenceDetailState().at(4).value<QObject*>());
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->typeHint(), "calendarpresencedetailstate:#Veltro.Tolvane.WCF.Types.Client.PresenceProfiles");
    EXPECT_EQ(calendar->otherMembers().value("CalendarId").toString(), "cal-9");
    EXPECT_EQ(calendar->otherMembers().value("Sync").toMap().value("Unit").toString(), "min");
    // The extra members must be unpacked on reading. Otherwise the container's own key would end
    // up among them and be treated as a member from the server.
    EXPECT_FALSE(calendar->otherMembers().contains("__otherMembers"));
}

TEST(StoredRecords, ASummaryIsStoredWhole) {
    PresenceProfileSummary s;
    s.setId(QStringLiteral("id-1"));
    s.setTemporaryAdditionalInfo(QStringLiteral("Till 4"));
    const std::unique_ptr<PresenceProfileSummary> back = storedAndRead(s);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Id(), "id-1");
    EXPECT_EQ(back->TemporaryAdditionalInfo(), "Till 4");
    // A member that was not set stays null through storage.
    EXPECT_TRUE(back->Name().isNull());
}

} // namespace
