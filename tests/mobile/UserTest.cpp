/*
 * Exercises the user record: reading it from the server's JSON, the values it derives, and the way
 * it replaces what it owns. Derived values such as the notification total, the favourites
 * directory and the call mode label are checked by changing their inputs and asking again.
 * Presence pushes run through a request hook that the tests fill with a fake server, so each reply
 * arrives exactly when a test releases it. The current user, the request hook and the host source
 * are static, which is why the fixture clears them before and after each test. Replaced objects
 * are deleted later, and the tests run those deletions by hand to see both sides of that moment.
 */
#include "User.h"

#include "Preferences.h"
#include "enums/DestinationTypes.h"
#include "enums/DirectoryTypes.h"
#include "mobile/PersistenceFixture.h"
#include "mobile/fixtures/Fixtures.h"
#include "platform/json/ParseError.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/storage/CapturedLog.h"
#include "platform/ui/ResourceManager.h"
#include "util/Helpers.h"

#include <QCoreApplication>
#include <QPointer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A null display text falls back to the number itself, while an empty one is kept as empty. The
// object has no parent until it is passed to setNumbers.
ContactNumber* number(int destinationType, const QString& number, const QString& display = QString()) {
    auto* n = new ContactNumber();
    n->setDestinationType(destinationType);
    n->setNumber(number);
    n->setDisplayNumber(display.isNull() ? number : display);
    return n;
}

// The caller owns the result until setDirectories takes it over.
DirectorySummary* directory(const QString& id, int type) {
    auto* d = new DirectorySummary();
    d->setID(id);
    d->setType(type);
    return d;
}

void runDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Gives each test a process without a current user, a request hook or a host source, and with
// British English texts. Tests that change the locale or install a hook need not undo it
// themselves.
class UserTest : public PersistenceFixture {
protected:
    // The base class is set up first and torn down last, so the statics cleared here are handled
    // while its environment is in place.
    void SetUp() override {
        PersistenceFixture::SetUp();
        platform::ResourceManager::Instance().setLocaleChain({QStringLiteral("en_GB")});
        User::setCurrentUser(nullptr);
        // An empty braced value is an empty function, meaning that no request can be made until a
        // test installs one.
        User::setPresenceProfileRequest({});
        User::setCurrentHostSource({});
    }
    // The hooks go before the current user is dropped, and the deferred deletions run before the
    // base class is torn down. Otherwise a retired user could be destroyed in the middle of a
    // later test.
    void TearDown() override {
        User::setPresenceProfileRequest({});
        User::setCurrentHostSource({});
        User::setCurrentUser(nullptr);
        runDeferredDeletes();
        platform::ResourceManager::Instance().setLocaleChain({QStringLiteral("en_GB")});
        PersistenceFixture::TearDown();
    }

    static std::unique_ptr<User> fromFixture() {
        return std::unique_ptr<User>(User::FromJSON(fixtures::text(QStringLiteral("User.json"))));
    }
};

} // namespace

TEST_F(UserTest, ReadsTheServersReplyAndWritesItBackTheSame) {
    const QString reply = fixtures::text(QStringLiteral("User.json"));
    ASSERT_FALSE(reply.isEmpty());
    std::unique_ptr<User> user(User::FromJSON(reply));

    EXPECT_EQ(user->ID(), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_EQ(user->FullName(), "Ada Lowther");
    ASSERT_NE(user->Presence(), nullptr);
    EXPECT_EQ(user->Presence()->Name(), "In a meeting");
    // The settings are reached by kind, not by position, so these checks also cover how each
    // presence detail found its place.
    EXPECT_EQ(user->Presence()->DndSetting()->MessageNo(), 3);
    EXPECT_EQ(user->Presence()->ForwardSetting()->Destination(), "07700900123");
    ASSERT_EQ(user->PresenceProfiles().size(), 2);
    EXPECT_FALSE(user->PresenceProfiles()[0]->ChatSetting()->Available());
    ASSERT_EQ(user->Directories().size(), 2);
    ASSERT_EQ(user->Numbers().size(), 3);
    EXPECT_EQ(user->Numbers()[1]->Label(), "Desk");
    EXPECT_TRUE(user->DiagnosticsEnabled());
    EXPECT_EQ(user->WaitCount(), 2);
    EXPECT_EQ(user->MissedCallCount(), 4);
    EXPECT_EQ(user->NewChatMessagesCount(), 2);
    EXPECT_EQ(user->VoicemailCount(), 5);
    // 4 missed calls, 2 chat messages and 5 voicemails make 11. WaitCount, which is 2, is not part
    // of the sum.
    EXPECT_EQ(user->TotalNotifications(), 11);
    EXPECT_TRUE(user->Favourites().isEmpty());
    // Everything nested belongs to the user.
    EXPECT_EQ(user->Presence()->parent(), user.get());
    for (QObject* o : user->Numbers()) EXPECT_EQ(o->parent(), user.get());
    for (QObject* o : user->Directories()) EXPECT_EQ(o->parent(), user.get());

    // The user as the saved-user log line writes it.
    const QJsonValue written = fixtures::parsed(Helpers::SerialiseToJson(QVariant::fromValue(user.get())));
    ASSERT_TRUE(written.isObject());
    EXPECT_EQ(fixtures::differences(fixtures::parsed(reply), written), "");
    const QJsonObject object = written.toObject();
    // An empty list has to be written as an empty array; leaving it out or writing null would be a
    // different answer.
    EXPECT_EQ(object.value("Favourites"), QJsonValue(QJsonArray()));
    // These are worked out from other members and must stay out of the text.
    for (const char* derived : {"VoicemailCount", "TotalNotifications", "FavouritesDirectory", "PrimaryDevice"})
        EXPECT_FALSE(object.contains(QLatin1String(derived))) << derived;
}

TEST_F(UserTest, ARepliesWithoutMembersKeepsTheDefaults) {
    // A missing member and an explicit null have to end in the same state: empty lists and a
    // presence object that exists but has a null Id. Callers can therefore use Presence() without
    // a null check after reading either reply.
    for (const char* reply : {"{}", "{\"Favourites\":null,\"Presence\":null,\"Numbers\":null}"}) {
        std::unique_ptr<User> user(User::FromJSON(QString::fromLatin1(reply)));
        EXPECT_TRUE(user->Favourites().isEmpty()) << reply;
        ASSERT_NE(user->Presence(), nullptr) << reply;
        EXPECT_TRUE(user->Presence()->Id().isNull()) << reply;
        EXPECT_TRUE(user->Numbers().isEmpty()) << reply;
        EXPECT_EQ(user->TotalNotifications(), 0) << reply;
    }
    std::unique_ptr<User> user(User::FromJSON(QStringLiteral("{\"Favourites\":[{\"ID\":\"c1\",\"Name\":\"Bo\"}]}")));
    ASSERT_EQ(user->Favourites().size(), 1);
    EXPECT_EQ(user->Favourites()[0]->Name(), "Bo");

    // Empty, malformed and cut-off texts all throw instead of giving a half-filled user.
    for (const char* bad : {"", "not json", "{\"ID\":"})
        EXPECT_THROW(delete User::FromJSON(QString::fromLatin1(bad)), platform::json::ParseError) << bad;
}

TEST_F(UserTest, CountersAddUpAndTellTheirObservers) {
    User user;
    int events = 0, emitted = 0;
    // The total is announced in two ways, through the string-named event and through the Qt
    // signal. Both are counted because observers may use either, and they must stay in step.
    user.addEventListener(QStringLiteral("TotalNotificationsChanged"), [&](platform::Event&) { ++events; });
    QObject::connect(&user, &User::TotalNotificationsChanged, [&] { ++emitted; });

    // The counts of the two entries are added, 2 + 3 = 5, and the whole list causes one event. The
    // second entry shows that null texts do not keep its count out.
    user.setVoicemails({Voicemail{QStringLiteral("VM"), QStringLiteral("1"), 2}, Voicemail{QString(), QString(), 3}});
    EXPECT_EQ(user.VoicemailCount(), 5);
    EXPECT_EQ(user.TotalNotifications(), 5);
    EXPECT_EQ(events, 1);

    // The total goes from 5 to 6 and then to 8, so two more events follow the first.
    user.setMissedCallCount(1);
    user.setNewChatMessagesCount(2);
    EXPECT_EQ(user.TotalNotifications(), 8);
    EXPECT_EQ(events, 3);

    user.setMissedCallCount(1);  // no change, no news
    // Setting an equal list counts as no change, just like setting an equal number above.
    user.setVoicemails(user.Voicemails());
    EXPECT_EQ(events, 3);

    // Removing the voicemails takes 5 off the total of 8 and leaves 3, which is the fourth event.
    user.setVoicemails({});
    EXPECT_EQ(user.VoicemailCount(), 0);
    EXPECT_EQ(user.TotalNotifications(), 3);
    EXPECT_EQ(events, 4);
    EXPECT_EQ(emitted, events);

    // The total is read only.
    EXPECT_FALSE(user.setProperty("TotalNotifications", 99));
    EXPECT_EQ(user.TotalNotifications(), 3);
}

TEST_F(UserTest, FavouritesDirectoryIsFoundOnceAndKept) {
    User user;
    // Asking too early must not settle the answer: finding nothing is not remembered, or the
    // directory set further down would never be found.
    EXPECT_EQ(user.FavouritesDirectory(), nullptr);
    user.setDirectories({directory("company", DirectoryTypes::ContactDirectory)});
    EXPECT_EQ(user.FavouritesDirectory(), nullptr);

    DirectorySummary* first = directory("fav-1", DirectoryTypes::Favourites);
    user.setDirectories({directory("company", DirectoryTypes::ContactDirectory), first,
                         directory("fav-2", DirectoryTypes::Favourites)});
    // Two directories qualify, and the first in the list wins.
    EXPECT_EQ(user.FavouritesDirectory(), first);

    DirectorySummary* other = directory("fav-3", DirectoryTypes::Favourites);
    // Both objects were built by the test, and first is in the old list as well as the new, so the
    // setter must leave it alive.
    user.setDirectories({other, first});
    EXPECT_EQ(user.FavouritesDirectory(), first);  // kept, though no longer the first of its kind

    // Once the kept directory is gone for good, the record looks again rather than point at nothing.
    QPointer<DirectorySummary> dropped(first);
    user.setDirectories({other});
    // The directory has left the list, but its deletion is still pending, so the remembered
    // pointer is valid and is returned.
    EXPECT_EQ(user.FavouritesDirectory(), first);
    runDeferredDeletes();
    EXPECT_TRUE(dropped.isNull());
    EXPECT_EQ(user.FavouritesDirectory(), other);
}

// Pins both the choice and the fallback: 2201 comes before 2202 although a mobile number stands
// first, and a softphone does not count as a desk phone.
TEST_F(UserTest, PrimaryDeviceIsTheFirstDeskNumber) {
    User user;
    EXPECT_EQ(user.PrimaryDevice(), "");
    user.setNumbers({number(DestinationTypes::Mobile, "07700900001"), number(DestinationTypes::Desk, "2201"),
                     number(DestinationTypes::Desk, "2202")});
    EXPECT_EQ(user.PrimaryDevice(), "2201");
    user.setNumbers({number(DestinationTypes::Mobile, "07700900001"), number(DestinationTypes::Softphone, "2290")});
    EXPECT_EQ(user.PrimaryDevice(), "");
    // The fallback is an empty text and not a null one, a difference that the comparison with ""
    // above does not show.
    EXPECT_FALSE(user.PrimaryDevice().isNull());
}

TEST_F(UserTest, CallModeLabelFollowsTheDiallingMode) {
    User user;
    // Two mobile numbers are given so that the table can tell the first match from the last. Their
    // display texts contain a space, which shows whether a label uses the display text or the
    // plain number.
    user.setNumbers({number(DestinationTypes::Desk, "2201"), number(DestinationTypes::Mobile, "07700900001", "07700 900001"),
                     number(DestinationTypes::Mobile, "07700900002", "07700 900002"),
                     number(DestinationTypes::Home, "01632960555", "01632 960555")});
    // This is a reference to the shared preferences, so the assignments below change what
    // GetCallModeLabel reads on its next call.
    Preferences& prefs = Preferences::GetCurrentPreferences(QStringLiteral("test"));
    prefs.SoftphoneEndpoint = QStringLiteral("2290");

    struct Case {
        int mode;
        const char* linkaroType;
        const char* label;
    };
    // Modes 0 to 3 ignore the destination type. Mode 4 looks it up among the user's numbers:
    // "2000" matches both mobiles and gives 07700 900002, while "2003" and an empty type match
    // none. Modes outside the known range, 7 and -1, fall back to asking.
    const Case cases[] = {
        {0, "", "(Ask me every time)"},
        {1, "", "Mobile phone"},
        {2, "", "Desk phone - 2201"},
        {3, "", "Softphone - 2290"},
        {4, "2000", "Linkaro - 07700 900002"},  // the last matching number
        {4, "2001", "Linkaro - 01632 960555"},
        {4, "2003", "Linkaro - No number"},
        {4, "", "Linkaro - No number"},
        {7, "2000", "(Ask me every time)"},
        {-1, "", "(Ask me every time)"},
    };
    for (const Case& c : cases) {
        prefs.DiallingMode = c.mode;
        prefs.LinkaroDestinationType = QString::fromLatin1(c.linkaroType);
        EXPECT_EQ(user.GetCallModeLabel(), QString::fromUtf8(c.label)) << c.mode << " " << c.linkaroType;
    }

    // A user without numbers gets the same text as one whose numbers do not match.
    User nobody;
    prefs.DiallingMode = 4;
    prefs.LinkaroDestinationType = QStringLiteral("2000");
    EXPECT_EQ(nobody.GetCallModeLabel(), "Linkaro - No number");
    prefs.DiallingMode = 1;
    // The label is built anew on each call, so a change of locale shows at once on the same user.
    platform::ResourceManager::Instance().setLocaleChain({QStringLiteral("en_US")});
    EXPECT_EQ(user.GetCallModeLabel(), "Cell phone");
}

TEST_F(UserTest, ProfileImageAddressChangesAfterAnUpload) {
    // The address depends on the platform, so it is set explicitly; the end of the test switches
    // it and gets an empty address.
    platform::PlatformProfile::set(platform::PlatformProfile::Kind::IOS);
    User::setCurrentHostSource([] { return QStringLiteral("pbx2.example.net"); });
    User user;
    user.setID(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    const QString stamp = QString::number(platform::Clock::nowMs());
    // The address joins the current host, port 8185 when no other is set, the ID in lower case,
    // the size, and the time stamp as v.
    EXPECT_EQ(user.GetProfileImageUrl(180),
              "https://pbx2.example.net:8185/user/6f9619ff-8b86-d011-b42d-00c04fc964ff/profileimage?size=180&v=" + stamp);

    // The clock has to move before the invalidation, or the new stamp would equal the old one and
    // the address would not change.
    platform::Clock::advance(1500);
    user.InvalidateProfileImage();
    const QString after = user.GetProfileImageUrl(180);
    EXPECT_TRUE(after.endsWith("&v=" + QString::number(platform::Clock::nowMs()))) << after.toStdString();
    EXPECT_FALSE(after.endsWith("&v=" + stamp));

    // The port is read from the preferences on each call, so the same user gives the new address
    // without being told.
    Preferences::GetCurrentPreferences(QStringLiteral("test")).WcfPort = QStringLiteral("9443");
    EXPECT_TRUE(user.GetProfileImageUrl(64).startsWith("https://pbx2.example.net:9443/user/6f9619ff"));

    platform::PlatformProfile::set(platform::PlatformProfile::Kind::Android);
    EXPECT_EQ(user.GetProfileImageUrl(180), "");
}

namespace {

// Stands in for the server: records each profile request and answers when the test says so.
struct FakeProfileServer {
    // When false, the hook refuses before it records anything, so asked and pending stay as they
    // were.
    bool canSend = true;
    std::vector<QString> asked;
    std::vector<std::function<void(const QString&)>> pending;

    // The function holds a pointer to this object, so the fake has to stay alive for as long as
    // the hook may be called. Returning true tells the user that a reply will follow.
    User::PresenceProfileRequest request() {
        return [this](const QString& id, std::function<void(const QString&)> onReply) {
            if (!canSend) return false;
            asked.push_back(id);
            pending.push_back(std::move(onReply));
            return true;
        };
    }
    // Answers the oldest request first. The handler leaves the queue before it runs, so it may
    // safely add a new request. At least one request must be pending, because front() on an empty
    // vector is undefined.
    void reply(const QString& text) {
        auto next = pending.front();
        pending.erase(pending.begin());
        next(text);
    }
};

} // namespace

TEST_F(UserTest, PresencePushTakesTheMessageAndFetchesANewProfile) {
    FakeProfileServer server;
    User::setPresenceProfileRequest(server.request());
    CapturedLog log;
    User user;
    user.Presence()->setId(QStringLiteral("p1"));

    // A push without a profile ID still delivers its message text and number; it just gives no
    // reason to fetch a profile.
    user.UpdatePresenceProfile(QString(), QStringLiteral("Lunch"), QStringLiteral("2"));
    EXPECT_EQ(user.PresenceTemporaryInfo(), "Lunch");
    EXPECT_EQ(user.DndMessageNumber(), "2");
    EXPECT_TRUE(server.asked.empty());

    // The ID equals the current one, so the message is taken and the request is skipped.
    user.UpdatePresenceProfile(QStringLiteral("p1"), QStringLiteral("Back at 3"), QStringLiteral("3"));
    EXPECT_TRUE(server.asked.empty());
    EXPECT_EQ(user.PresenceTemporaryInfo(), "Back at 3");
    EXPECT_TRUE(log.has(QStringLiteral("Same presence profile")));

    user.UpdatePresenceProfile(QStringLiteral("p2"), QStringLiteral(""), QStringLiteral("-1"));
    ASSERT_EQ(server.asked, std::vector<QString>{QStringLiteral("p2")});
    EXPECT_EQ(user.Presence()->Id(), "p1");  // until the reply arrives
    // Watches the profile being replaced, to see that it is deleted and not merely forgotten.
    QPointer<PresenceProfile> old(user.Presence());
    server.reply(QStringLiteral("{\"Id\":\"p2\",\"Name\":\"Out of office\",\"PresenceDetailState\":"
                                "[{\"__type\":\"dndpresencedetailstate:#Veltro.Tolvane.WCF.Types.Client.PresenceProfiles\","
                                "\"Enabled\":true,\"State\":true,\"MessageNo\":0,\"Prompt\":true}]}"));
    EXPECT_EQ(user.Presence()->Id(), "p2");
    // The detail entry is recognised by its __type text, which is how it ends up as the
    // do-not-disturb setting.
    EXPECT_TRUE(user.Presence()->DndSetting()->Prompt());
    EXPECT_EQ(user.Presence()->parent(), &user);
    EXPECT_TRUE(log.has(QStringLiteral("New Presence profile: Out of office")));
    runDeferredDeletes();
    EXPECT_TRUE(old.isNull());

    // An unreadable reply changes nothing and stays inside the reply handler.
    user.UpdatePresenceProfile(QStringLiteral("p3"), QString(), QString());
    // The text is not JSON, and the parse error must not escape into the code that delivers
    // replies. The profile p2 from the previous reply stays.
    EXPECT_NO_THROW(server.reply(QStringLiteral("<html>")));
    EXPECT_EQ(user.Presence()->Id(), "p2");

    // Without a session nothing is sent and nothing changes.
    server.canSend = false;
    // The refusal concerns the profile alone: the message text "x" is taken all the same.
    user.UpdatePresenceProfile(QStringLiteral("p4"), QStringLiteral("x"), QString());
    EXPECT_EQ(user.Presence()->Id(), "p2");
    EXPECT_EQ(user.PresenceTemporaryInfo(), "x");
}

TEST_F(UserTest, AProfileReplyGoesToTheRecordThatAsked) {
    FakeProfileServer server;
    User::setPresenceProfileRequest(server.request());
    auto* asking = new User();
    User::setCurrentUser(asking);
    // Requests are answered in the order they are made, so p2 for the asking user comes out before
    // p3 for the one deleted below.
    asking->UpdatePresenceProfile(QStringLiteral("p2"), QString(), QString());
    auto* gone = new User();
    gone->UpdatePresenceProfile(QStringLiteral("p3"), QString(), QString());

    // The asking user is now waiting for deletion, and no deferred deletions are run here, so it
    // can still receive its reply.
    User::setCurrentUser(new User());  // the asking user is no longer current, but still here
    server.reply(QStringLiteral("{\"Id\":\"p2\",\"Name\":\"Away\"}"));
    EXPECT_EQ(asking->Presence()->Id(), "p2");
    EXPECT_NE(User::CurrentUser()->Presence()->Id(), "p2");

    // Deleting the user while its reply is outstanding leaves the handler in the queue. Calling it
    // must then do nothing, so it cannot rely on a bare pointer to the user.
    delete gone;
    EXPECT_NO_THROW(server.reply(QStringLiteral("{\"Id\":\"p3\",\"Name\":\"Gone\"}")));
}

TEST_F(UserTest, CurrentUserIsReplacedWholesaleAndObserved) {
    int told = 0;
    QObject screen;
    User::staticEventDispatcher().addEventListener(QStringLiteral("CurrentUserChanged"),
                                                   [&](platform::Event&) { ++told; }, &screen);
    // The fixture set the current user to null, so this call creates one. No event goes with that,
    // as the count of 1 after the next replacement shows.
    User* first = User::CurrentUser();
    EXPECT_EQ(User::CurrentUser(), first);  // never null, and stable until replaced

    QPointer<User> old(first);
    auto* next = new User();
    User::setCurrentUser(next);
    EXPECT_EQ(User::CurrentUser(), next);
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(old.isNull());  // still readable in this turn
    runDeferredDeletes();
    EXPECT_TRUE(old.isNull());

    // A user with a parent belongs to that parent. Being replaced as the current user must not
    // delete it, or the owner's child would vanish underneath it.
    QObject owner;
    auto* owned = new User(&owner);
    User::setCurrentUser(owned);
    User::setCurrentUser(nullptr);
    EXPECT_NE(User::CurrentUser(), nullptr);
    EXPECT_NE(User::CurrentUser(), owned);
    runDeferredDeletes();
    EXPECT_EQ(owned->parent(), &owner);  // not ours to delete
    // One event for each of the three setCurrentUser calls; the users that CurrentUser() makes on
    // demand add none.
    EXPECT_EQ(told, 3);
}

TEST_F(UserTest, DeviceContactsAreMarkedFromTheCurrentUsersFavourites) {
    auto* favourite = new ContactSummary();
    // The favourite keeps its ID as text while the device entry below has a number, so the match
    // depends on 42 being turned into "42".
    favourite->setID(QStringLiteral("42"));
    favourite->setType(14);
    auto* user = new User();
    user->setFavourites({favourite});
    User::setCurrentUser(user);

    DeviceContact entry;
    entry.contactId = 42;
    std::unique_ptr<ContactSummary> contact(ContactSummary::FromDeviceContact(entry));
    EXPECT_TRUE(contact->IsInFavourites());
    entry.contactId = 43;
    // Only the contact ID differs from the first entry, so the changed answer comes from the ID.
    // The reset also frees the first contact.
    contact.reset(ContactSummary::FromDeviceContact(entry));
    EXPECT_FALSE(contact->IsInFavourites());
}
