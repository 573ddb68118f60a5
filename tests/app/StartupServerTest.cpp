/*
 * Runs the complete start-up against two loopback servers, and in one test a fake media gateway,
 * and checks what the user ends up with: the homepage, an error strip, a version popup or a
 * connected softphone. SetUp stores the settings and sign-in of an earlier run, so startMain goes
 * on to open a session without any input. Tests that start more than once imitate a new process by
 * resetting main, WCF and the in-memory Preferences between starts, while stored data stays. Steps
 * are joined by waitUntil; given a condition that is never true, it simply lets time pass.
 */
#include "StartupFixture.h"

#include "NotificationHandler.h"
#include "UserCredentials.h"
#include "support/FakeGateway.h"
#include "platform/net/HttpService.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "support/FakeQsvServer.h"
#include "utility/Utility.h"
#include "views/ErrorNotification.h"
#include "views/ConfirmationPopup.h"
#include "components/CollapsingLabel.h"
#include "views/HomepageView.h"
#include "platform/ui/Button.h"
#include "platform/storage/ApplicationStore.h"
#include "platform/ui/PopUp.h"
#include "platform/ui/Stage.h"
#include "support/ScreenActions.h"

namespace {

using support::text;
} // namespace

// The whole start against the loopback QSV server: real time, real sockets.
class StartupServerTest : public StartupFixture {
protected:
    void SetUp() override {
        // Has to come first: it registers the stored types, and storeSignedIn below already writes
        // to storage.
        StartupFixture::SetUp();
        platform::Clock::useReal();
        platform::PlatformProfile::set(platform::PlatformProfile::Kind::Android);
        platform::net::HttpService::setTrustedCaCertificates(support::FakeQsvServer::testAuthority());
        ASSERT_TRUE(support::FakeQsvServer::startPair(primary, secondary));
        // These values are in memory only until storeSignedIn saves them and drops that copy, so
        // every preference has to be set before that call.
        Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
        p.HasAcceptedLicenceAgreement = true;
        p.Host = primary.address();
        p.WcfPort = QString::number(primary.port());
        // The not-connected check of a fresh activation waits one second, not ten.
        p.WcfTimeoutSeconds = 1;
        // A fatal assertion inside storeSignedIn leaves only that function; this macro makes SetUp
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(storeSignedIn(QStringLiteral("alex.example"), QStringLiteral("secret")));
    }
    // tearDownConnected itself calls StartupFixture::TearDown by its qualified name, so the base
    // version must not be called here again.
    void TearDown() override { tearDownConnected(); }
    static bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
        return support::FakeQsvServer::waitUntil(done, ms);
    }
    // Looked up anew on every call, because the active view changes during a start. It is null
    // while that view is not a BaseView, so waits test the pointer before using it.
    ErrorNotification* strip() const {
        auto* view = qobject_cast<BaseView*>(active());
        return view ? view->errorNotification() : nullptr;
    }
    // Empty until the homepage is active, so waiting for a name covers both the page and the user
    // shown on it.
    QString shownName() const {
        auto* home = activeAs<HomepageView>();
        if (!home) return {};
        return home->lblUserFullname()->text();
    }

    support::FakeQsvServer primary{QStringLiteral("127.0.0.1")};
    support::FakeQsvServer secondary{QStringLiteral("127.0.0.2")};
};

TEST_F(StartupServerTest, AHostThatAnswersGivesASessionAndTheHomepageShowsTheUserWithNoErrorLogged) {
    startMain();
    ASSERT_TRUE(waitUntil([&] { return shownName() == QStringLiteral("Alex Example"); })) << shownName().toStdString();
    EXPECT_EQ(selected(), Main::TAB_HOMEPAGE);
    EXPECT_TRUE(main->isInitialised);
    EXPECT_FALSE(WCF::Instance().SessionID().isEmpty());
    EXPECT_EQ(primary.sessionsCreated(), 1);
    // The launch screen's hand-over later leaves the homepage as it is.
    waitUntil([] { return false; }, 1200);
    EXPECT_EQ(selected(), Main::TAB_HOMEPAGE);
    EXPECT_EQ(shownName(), QStringLiteral("Alex Example"));
    // Checked last, so that errors logged during the extra 1200 ms count too.
    EXPECT_TRUE(errorLines().isEmpty()) << errorLines().join('\n').toStdString();
}

TEST_F(StartupServerTest, AHostThatFailsShowsTheTextAndTheStripWhoseTapReconnectsAndNothingStoredIsLost) {
    const QString resources = QStringLiteral("resources");
    auto& rm = platform::ResourceManager::Instance();
    // An empty text means that the exact wording is not checked, only that the strip has some
    // message. The two status replies must show their own resource string.
    const struct {
        const char* name;
        support::FakeReply reply;
        QString text;
    } cases[] = {
        {"fault", support::FakeReply::withStatus(500, "{\"Message\":\"boom\"}"), rm.getString(resources, "SessionCreationError")},
        {"refused", support::FakeReply::withStatus(401), rm.getString(resources, "AuthorisationError")},
        {"malformed JSON", support::FakeReply::json("{\"SessionID\": [unterminated"), QString()},
        {"dropped", support::FakeReply::dropped(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the replies scripted by the previous pass. Both servers then get the same
        // failure, so trying the other host does not rescue the start.
        primary.clearScript();
        primary.setReply(QStringLiteral("clientsession"), c.reply);
        secondary.setReply(QStringLiteral("clientsession"), c.reply);
        startMain();
        ASSERT_TRUE(waitUntil([&] { return activeAs<HomepageView>() && strip() && strip()->isVisible(); }));
        EXPECT_TRUE(WCF::Instance().SessionID().isEmpty());
        EXPECT_FALSE(strip()->ErrorMessage().isEmpty());
        if (!c.text.isEmpty()) {
            EXPECT_EQ(strip()->ErrorMessage(), c.text);
        }
        // The warning (or the error's own text) stays after the error's fade.
        ASSERT_TRUE(waitUntil([&] { return strip() && strip()->isVisible() && !strip()->isFading(); }, 9000));

        // Nothing stored was lost or overwritten with defaults.
        const Preferences stored = storedPreferences();
        EXPECT_EQ(stored.Host, primary.address());
        EXPECT_TRUE(stored.HasAcceptedLicenceAgreement);
        // Drops the credentials held in memory, so that the next line checks the stored ones.
        UserCredentials::forget();
        EXPECT_EQ(UserCredentials::Current().QsvUsername, QStringLiteral("alex.example"));

        // The server recovers; a tap on the strip opens a session and the strip goes.
        primary.clearScript();
        secondary.clearScript();
        // Summed over both servers, since either may open the session. The counts also include
        // earlier passes, so the check below uses the difference.
        const int before = primary.sessionsCreated() + secondary.sessionsCreated();
        strip()->dispatchEvent(platform::MouseEvent(platform::MouseEvent::CLICK, QPoint(), nullptr));
        // The second tap follows before the event loop has run, while the request of the first is
        // still open.
        strip()->dispatchEvent(platform::MouseEvent(platform::MouseEvent::CLICK, QPoint(), nullptr));
        ASSERT_TRUE(waitUntil([&] { return shownName() == QStringLiteral("Alex Example"); }));
        EXPECT_EQ(primary.sessionsCreated() + secondary.sessionsCreated() - before, 1) << "one request for two taps";
        EXPECT_TRUE(waitUntil([&] { return strip() && !strip()->isVisible(); }));
        // Ends the pass as a process would end: main first, then its deferred deletions, then the
        // shared state that would otherwise carry over into the next case.
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WCF::resetInstance();
        User::clearUser();
        Preferences::resetForRestart();
        {
            Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
            // Each pass has to begin with the primary as the only stored host, whatever the
            // session just opened has left in the preferences.
            p.Host = primary.address();
            p.RemoteHost.clear();
            Preferences::SaveToPersistence(QStringLiteral("test"));
            Preferences::resetForRestart();
        }
    }
}

TEST_F(StartupServerTest, AnOlderServerGetsTheVersionMessageOncePerInstallationOnAndroidOnly) {
    // Counts by class and message, so another popup on the stage is not mistaken for the version
    // message.
    auto versionPopups = [this] {
        int n = 0;
        for (platform::PopUp* p : main->stage()->popUps())
            if (auto* c = qobject_cast<ConfirmationPopup*>(p); c && c->Message() == text("ServerVersion")) ++n;
        return n;
    };
    primary.session().serverVersion = QStringLiteral("5.1.21.0");
    startMain();
    ASSERT_TRUE(waitUntil([&] { return main->isInitialised; }));
    settle();
    ASSERT_EQ(versionPopups(), 1);
    auto* popup = qobject_cast<ConfirmationPopup*>(main->stage()->topPopUp());
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->btnCancel()->isVisible());
    popup->btnConfirm()->click();
    // This stored property is what keeps later sessions and starts silent, so the test waits for
    // it before going on.
    EXPECT_TRUE(waitUntil([&] { return main->persistenceManager().getProperty(Main::VERSION_DIALOG_SHOWN).toBool(); }));
    // A later session of the same run, and a later start, show nothing.
    WCF::Instance().CreateSession();
    ASSERT_TRUE(waitUntil([&] { return primary.sessionsCreated() == 2; }));
    // A popup that should not appear gives nothing to wait for, so it gets 300 ms in which to show
    // itself.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(versionPopups(), 0);

    // A second start on the same storage: the objects are new, but the property set above is still
    // there.
    main.reset();
    WCF::resetInstance();
    Preferences::resetForRestart();
    startMain();
    ASSERT_TRUE(waitUntil([&] { return main->isInitialised; }));
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(versionPopups(), 0);
}

TEST_F(StartupServerTest, ARecentServerOrAnIPhoneGetsNoVersionMessage) {
    const struct {
        const char* version;
        platform::PlatformProfile::Kind platform;
    } cases[] = {{"5.1.22.0", platform::PlatformProfile::Kind::Android}, {"5.1.21.0", platform::PlatformProfile::Kind::IOS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        platform::PlatformProfile::set(c.platform);
        primary.session().serverVersion = QString::fromLatin1(c.version);
        startMain();
        ASSERT_TRUE(waitUntil([&] { return main->isInitialised; }));
        waitUntil([] { return false; }, 300);
        // Stricter than counting version messages: no popup of any kind may be open.
        EXPECT_EQ(main->stage()->topPopUp(), nullptr);
        main.reset();
        WCF::resetInstance();
        Preferences::resetForRestart();
    }
}

TEST_F(StartupServerTest, WithTheSoftphoneEnabledTheSessionRegistersWithTheMediaGatewayAndAPushCanReconnectIt) {
    support::FakeGateway gateway;
    ASSERT_TRUE(gateway.started);
    int registrations = 0;
    // Connected before startMain, so that the first registration is counted.
    QObject::connect(&gateway, &qsvsim::MediaGateway::clientConnected, [&] { ++registrations; });
    {
        // Adds the softphone settings to what SetUp stored and saves again. The block keeps p from
        // being used after resetForRestart.
        Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
        p.IsSoftphoneEnabled = true;
        p.SoftphoneEndpoint = QStringLiteral("4455");
        p.SipPort = gateway.sipPort();
        Preferences::SaveToPersistence(QStringLiteral("test"));
        Preferences::resetForRestart();
    }
    startMain();
    auto ready = [] {
        // The handler is asked for only once the facade exists, so polling can begin before
        // start-up has made it.
        const ISIPCallHandler* handler = Softphone::IsInitialised() ? Softphone::Instance().SIPHandler() : nullptr;
        return handler && handler->isConnected() && handler->isReady();
    };
    ASSERT_TRUE(waitUntil(ready)) << gateway.describe().toStdString();
    EXPECT_EQ(registrations, 1);
    EXPECT_EQ(gateway.lastExtension(), QStringLiteral("4455"));
    // The registration carries the id of the server session, which ties the two together.
    EXPECT_EQ(gateway.lastSessionId(), WCF::Instance().SessionID());
    EXPECT_TRUE(Softphone::Instance().softphoneRunning());
    EXPECT_EQ(Softphone::Instance().StatusText(), text("Softphone_Connected"));

    // The push handler asks the same facade: connected, so a VoipCall push leaves it alone; with
    // the link gone it re-initialises the softphone, which registers again.
    auto& push = NotificationHandler::hooks();
    // The hooks are filled while main lives and empty afterwards, as the end of this test checks,
    // so they are tested before being called.
    ASSERT_TRUE(push.softphoneHandlerDisconnected && push.initialiseSoftphone);
    EXPECT_FALSE(push.softphoneHandlerDisconnected());
    gateway.dropLinks();
    // The client learns of the lost link through the event loop, not at the moment of the drop.
    ASSERT_TRUE(waitUntil([&] { return push.softphoneHandlerDisconnected(); }, 5000));
    push.initialiseSoftphone(true);
    // At least two, since a further registration while reconnecting does no harm; ready must hold
    // again as well, because the count alone would not show a usable link.
    ASSERT_TRUE(waitUntil([&] { return registrations >= 2 && ready(); }));
    EXPECT_TRUE(errorLines().filter(QStringLiteral("Softphone")).isEmpty()) << errorLines().join('\n').toStdString();

    main.reset();
    // The hooks must not outlive main, so a push that comes later finds them empty.
    EXPECT_FALSE(NotificationHandler::hooks().softphoneHandlerDisconnected);
    EXPECT_FALSE(NotificationHandler::hooks().initialiseSoftphone);
}
