/*
 * Tests PresenceProfile, whose PresenceDetailState is a mixed list of settings told apart by the
 * "__type" text of each entry. Reading JSON makes typed objects of the known kinds and keeps the
 * rest as BasePresenceSetting with their members. The accessors such as DndSetting return the
 * object in that list, not a copy: they find an entry by its kind whatever its namespace, turn
 * plain maps into objects in place, and append a default setting when there is none. Because of
 * this, calling an accessor can lengthen the list.
 */
#include "dto/presence/DndMessage.h"
#include "dto/presence/PresenceProfile.h"
#include "dto/presence/PresenceProfileSummary.h"
#include "mobile/dto/RecordFixtures.h"
#include "platform/json/JsonReader.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

namespace {

using recordtests::fixture;

// The namespace part of the type hint for settings the client makes itself. Entries from the
// server keep the one they came with.
const QString kOwn = QStringLiteral(":#Veltro.Tolvane.WCF.Types.Client.PresenceProfiles");

// Returns the list entry as the wanted class, or null when the index is past the end or the object
// is of another class. It goes through the public list, so comparing its result with an accessor's
// proves that both are the same object. A negative index is not caught.
template <typename T>
T* entryAs(const PresenceProfile& p, qsizetype i) {
    const QVariantList list = p.PresenceDetailState();
    if (i >= list.size()) return nullptr;
    return qobject_cast<T*>(list.at(i).value<QObject*>());
}

TEST(PresenceProfileRead, EveryEntryBecomesASettingOfItsKind) {
    const std::unique_ptr<PresenceProfile> p(PresenceProfile::FromJSON(fixture("presenceProfile.json")));
    EXPECT_EQ(p->Id(), "6f1c2a9e-3b1d-4c55-9a70-1d2e3f405162");
    EXPECT_EQ(p->Name(), "In a meeting");
    EXPECT_EQ(p->AdditionalInfo(), "Back at 3");
    EXPECT_FALSE(p->PromptAdditionalInfo());
    EXPECT_EQ(p->UserId(), "u-1");
    EXPECT_TRUE(p->ParentId().isNull());

    const QVariantList entries = p->PresenceDetailState();
    ASSERT_EQ(entries.size(), 6);
    auto* dnd = entryAs<DndPresenceSetting>(*p, 0);
    ASSERT_NE(dnd, nullptr);
    EXPECT_EQ(dnd->typeHint(), "dndpresencedetailstate" + kOwn);
    EXPECT_TRUE(dnd->Enabled());
    EXPECT_TRUE(dnd->State());
    EXPECT_EQ(dnd->MessageNo(), 3);
    // The profile is the parent of its settings and deletes them.
    EXPECT_EQ(dnd->parent(), p.get());

    auto* chat = entryAs<StatusPresenceSetting>(*p, 1);
    ASSERT_NE(chat, nullptr);
    // The kind before the colon selects the class, so a chat entry from a foreign namespace is
    // typed all the same and its full hint is kept.
    EXPECT_EQ(chat->typeHint(), "chatpresencedetailstate:#Acme.Presence.Contracts");
    EXPECT_FALSE(chat->Available());

    // Null entries hold their place, so the positions after them still match the server's list.
    EXPECT_FALSE(entries.at(2).isValid() && !entries.at(2).isNull()) << "a null entry stays null";

    auto* vux = entryAs<VuxPresenceSetting>(*p, 3);
    ASSERT_NE(vux, nullptr);
    EXPECT_FALSE(vux->State());
    EXPECT_EQ(vux->RoutingStates(), (QList<RoutingState>{{1000, true}, {2000, false}}));

    // An unknown kind, and an entry without "__type", keep the base class and every member.
    auto* calendar = entryAs<BasePresenceSetting>(*p, 4);
    ASSERT_NE(calendar, nullptr);
    // The cast alone would also accept a derived class; the class name shows that it is exactly
    // the base.
    EXPECT_STREQ(calendar->metaObject()->className(), "BasePresenceSetting");
    EXPECT_EQ(calendar->typeHint(), "calendarpresencedetailstate" + kOwn);
    EXPECT_TRUE(calendar->Enabled());
    const QVariantMap others = calendar->otherMembers();
    EXPECT_EQ(others.value("CalendarId").toString(), "cal-9");
    EXPECT_EQ(others.value("Sync").toMap().value("Every").toInt(), 15);
    EXPECT_EQ(others.value("Tags").toStringList(), (QStringList{"work", "travel"}));
    // Contained even if its value is null, so an unknown member is kept rather than dropped.
    EXPECT_TRUE(others.contains("Note"));
    // Members that the base class has properties for must not appear a second time among the
    // others.
    EXPECT_FALSE(others.contains("__type"));
    EXPECT_FALSE(others.contains("Enabled"));

    auto* orphan = entryAs<BasePresenceSetting>(*p, 5);
    ASSERT_NE(orphan, nullptr);
    EXPECT_TRUE(orphan->typeHint().isNull());
    EXPECT_EQ(orphan->otherMembers().value("Orphan").toInt(), 1);
}

TEST(PresenceProfileViews, FindTheServersSettingsAndAppendMissingOnesInTheOrderAsked) {
    // A do-not-disturb and a chat entry, both in a namespace other than the client's.
    const std::unique_ptr<PresenceProfile> p(PresenceProfile::FromJSON(QStringLiteral(R"({"Id":"p1","PresenceDetailState":[
        {"__type":"dndpresencedetailstate:#Other.Ns","Enabled":true,"State":true,"MessageNo":0,"Prompt":true},
        {"__type":"chatpresencedetailstate:#Other.Ns","Enabled":false,"Available":true}]})")));

    // Found by kind although its namespace is not the client's, so nothing is appended.
    DndPresenceSetting* dnd = p->DndSetting();
    EXPECT_EQ(dnd, entryAs<DndPresenceSetting>(*p, 0));
    EXPECT_EQ(p->DndSetting(), dnd);  // cached
    EXPECT_TRUE(dnd->Prompt());
    EXPECT_EQ(p->ChatSetting(), entryAs<StatusPresenceSetting>(*p, 1));
    EXPECT_TRUE(p->ChatSetting()->Available());

    // The list has two entries at this point. Forward is asked for first and goes to index 2, ucd
    // to index 3, so the order of these calls decides the order in the list.
    ForwardPresenceSetting* forward = p->ForwardSetting();
    StatusPresenceSetting* ucd = p->UcdSetting();
    ASSERT_EQ(p->PresenceDetailState().size(), 4);
    EXPECT_EQ(entryAs<ForwardPresenceSetting>(*p, 2), forward);
    EXPECT_EQ(entryAs<StatusPresenceSetting>(*p, 3), ucd);
    EXPECT_EQ(forward->typeHint(), "forwardpresencedetailstate" + kOwn);
    EXPECT_EQ(ucd->typeHint(), "ucdpresencedetailstate" + kOwn);
    EXPECT_EQ(forward->State(), 0);
    EXPECT_TRUE(forward->Destination().isNull());
    EXPECT_FALSE(forward->Prompt());
    EXPECT_FALSE(forward->Enabled());
    // Appending new settings leaves the hints of existing ones as they were.
    EXPECT_EQ(p->ChatSetting()->typeHint(), "chatpresencedetailstate:#Other.Ns");
    EXPECT_EQ(p->ForwardSetting(), forward);
    EXPECT_EQ(p->PresenceDetailState().size(), 4);  // asking again adds nothing
}

TEST(PresenceProfileViews, ANewProfileMakesItsListOnTheFirstView) {
    PresenceProfile p;
    EXPECT_TRUE(p.PresenceDetailState().isEmpty());
    VuxPresenceSetting* vux = p.VuxSetting();
    ASSERT_EQ(p.PresenceDetailState().size(), 1);
    // Defaults differ by kind: a new vux setting starts with State true, a do-not-disturb setting
    // with false.
    EXPECT_TRUE(vux->State());
    EXPECT_TRUE(vux->RoutingStates().isEmpty());
    EXPECT_EQ(vux->typeHint(), "vuxpresencedetailstate" + kOwn);
    vux->AddRoutingState(2000, true);
    vux->AddRoutingState(1002, false);
    // Routing states keep the order in which they were added, and asking again returns the same
    // setting with the additions.
    EXPECT_EQ(p.VuxSetting()->RoutingStates(), (QList<RoutingState>{{2000, true}, {1002, false}}));

    DndPresenceSetting* dnd = p.DndSetting();
    EXPECT_EQ(dnd->MessageNo(), 0);
    EXPECT_FALSE(dnd->State());
    EXPECT_FALSE(dnd->Prompt());
    EXPECT_FALSE(dnd->Enabled());
    EXPECT_EQ(p.PresenceDetailState().size(), 2);
}

TEST(PresenceProfileViews, PlainEntriesOfAStoredProfileBecomeTypedInPlace) {
    // A stored profile's settings come back as plain maps (they have no type tag).
    PresenceProfile p;
    // Entries 0 and 2 are known kinds given as maps, entry 1 is null, and entry 3 is a kind
    // without a class. The null must not stop the search for the vux entry behind it.
    p.setPresenceDetailState({
        QVariantMap{{"__type", "forwardpresencedetailstate:#Other.Ns"}, {"Enabled", true}, {"State", 4},
                    {"Destination", "Voicemail"}, {"Prompt", false}},
        QVariant(),
        QVariantMap{{"__type", QString("vuxpresencedetailstate" + kOwn)}, {"Enabled", true}, {"State", true},
                    {"RoutingStates", QVariantList{QVariantMap{{"DestinationType", 2002}, {"Enabled", true}}}}},
        QVariantMap{{"__type", "futurepresencedetailstate:#Other.Ns"}, {"Enabled", true}, {"Level", 7}},
    });
    ForwardPresenceSetting* forward = p.ForwardSetting();
    EXPECT_EQ(forward->State(), 4);
    EXPECT_EQ(forward->Destination(), "Voicemail");
    EXPECT_TRUE(forward->Enabled());
    EXPECT_EQ(p.VuxSetting()->RoutingStates(), (QList<RoutingState>{{2002, true}}));

    // The entries in the list are the views' objects, so edits through a view reach the list.
    forward->setDestination(QStringLiteral("2001"));
    // The object has replaced the map at its own index, so the order of the list is unchanged.
    EXPECT_EQ(entryAs<ForwardPresenceSetting>(p, 0), forward);
    EXPECT_EQ(entryAs<ForwardPresenceSetting>(p, 0)->Destination(), "2001");
    EXPECT_EQ(entryAs<VuxPresenceSetting>(p, 2), p.VuxSetting());
    // No accessor exists for this kind, yet its map has become a base setting too: the conversion
    // is not limited to the entries asked for.
    auto* future = entryAs<BasePresenceSetting>(p, 3);
    ASSERT_NE(future, nullptr);
    EXPECT_EQ(future->otherMembers().value("Level").toInt(), 7);
}

TEST(PresenceProfileViews, ANewListDropsTheViewsOfTheOldOne) {
    PresenceProfile p;
    // Creates a setting and fills the cached view that the new list has to make invalid.
    QPointer<DndPresenceSetting> old = p.DndSetting();
    p.setPresenceDetailState({QVariantMap{{"__type", "dndpresencedetailstate:#X"}, {"MessageNo", 5}}});
    // Returning the cached pointer here would hand out a setting that no longer belongs to the
    // list.
    EXPECT_NE(p.DndSetting(), old.data());
    EXPECT_EQ(p.DndSetting()->MessageNo(), 5);
    // Carries out pending deferred deletions, as the test has no event loop. By now at the latest
    // the old setting must be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());  // the profile owned it
    EXPECT_EQ(p.PresenceDetailState().size(), 1);
}

// The class of an object and its type hint can disagree when a list is set by hand. The accessor
// goes by the hint, finds the wrong class, and puts a new setting of the right one in the same
// place, carrying over Enabled and the hint.
TEST(PresenceProfileViews, ASettingOfTheWrongClassUnderAKindsNameIsMadeAgain) {
    PresenceProfile p;
    auto* wrong = new StatusPresenceSetting();
    wrong->setTypeHint("dndpresencedetailstate:#X");
    wrong->setEnabled(true);
    // Stored as a base pointer, so the class does not show in the QVariant and has to be found out
    // from the object.
    p.setPresenceDetailState({QVariant::fromValue(static_cast<BasePresenceSetting*>(wrong))});
    // Setting the list makes the profile the parent of objects that had none.
    EXPECT_EQ(wrong->parent(), &p);
    DndPresenceSetting* dnd = p.DndSetting();
    EXPECT_TRUE(dnd->Enabled());
    EXPECT_EQ(dnd->typeHint(), "dndpresencedetailstate:#X");
    EXPECT_EQ(entryAs<DndPresenceSetting>(p, 0), dnd);
    // Still one entry: the new setting took the place of the wrong one and was not added beside
    // it.
    EXPECT_EQ(p.PresenceDetailState().size(), 1);
}

TEST(PresenceProfileSummaryRecord, MadeFromAProfileOrFromJson) {
    PresenceProfile p;
    p.setId(QStringLiteral("id-1"));
    p.setName(QStringLiteral("Lunch"));
    p.setAdditionalInfo(QStringLiteral("Back soon"));
    // The summary is a new object that the caller owns. It copies id, name and additional info;
    // the temporary info has no source in the profile and stays null.
    const std::unique_ptr<PresenceProfileSummary> s(p.ToPresenceProfileSummary());
    EXPECT_EQ(s->Id(), "id-1");
    EXPECT_EQ(s->Name(), "Lunch");
    EXPECT_EQ(s->AdditionalInfo(), "Back soon");
    EXPECT_TRUE(s->TemporaryAdditionalInfo().isNull());

    const std::unique_ptr<PresenceProfileSummary> j(PresenceProfileSummary::FromJSON(QStringLiteral(
        R"({"Id":"id-2","Name":"Away","AdditionalInfo":"","TemporaryAdditionalInfo":"Till 4"})")));
    EXPECT_EQ(j->Id(), "id-2");
    EXPECT_EQ(j->AdditionalInfo(), "");
    // The reply's empty text is not turned into null, which the comparison above would not notice.
    EXPECT_FALSE(j->AdditionalInfo().isNull());
    EXPECT_EQ(j->TemporaryAdditionalInfo(), "Till 4");
}

TEST(DndMessageRecord, DefaultsAndTheServersList) {
    const DndMessage fresh;
    EXPECT_EQ(fresh.Number(), 0);
    EXPECT_TRUE(fresh.Name().isNull());
    const DndMessage made(-1, QStringLiteral("Off"));
    // Negative numbers are accepted as they are, not clamped to the default of 0.
    EXPECT_EQ(made.Number(), -1);
    EXPECT_EQ(made.Name(), "Off");
}

} // namespace
