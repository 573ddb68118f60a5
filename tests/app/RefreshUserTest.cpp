/*
 * Drives Main::RefreshUser against a pair of loopback servers and checks what the replies change:
 * the current user, its saved copy, the tab badges, the preferences and the DND messages. SetUp
 * clears the shared singletons before it builds Main, and the tests that need a session then call
 * openSession. Replies arrive through the event loop, so a test waits for a condition with
 * waitUntil and, to show that nothing more comes, follows with linger.
 */
#include "Main.h"
#include "Preferences.h"
#include "ServerSettings.h"
#include "StoredTypes.h"
#include "User.h"
#include "UserCredentials.h"
#include "UserPreferences.h"
#include "WCF.h"
#include "dto/presence/DndMessage.h"
#include "events/ErrorEvent.h"
#include "platform/net/HttpService.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewNavigator.h"
#include "support/FakeQsvServer.h"
#include "utility/Utility.h"
#include "views/HomepageView.h"
#include "views/NotificationViewNavigator.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The application against the loopback QSV server, with a session open. Real time, since the
// replies travel over real sockets.
class RefreshUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Clock::useReal();
        platform::PlatformProfile::set(platform::PlatformProfile::Kind::Android);
        platform::net::HttpService::setTrustedCaCertificates(support::FakeQsvServer::testAuthority());
        WCF::resetInstance();
        User::clearUser();
        // allThreeAnswered takes non-null preferences and present messages as the sign of a reply,
        // so both have to start out empty.
        UserPreferences::setCurrentPrefs(nullptr);
        ServerSettings::Instance().setDndMessages(std::nullopt);
        ASSERT_TRUE(support::FakeQsvServer::startPair(primary, secondary));
        main = std::make_unique<Main>();
        // The listener counts into a member of the fixture; TearDown resets main before that
        // member goes.
        main->addEventListener(Main::USER_CHANGED, [this](platform::Event&) { ++userChanged; });
        Preferences& prefs = Preferences::GetCurrentPreferences(QStringLiteral("test"));
        prefs.Host = primary.address();
        prefs.RemoteHost = secondary.address();
        prefs.WcfPort = QString::number(primary.port());
        UserCredentials::Current().QsvUsername = QStringLiteral("alex.example");
        UserCredentials::Current().QsvPassword = QStringLiteral("secret");
    }
    void TearDown() override {
        // The session's device description opened the device-utility context; close it while
        // its native side's registry still exists, rather than among the statics at exit.
        Utility().dispose();
        main.reset();
        WCF::resetInstance();
        User::clearUser();
        UserPreferences::setCurrentPrefs(nullptr);
        ServerSettings::Instance().setDndMessages(std::nullopt);
        platform::net::HttpService::setTrustedCaCertificates({});
        platform::net::HttpService::clearLoginCredentials();
        // Carries out pending deleteLater calls now, so that no object of this test is destroyed
        // in the middle of the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The session is created asynchronously, and a non-empty SessionID marks its arrival. Requests
    // made on the way are then dropped, so that later counts, such as the single user request,
    // cover the refresh alone.
    void openSession() {
        WCF::Instance().initialise();
        WCF::Instance().CreateSession();
        ASSERT_TRUE(waitUntil([] { return !WCF::Instance().SessionID().isEmpty(); }));
        primary.clearRequests();
    }
    static bool waitUntil(const std::function<bool()>& done, int ms = 8000) {
        return support::FakeQsvServer::waitUntil(done, ms);
    }
    // Lets the loop run a little longer, for anything that should not come.
    static void linger() { support::FakeQsvServer::waitUntil([] { return false; }, 300); }
    // The id is the primary's; the secondary is scripted with this same path.
    QString userPath() { return QStringLiteral("user/") + primary.session().userId; }
    // The user is judged by the request received, since a bad reply leaves the user as it was; the
    // other two are judged by their stored result. This can be true before the user reply has been
    // handled, so callers also wait for userChanged or linger.
    bool allThreeAnswered() {
        return !primary.requestsTo(userPath()).isEmpty() && UserPreferences::CurrentPrefs() &&
               ServerSettings::Instance().HasDndMessages();
    }

    support::FakeQsvServer primary{QStringLiteral("127.0.0.1")};
    support::FakeQsvServer secondary{QStringLiteral("127.0.0.2")};
    std::unique_ptr<Main> main;
    int userChanged = 0;
};

TEST_F(RefreshUserTest, ReplacesTheUserPreferencesAndMessagesAndRaisesUserChangedOnce) {
    openSession();
    // Kept to compare addresses, not to be dereferenced after the refresh.
    User* before = User::CurrentUser();

    main->RefreshUser();
    // The event alone would not show that the preferences and messages had arrived too.
    ASSERT_TRUE(waitUntil([&] { return userChanged == 1 && allThreeAnswered(); }));
    linger();
    EXPECT_EQ(userChanged, 1);

    const QList<support::RecordedRequest> users = primary.requestsTo(userPath());
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users[0].queryValue(QStringLiteral("expand")), Main::USER_EXPANSION);
    // This count and the one above can both be 1 only because requestsTo does not count the longer
    // preferences path under the user's own.
    EXPECT_EQ(primary.requestsTo(userPath() + QStringLiteral("/preferences")).size(), 1);
    EXPECT_EQ(primary.requestsTo(QStringLiteral("dndmessages")).size(), 1);

    User* user = User::CurrentUser();
    EXPECT_NE(user, before) << "the user is replaced wholesale";
    EXPECT_EQ(user->ID(), primary.session().userId);
    EXPECT_EQ(user->FullName(), QStringLiteral("Alex Example"));
    // Three different counts, so one put on the wrong tab would show.
    EXPECT_EQ(main->tabChat()->Badge(), 1);
    EXPECT_EQ(main->tabHistory()->Badge(), 2);
    EXPECT_EQ(main->tabVoicemail()->Badge(), 3);
    // The caller owns what getSavedUser returns, hence the unique_ptr.
    std::unique_ptr<User> saved(User::getSavedUser());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->FullName(), QStringLiteral("Alex Example"));

    ASSERT_TRUE(UserPreferences::CurrentPrefs());
    EXPECT_EQ(UserPreferences::CurrentPrefs()->VoicemailBox(), QStringLiteral("2000"));
    QStringList names;
    for (const DndMessage* m : ServerSettings::Instance().DndMessages()) names.append(m->Name());
    EXPECT_EQ(names, (QStringList{QStringLiteral("In a meeting"), QStringLiteral("On holiday")})) << "in reply order";

    // A second refresh replaces them again.
    UserPreferences* firstPrefs = UserPreferences::CurrentPrefs();
    // The first refresh left allThreeAnswered true, so this wait looks for a second event and a
    // changed preferences pointer instead.
    main->RefreshUser();
    ASSERT_TRUE(waitUntil([&] { return userChanged == 2 && UserPreferences::CurrentPrefs() != firstPrefs; }));
}

TEST_F(RefreshUserTest, AUserReplyThatIsNotJsonChangesNothing) {
    openSession();
    // 7 differs from the 2 that the normal reply brings, so an unwanted update would be seen.
    main->tabHistory()->setBadge(7);
    User* before = User::CurrentUser();
    // Only the user reply is spoilt; preferences and messages are still answered normally, which
    // lets the wait below end.
    primary.enqueue(userPath(), support::FakeReply::text("<html>not a user</html>"));
    main->RefreshUser();
    ASSERT_TRUE(waitUntil([&] { return allThreeAnswered(); }));
    linger();
    EXPECT_EQ(userChanged, 0);
    EXPECT_EQ(User::CurrentUser(), before);
    EXPECT_EQ(main->tabHistory()->Badge(), 7);
    EXPECT_EQ(std::unique_ptr<User>(User::getSavedUser()), nullptr);
}

TEST_F(RefreshUserTest, AUserFaultKeepsTheUserAndReportsTheCommunicationError) {
    openSession();
    QStringList errors;
    // The cast relies on this event type being raised as an ErrorEvent.
    WCF::Instance().addEventListener(QString::fromLatin1(WCF::COMMUNICATION_ERROR), [&errors](platform::Event& e) {
        errors.append(static_cast<ErrorEvent&>(e).text());
    });
    User* before = User::CurrentUser();
    // Both hosts fail, so the outcome is the same whichever one is asked.
    primary.enqueue(userPath(), support::FakeReply::withStatus(500));
    secondary.enqueue(userPath(), support::FakeReply::withStatus(500));
    main->RefreshUser();
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
    linger();
    EXPECT_FALSE(errors.first().isEmpty());
    EXPECT_EQ(User::CurrentUser(), before);
    EXPECT_EQ(userChanged, 0);
}

// CreateSession is left out, and the check covers requests to any path on the primary, not just
// the user's.
TEST_F(RefreshUserTest, BeforeASessionNothingIsSent) {
    WCF::Instance().initialise();
    main->RefreshUser();
    linger();
    EXPECT_TRUE(primary.requests().isEmpty());
    EXPECT_EQ(userChanged, 0);
}

} // namespace
