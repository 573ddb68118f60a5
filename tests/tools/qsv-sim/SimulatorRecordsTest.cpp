// The simulator's replies read through the client's own record readers: what the seeded company
// serves must be what the client accepts, and what the client changes must stay changed.
#include "SimulatorFixture.h"

#include "User.h"
#include "dto/ClientSession.h"
#include "UserPreferences.h"
#include "dto/CallSummary.h"
#include "dto/ChatConversation.h"
#include "dto/ChatMessage.h"
#include "dto/ContactRecord.h"
#include "dto/ContactSummary.h"
#include "dto/DirectorySummary.h"
#include "dto/RecordTypes.h"
#include "dto/presence/DndMessage.h"
#include "dto/presence/DndPresenceSetting.h"
#include "dto/presence/ForwardPresenceSetting.h"
#include "dto/presence/PresenceProfile.h"
#include "dto/presence/StatusPresenceSetting.h"
#include "dto/presence/VuxPresenceSetting.h"
#include "util/Helpers.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace {

// Works the simulator through the client's own request and record classes, so that both sides must
// agree on every field read here. SetUp registers the record types and opens a session before any
// test asks for something. The first test reads what the seed serves, the second changes things
// and reads them back, and the third lets the company cause events and inspects the pushes. user
// and list fetch from the server at each call, so a change shows up in a new read, not in a record
// already held.
class SimulatorRecordsTest : public SimulatorFixture {
protected:
    void SetUp() override {
        SimulatorFixture::SetUp();
        RecordTypes::registerAll();
        openSession();
    }
    // Two calls give two separate snapshots, which is how the tests compare counts before and
    // after a change.
    std::unique_ptr<User> user() { return std::unique_ptr<User>(User::FromJSON(ok(wcf().GetUser(userId())))); }
    // The records are read with owner as their parent, so tests do not delete them and may hold
    // the pointers until the fixture ends. A reply that cannot be read gives an empty list, so
    // callers check the size before taking an element.
    template <typename T>
    QList<T*> list(const WCF::Token& token) {
        const auto read = Helpers::ArrayFromJSON<T>(ok(token), &owner);
        return read ? *read : QList<T*>{};
    }
    QObject owner;
};

TEST_F(SimulatorRecordsTest, TheDemoCompanyReadsAsTheClientsRecords) {
    const ClientSession* session = wcf().SessionData();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->UserID(), userId());
    EXPECT_FALSE(session->SessionID().isEmpty());

    const auto me = user();
    ASSERT_TRUE(me);
    EXPECT_EQ(me->FullName(), QStringLiteral("Robin Calloway"));
    ASSERT_NE(me->Presence(), nullptr);
    EXPECT_EQ(me->Presence()->Name(), QStringLiteral("Available"));
    EXPECT_GE(me->Numbers().size(), 3);
    EXPECT_EQ(me->Directories().size(), 3);
    EXPECT_NE(me->FavouritesDirectory(), nullptr);
    EXPECT_GT(me->MissedCallCount(), 0);
    EXPECT_GT(me->NewChatMessagesCount(), 0);
    EXPECT_GT(me->VoicemailCount(), 0);

    // Every profile holds each kind of detail setting the client knows: asking each typed view
    // finds the server's entry instead of appending one of its own.
    const QList<PresenceProfile*> profiles = list<PresenceProfile>(wcf().GetPresenceProfilesForUser());
    ASSERT_GE(profiles.size(), 4);
    QSet<int> forwardStates;
    for (PresenceProfile* p : profiles) {
        // Must be counted before the typed views below are asked for, since asking can itself add
        // an entry and hide that the server left it out.
        const auto before = p->PresenceDetailState().size();
        ASSERT_NE(p->DndSetting(), nullptr);
        ASSERT_NE(p->UcdSetting(), nullptr);
        ASSERT_NE(p->ChatSetting(), nullptr);
        ASSERT_NE(p->ForwardSetting(), nullptr);
        ASSERT_NE(p->VuxSetting(), nullptr);
        EXPECT_EQ(p->PresenceDetailState().size(), before) << p->Name().toStdString();
        EXPECT_FALSE(p->VuxSetting()->RoutingStates().isEmpty());
        forwardStates.insert(p->ForwardSetting()->State());
    }
    EXPECT_GE(forwardStates.size(), 3);  // off, no-answer and all-calls forwarding are all shown

    const QList<DndMessage*> dnd = list<DndMessage>(wcf().GetDndMessageList());
    ASSERT_FALSE(dnd.isEmpty());
    EXPECT_FALSE(dnd.first()->Name().isEmpty());

    const std::unique_ptr<UserPreferences> prefs(UserPreferences::FromJSON(ok(wcf().GetUserPreferences(userId()))));
    ASSERT_TRUE(prefs);
    EXPECT_FALSE(prefs->VoicemailBox().isEmpty());
    EXPECT_FALSE(prefs->OutsideNumbers().isEmpty());

    const QList<ContactSummary*> company = list<ContactSummary>(wcf().GetDirectoryItems(QStringLiteral("dir-company")));
    EXPECT_GE(company.size(), 36);  // several dozen colleagues
    QSet<int> statuses;
    for (const ContactSummary* c : company) {
        EXPECT_FALSE(c->Name().isEmpty());
        EXPECT_FALSE(c->Numbers().isEmpty());
        statuses.insert(c->Status());
    }
    EXPECT_EQ(statuses.size(), 5);  // every presence lamp colour
    // The company directory and the list of all users have to cover the same number of people.
    EXPECT_EQ(list<ContactSummary>(wcf().GetAllUserItems()).size(), company.size());
    // The ID comes from the user's own record, so this also checks that the directory named there
    // can be opened.
    const QList<ContactSummary*> favourites = list<ContactSummary>(wcf().GetDirectoryItems(me->FavouritesDirectory()->ID()));
    ASSERT_FALSE(favourites.isEmpty());
    for (const ContactSummary* f : favourites) EXPECT_TRUE(f->IsInFavourites());
    // The search text is in lower case while the stored name is not, so the match must ignore
    // case, and it must find one person.
    const QList<ContactSummary*> found = list<ContactSummary>(wcf().SearchContacts(QStringLiteral("amara")));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first()->Name(), QStringLiteral("Amara Okafor"));

    const QList<ContactSummary*> personal = list<ContactSummary>(wcf().GetDirectoryItems(QStringLiteral("dir-personal")));
    ASSERT_FALSE(personal.isEmpty());
    EXPECT_TRUE(personal.first()->IsEditable());
    // The summary carries its ID as text but the record is asked for by number, so IDs of personal
    // contacts have to be numeric.
    const std::unique_ptr<ContactRecord> record(ContactRecord::FromJSON(ok(wcf().GetContactRecord(personal.first()->ID().toInt()))));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Name(), personal.first()->Name());

    const auto history = CallSummary::ArrayFromJSON(ok(wcf().GetCallHistory()));
    ASSERT_TRUE(history.has_value());
    int missed = 0;
    // Starts a minute ahead so that a call stamped at about the present moment still passes the
    // first comparison.
    QDateTime previous = QDateTime::currentDateTimeUtc().addSecs(60);
    for (const QVariant& v : *history) {
        // The list holds plain pointers; taking each into a unique_ptr frees it at the end of its
        // turn.
        std::unique_ptr<CallSummary> call(v.value<CallSummary*>());
        ASSERT_TRUE(call->StartTime().isValid());
        EXPECT_LE(call->StartTime(), previous);  // newest first
        previous = call->StartTime();
        if (call->IsMissedCall()) ++missed;
    }
    EXPECT_GE(missed, 2);

    const QList<ChatConversation> chats = *Helpers::ArrayFromJSON<ChatConversation>(ok(wcf().GetChatList()));
    ASSERT_GE(chats.size(), 3);
    EXPECT_GT(chats.first().TotalUnreadMessages, 0);
    EXPECT_TRUE(chats.first().LastMessageSent.isValid());
    const auto messages = Helpers::ArrayFromJSON<ChatMessage>(ok(wcf().GetMessagesForConversation(chats.first().ID, QString())));
    ASSERT_TRUE(messages.has_value());
    // Messages run from oldest to newest, so the last one must be the text shown for the
    // conversation in the chat list.
    EXPECT_EQ(messages->last().Message, chats.first().LastMessage);
    EXPECT_TRUE(messages->last().LocalSentDate.isValid());

    const QJsonObject site = QJsonDocument::fromJson(ok(wcf().GetSiteInfo()).toUtf8()).object();
    EXPECT_FALSE(site.value(QStringLiteral("LicenceID")).toString().isEmpty());

    // Pictures: a JPEG of the size asked for, a different one for each person.
    auto picture = [&](const QString& id) {
        const QString text = ok(wcf().Send(QStringLiteral("user/%1/profileimage?size=90&base64=true").arg(id),
                                           QStringLiteral("GET"), std::nullopt, QStringLiteral("application/json"), false));
        // The reply is base64 text. If it does not decode to a JPEG the image is null with size 0
        // by 0, and the size check below fails.
        return QImage::fromData(QByteArray::fromBase64(text.toLatin1()), "JPEG");
    };
    const QImage first = picture(company.at(0)->ID()), second = picture(company.at(1)->ID());
    EXPECT_EQ(first.size(), QSize(90, 90));
    // One point near the corner is compared, so the two pictures must differ there and not just
    // somewhere.
    EXPECT_NE(first.pixel(2, 2), second.pixel(2, 2));
}

TEST_F(SimulatorRecordsTest, WhatTheClientChangesIsShownBack) {
    // Presence with a personal message and a do-not-disturb message.
    const QList<PresenceProfile*> profiles = list<PresenceProfile>(wcf().GetPresenceProfilesForUser());
    ASSERT_GE(profiles.size(), 2);
    // The second profile is chosen, together with both messages, and a new read of the user must
    // show all three values.
    ok(wcf().SetPresenceProfile(profiles.at(1)->Id(), QStringLiteral("Back at 3"), QStringLiteral("1")));
    auto me = user();
    EXPECT_EQ(me->Presence()->Id(), profiles.at(1)->Id());
    EXPECT_EQ(me->PresenceTemporaryInfo(), QStringLiteral("Back at 3"));
    EXPECT_EQ(me->DndMessageNumber(), QStringLiteral("1"));

    // A profile made, edited and deleted.
    PresenceProfile made;
    made.setName(QStringLiteral("Training"));
    // A new profile has no settings from the server, so asking for this view makes the entry that
    // is then switched on and saved.
    made.DndSetting()->setState(true);
    // The reply is a bare JSON string, but QJsonDocument reads only an object or an array at the
    // top. Brackets turn "abc" into ["abc"], and the ID is the first element.
    const QString id = QJsonDocument::fromJson("[" + ok(wcf().SavePresenceProfile(&made)).toUtf8() + "]").array().at(0).toString();
    ASSERT_FALSE(id.isEmpty());
    std::unique_ptr<PresenceProfile> read(PresenceProfile::FromJSON(ok(wcf().GetPresenceProfile(id))));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Name(), QStringLiteral("Training"));
    EXPECT_TRUE(read->DndSetting()->State());
    read->setName(QStringLiteral("Training day"));
    // Saves the profile as read back, with the server's ID in it, so this has to change the stored
    // profile. The next read by the same ID proves it.
    ok(wcf().SavePresenceProfile(read.get()));
    read.reset(PresenceProfile::FromJSON(ok(wcf().GetPresenceProfile(id))));
    EXPECT_EQ(read->Name(), QStringLiteral("Training day"));
    ok(wcf().DeletePresenceProfile(id));
    // Uses await and not ok, because here the failure is the expected result.
    EXPECT_EQ(await(wcf().GetPresenceProfile(id)).status, 404);

    // Server-side preferences.
    std::unique_ptr<UserPreferences> prefs(UserPreferences::FromJSON(ok(wcf().GetUserPreferences(userId()))));
    prefs->setNotificationSubscriptions(UserPreferences::SUBSCRIPTION_CHAT_MESSAGE);
    ok(wcf().SetUserPreferences(userId(), prefs.get()));
    prefs.reset(UserPreferences::FromJSON(ok(wcf().GetUserPreferences(userId()))));
    EXPECT_EQ(prefs->NotificationSubscriptions(), UserPreferences::SUBSCRIPTION_CHAT_MESSAGE);

    // A chat message sent, then the conversation read.
    QList<ChatConversation> chats = *Helpers::ArrayFromJSON<ChatConversation>(ok(wcf().GetChatList()));
    // A copy is kept, since chats is replaced by a newer list further down.
    const ChatConversation unread = chats.first();
    ASSERT_GT(unread.TotalUnreadMessages, 0);
    const int unreadBefore = user()->NewChatMessagesCount();
    ok(wcf().MarkChatItemsAsRead(unread.ID, QString()));
    // The user's total must fall by just this conversation's share: with 5 unread in total and 2
    // of them here, 3 remain.
    EXPECT_EQ(user()->NewChatMessagesCount(), unreadBefore - unread.TotalUnreadMessages);
    ChatMessage sent;
    sent.Message = QStringLiteral("On my way");
    // Sent to the last conversation in the list, so that the new message has to bring it from the
    // end to the front.
    ok(wcf().SendChatMessage(chats.last().ID, sent));
    chats = *Helpers::ArrayFromJSON<ChatConversation>(ok(wcf().GetChatList()));
    EXPECT_EQ(chats.first().LastMessage, QStringLiteral("On my way"));  // newest conversation first
    const auto messages = *Helpers::ArrayFromJSON<ChatMessage>(ok(wcf().GetMessagesForConversation(chats.first().ID, QString())));
    // The test did not fill in a sender, so the server must have taken it from the session.
    EXPECT_EQ(messages.last().SenderID, userId());
    // Asked from the last message on, nothing new has come.
    EXPECT_TRUE(ok(wcf().GetMessagesForConversation(chats.first().ID, messages.last().SentDateString)) == QStringLiteral("[]"));
    ok(wcf().HideChatConversation(chats.first().ID));
    // Here chats is the list read after sending, so one conversation fewer is the effect of hiding
    // alone.
    EXPECT_EQ(Helpers::ArrayFromJSON<ChatConversation>(ok(wcf().GetChatList()))->size(), chats.size() - 1);

    // A personal contact made, edited and deleted; a colleague made a favourite.
    ContactRecord contact;
    contact.setName(QStringLiteral("Sunita Rao"));
    contact.setDirectoryID(QStringLiteral("dir-personal"));
    contact.setNumber1(QStringLiteral("01632960404"));
    ok(wcf().CreateContactRecord(&contact));
    ContactSummary* added = nullptr;
    // The new contact is looked up by name in its directory, which gives the ID for the later
    // steps and shows that the directory lists it.
    for (ContactSummary* c : list<ContactSummary>(wcf().GetDirectoryItems(QStringLiteral("dir-personal"))))
        if (c->Name() == QStringLiteral("Sunita Rao")) added = c;
    ASSERT_NE(added, nullptr);
    // One number was filled in, so the unused number fields must not turn up as empty entries.
    ASSERT_EQ(added->Numbers().size(), 1);
    std::unique_ptr<ContactRecord> stored(ContactRecord::FromJSON(ok(wcf().GetContactRecord(added->ID().toInt()))));
    // The ampersand checks that a special character survives the way to the server and back.
    stored->setField1(QStringLiteral("Rao & Partners"));
    ok(wcf().UpdateContactRecord(stored.get()));
    stored.reset(ContactRecord::FromJSON(ok(wcf().GetContactRecord(added->ID().toInt()))));
    EXPECT_EQ(stored->Field1(), QStringLiteral("Rao & Partners"));
    ok(wcf().DeleteContactRecord(stored.get()));
    // The summary still exists on the client side although its record is gone from the server, so
    // its ID can be used to ask again.
    EXPECT_EQ(await(wcf().GetContactRecord(added->ID().toInt())).status, 404);

    const QString favourites = user()->FavouritesDirectory()->ID();
    ContactSummary* colleague = list<ContactSummary>(wcf().GetDirectoryItems(QStringLiteral("dir-company"))).last();
    // The colleague must start outside the favourites, or the check after adding would pass
    // without any change.
    ASSERT_FALSE(colleague->IsInFavourites());
    ok(wcf().AddToDirectory(favourites, colleague));
    // Adding does not have to update the summary held here, so the flag is read from a new search.
    EXPECT_TRUE(list<ContactSummary>(wcf().SearchContacts(colleague->Name())).first()->IsInFavourites());
    ok(wcf().RemoveFromDirectory(favourites, colleague));
    EXPECT_FALSE(list<ContactSummary>(wcf().SearchContacts(colleague->Name())).first()->IsInFavourites());

    // Seen calls are no longer missed; a call-back call shows in the history.
    const auto history = CallSummary::ArrayFromJSON(ok(wcf().GetCallHistory()));
    std::unique_ptr<CallSummary> newest(history->first().value<CallSummary*>());
    // Starts at 1 because the first record already belongs to newest; deleting it here too would
    // free it twice.
    for (qsizetype i = 1; i < history->size(); ++i) delete history->at(i).value<CallSummary*>();
    wcf().SetLastSeenRecID(newest->RecID());
    // The request before this is not awaited, so the company's own count is polled. Marking the
    // newest call as seen has to cover the older ones as well, bringing the count to zero.
    ASSERT_TRUE(support::FakeQsvServer::waitUntil([&] { return simulator->company().missedCallCount() == 0; }));
    ok(wcf().MakeLinkaroCall(QStringLiteral("2101"), QStringLiteral("0")));
    std::unique_ptr<User> after = user();
    // The call-back is an outgoing call, so it must not bring the missed count up again.
    EXPECT_EQ(after->MissedCallCount(), 0);
    const auto again = CallSummary::ArrayFromJSON(ok(wcf().GetCallHistory()));
    std::unique_ptr<CallSummary> call(again->first().value<CallSummary*>());
    for (qsizetype i = 1; i < again->size(); ++i) delete again->at(i).value<CallSummary*>();
    EXPECT_TRUE(call->IsOutgoing());
    EXPECT_EQ(call->StoreNumber(), QStringLiteral("2101"));
    // The request carried the number but no name, so the server must have found the colleague who
    // has 2101.
    EXPECT_EQ(call->Name(), QStringLiteral("Amara Okafor"));
}

TEST_F(SimulatorRecordsTest, TheCompanysOwnEventsCountAndPostTheirPushes) {
    QList<QPair<QString, QByteArray>> posted;
    // Connected before the first event, as a signal sent earlier would be lost. No endpoint is set
    // in this test: pushPosted reports a push whether or not a client is there to take it.
    QObject::connect(simulator.get(), &qsvsim::Simulator::pushPosted,
                     [&](const QString& type, const QByteArray& message) { posted.append({type, message}); });
    const auto before = user();
    // Given without a colleague or a profile, the event lines have to choose for themselves.
    EXPECT_TRUE(simulator->command(QStringLiteral("event chat")).startsWith(QStringLiteral("ok chat ")));
    EXPECT_TRUE(simulator->command(QStringLiteral("event missed")).startsWith(QStringLiteral("ok")));
    EXPECT_TRUE(simulator->command(QStringLiteral("event voicemail")).startsWith(QStringLiteral("ok")));
    EXPECT_TRUE(simulator->command(QStringLiteral("event presence")).startsWith(QStringLiteral("ok")));
    const auto after = user();
    EXPECT_EQ(after->NewChatMessagesCount(), before->NewChatMessagesCount() + 1);
    EXPECT_EQ(after->MissedCallCount(), before->MissedCallCount() + 1);
    EXPECT_EQ(after->VoicemailCount(), before->VoicemailCount() + 1);
    // The presence event has to move the user to a different profile; picking the current one
    // again would fail here.
    EXPECT_NE(after->Presence()->Id(), before->Presence()->Id());

    ASSERT_EQ(posted.size(), 4);
    QStringList types;
    for (const auto& p : posted) {
        types.append(p.first);
        // Android's current form: the payload and the notification as JSON texts under "data".
        const QJsonObject data = QJsonDocument::fromJson(p.second).object().value(QStringLiteral("data")).toObject();
        // The payload is a JSON text inside the outer JSON, so it has to be parsed a second time.
        const QJsonObject payload = QJsonDocument::fromJson(data.value(QStringLiteral("user_custom")).toString().toUtf8()).object();
        EXPECT_EQ(payload.value(QStringLiteral("__type")).toString(), p.first);
        EXPECT_TRUE(QJsonDocument::fromJson(data.value(QStringLiteral("notification")).toString().toUtf8()).isObject());
    }
    // The pushes are posted in the order of the commands, one for each.
    EXPECT_EQ(types, (QStringList{"Chat", "MissedCall", "Voicemail", "PresenceChange"}));
    const QJsonObject chat = QJsonDocument::fromJson(
        QJsonDocument::fromJson(posted.first().second).object()[QStringLiteral("data")][QStringLiteral("user_custom")].toString().toUtf8())
                                 .object();
    const QList<ChatConversation> chats = *Helpers::ArrayFromJSON<ChatConversation>(ok(wcf().GetChatList()));
    // The chat event makes its conversation the newest, so the ID in the push must be that of the
    // first conversation in the list.
    EXPECT_EQ(chats.first().ID, chat.value(QStringLiteral("ChatID")).toString());

    // An unknown colleague, an unknown profile and an unknown event are among the lines that must
    // be refused with an error.
    for (const char* bad : {"event chat nobody", "event status x 9", "event presence no-such-profile", "event dance"})
        EXPECT_TRUE(simulator->command(QString::fromLatin1(bad)).startsWith(QStringLiteral("error"))) << bad;
}

} // namespace
