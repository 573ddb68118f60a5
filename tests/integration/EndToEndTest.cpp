// The whole client against the local server simulator running as a process of its own: start-up
// through the session to the demo user's homepage, the primary host going away mid-run, and a
// restart on the same storage.
#include "SimulatorProcess.h"
#include "app/StartupFixture.h"

#include "ConnectionServices.h"
#include "QSVServiceMonitor.h"
#include "mediaGateway/ConnectionEvent.h"
#include "UserCredentials.h"
#include "httpProxy/HttpProxy.h"
#include "platform/net/HttpService.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/storage/ApplicationStore.h"
#include "platform/ui/Label.h"
#include "support/FakeQsvServer.h"
#include "support/IdleMeter.h"
#include "utility/Utility.h"
#include "views/ErrorNotification.h"
#include "views/HomepageView.h"

#include <QRegularExpression>

namespace {

const QString kDemoUser = QStringLiteral("Robin Calloway");

class EndToEndTest : public StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        platform::Clock::useReal();
        platform::PlatformProfile::set(platform::PlatformProfile::Kind::Android);
        platform::net::HttpService::setTrustedCaCertificates(support::FakeQsvServer::testAuthority());
        QString error;
        ASSERT_TRUE(sim.start({}, &error)) << error.toStdString();
        // What the first run's connection screen leaves stored.
        Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
        p.HasAcceptedLicenceAgreement = true;
        p.Host = QStringLiteral("127.0.0.1");
        p.RemoteHost = QStringLiteral("127.0.0.2");
        p.WcfPort = QString::number(sim.port());
        Preferences::SaveToPersistence(QStringLiteral("test"));
        UserCredentials::Current().QsvUsername = QStringLiteral("demo");
        UserCredentials::Current().QsvPassword = QStringLiteral("demo");
        ASSERT_TRUE(UserCredentials::Current().SaveToPersistence());
        Preferences::resetForRestart();
    }
    void TearDown() override {
        Utility().dispose();
        StartupFixture::TearDown();
        HttpProxy::resetInstance();
        platform::Clock::useReal();
        platform::net::HttpService::setTrustedCaCertificates({});
        platform::net::HttpService::clearLoginCredentials();
        sim.stop();
    }
    void configure(Main& m) override {
        // The connectivity services as the application plugs them in: monitors and start-up race.
        ConnectionServices::install();
        m.neighbours().startupHostTest = [](const QStringList&, int, int, std::function<void(const QString&)> completed) {
            ConnectionServices::pickStartupHost(std::move(completed));
        };
    }
    // Real sockets; with the virtual clock on, its time moves on as the real time does, faster.
    bool waitUntil(const std::function<bool()>& done, int ms = 15000) {
        return support::FakeQsvServer::waitUntil(
            [&] {
                if (platform::Clock::isVirtual()) platform::Clock::advance(20);
                return done();
            },
            ms);
    }
    QString shownName() const {
        auto* home = main ? activeAs<HomepageView>() : nullptr;
        if (!home) return {};
        for (auto* l : home->findChildren<platform::Label*>())
            if (l->styleName() == QStringLiteral("placeholderText")) return l->text();
        return {};
    }
    ErrorNotification* strip() const {
        auto* view = qobject_cast<BaseView*>(active());
        return view ? view->errorNotification() : nullptr;
    }
    // A number from the simulator's status line, e.g. "sessions".
    int simCount(const QString& name) {
        const QString status = sim.command(QStringLiteral("status"));
        const auto m = QRegularExpression(QStringLiteral("\\b%1=(\\d+)").arg(name)).match(status);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    void restartClient() {
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WCF::resetInstance();
        User::setCurrentUser(nullptr);  // what a new process holds; the saved user stays stored
        HttpProxy::resetInstance();
        Preferences::resetForRestart();
        UserCredentials::forget();
        platform::EncryptedLocalStore::dropCaches();
        startMain();
    }

    SimulatorProcess sim;
};

TEST_F(EndToEndTest, StartsThroughTheSessionToTheDemoUsersHomepage) {
    startMain();
    ASSERT_TRUE(waitUntil([&] { return shownName() == kDemoUser; })) << shownName().toStdString();
    EXPECT_EQ(selected(), Main::TAB_HOMEPAGE);
    EXPECT_TRUE(main->isInitialised);
    EXPECT_FALSE(WCF::Instance().SessionID().isEmpty());
    EXPECT_EQ(WCF::Instance().CurrentHost(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(simCount(QStringLiteral("sessions")), 1);
    // The demo company's counters reach the tab badges: three unread messages, three missed
    // calls, two voicemails.
    ASSERT_TRUE(waitUntil([&] { return main->tabChat()->Badge() == 3; }));
    EXPECT_EQ(main->tabHistory()->Badge(), 3);
    EXPECT_EQ(main->tabVoicemail()->Badge(), 2);
    ASSERT_NE(User::CurrentUser(), nullptr);
    EXPECT_EQ(User::CurrentUser()->PresenceProfiles().size(), 5);
    EXPECT_TRUE(errorLines().isEmpty()) << errorLines().join('\n').toStdString();
    // The log is for a support engineer: no dumps of the widget tree from the navigation.
    main->tabbedNavigator()->setSelectedIndex(Main::TAB_CONTACTS);
    main->tabbedNavigator()->setSelectedIndex(Main::TAB_HOMEPAGE);
    settle();
    const QStringList lines = logLines();
    EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral(" width=\\d+ height=\\d+"))).isEmpty())
        << lines.join('\n').toStdString();
}

TEST_F(EndToEndTest, WhenThePrimaryHostGoesAwayTheClientFollowsTheRemoteHost) {
    platform::Clock::useVirtual();
    startMain();
    ASSERT_TRUE(waitUntil([&] { return shownName() == kDemoUser && WCF::IsConnected(); }));
    ASSERT_EQ(WCF::Instance().CurrentHost(), QStringLiteral("127.0.0.1"));
    int changes = 0;
    WCF::Instance().addEventListener(QString::fromLatin1(ConnectionEvent::CONNECTION_STATE_CHANGED),
                                     [&](platform::Event&) { ++changes; });

    ASSERT_EQ(sim.command(QStringLiteral("down primary")), QStringLiteral("ok"));
    // The monitors probe every two minutes; the next probe finds the primary gone.
    platform::Clock::advance(QSVServiceMonitor::POLL_INTERVAL_MS);
    ASSERT_TRUE(waitUntil([&] { return WCF::Instance().CurrentHost() == QStringLiteral("127.0.0.2"); }));
    EXPECT_EQ(changes, 1);

    // What the client asks now goes to the remote host first and is answered there.
    const int remoteBefore = simCount(QStringLiteral("remote-requests"));
    const int primaryBefore = simCount(QStringLiteral("primary-requests"));
    int userChanged = 0;
    main->addEventListener(Main::USER_CHANGED, [&](platform::Event&) { ++userChanged; });
    main->RefreshUser();
    ASSERT_TRUE(waitUntil([&] { return userChanged == 1; }));
    // The user and the preferences at least; the preferences reply may still be on its way when
    // the user change is raised.
    EXPECT_TRUE(waitUntil([&] { return simCount(QStringLiteral("remote-requests")) >= remoteBefore + 2; }));
    EXPECT_EQ(simCount(QStringLiteral("primary-requests")), primaryBefore);
    EXPECT_EQ(shownName(), kDemoUser);

    // Back up: the primary wins again.
    ASSERT_EQ(sim.command(QStringLiteral("up primary")), QStringLiteral("ok"));
    platform::Clock::advance(QSVServiceMonitor::POLL_INTERVAL_MS);
    ASSERT_TRUE(waitUntil([&] { return WCF::Instance().CurrentHost() == QStringLiteral("127.0.0.1"); }));
    EXPECT_EQ(changes, 2);
}

TEST_F(EndToEndTest, ARestartOnTheSameStorageFindsItsSettingsUserAndSessionIds) {
    startMain();
    ASSERT_TRUE(waitUntil([&] { return shownName() == kDemoUser; }));
    const QString userId = WCF::Instance().UserID();
    ASSERT_FALSE(userId.isEmpty());
    // The user id is in the application store once the session is made; the session id, a
    // secret, is never stored in clear there.
    EXPECT_EQ(main->persistenceManager().getProperty(QStringLiteral("UserID")).toString(), userId);
    const QString firstSession = WCF::Instance().SessionID();
    EXPECT_NE(main->persistenceManager().getProperty(QStringLiteral("SessionID")).toString(), firstSession);

    // The next start: the server is slow to give a session, so what the client has first is
    // what it kept: the saved user, and the stored user id on the REST client.
    ASSERT_EQ(sim.command(QStringLiteral("fault CreateSession delay=2500")), QStringLiteral("ok"));
    restartClient();
    ASSERT_TRUE(waitUntil([&] { return !WCF::Instance().UserID().isEmpty(); }, 2000));
    EXPECT_TRUE(WCF::Instance().SessionID().isEmpty()) << "no session yet";
    EXPECT_EQ(WCF::Instance().UserID(), userId);
    ASSERT_NE(User::CurrentUser(), nullptr);
    EXPECT_EQ(User::CurrentUser()->FullName(), kDemoUser);
    const Preferences& stored = Preferences::GetCurrentPreferences(QStringLiteral("test"));
    EXPECT_TRUE(stored.HasAcceptedLicenceAgreement);
    EXPECT_EQ(stored.Host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(stored.RemoteHost, QStringLiteral("127.0.0.2"));
    EXPECT_EQ(stored.WcfPort, QString::number(sim.port()));
    EXPECT_EQ(UserCredentials::Current().QsvUsername, QStringLiteral("demo"));

    // Then a new session of its own, not the old one.
    ASSERT_TRUE(waitUntil([&] { return !WCF::Instance().SessionID().isEmpty(); })) << logLines().join('\n').toStdString();
    EXPECT_NE(WCF::Instance().SessionID(), firstSession);
    EXPECT_EQ(simCount(QStringLiteral("sessions")), 2);
    EXPECT_TRUE(waitUntil([&] { return shownName() == kDemoUser; }));
}

TEST_F(EndToEndTest, AtRestOnEveryTabTheDialPadAndTheCallScreenTheClientSleeps) {
    startMain();
    ASSERT_TRUE(waitUntil([&] { return shownName() == kDemoUser; })) << shownName().toStdString();
    ASSERT_TRUE(waitUntil([&] { return main->tabChat()->Badge() == 3; }));
    platform::ViewNavigator::setTransitionsEnabled(false);
    struct Screen {
        QString name;
        std::function<void()> open;
    };
    QList<Screen> screens;
    const QStringList tabNames{"homepage", "contacts", "history", "chat", "voicemail", "call", "startup"};
    for (int i = 0; i < tabNames.size(); ++i)
        screens.append({tabNames[i], [this, i] { main->tabbedNavigator()->setSelectedIndex(i); }});
    screens.append({QStringLiteral("dial pad"), [this] { main->showDialerView(QVariant(), main->tabHomepage()); }});
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name.toStdString());
        screen.open();
        // What opening the screen sets off (requests, first paints, badge refreshes) is over.
        support::IdleMeter::cpuShareAtRest(1000);
        // A busy loop takes the whole of the time; a screen at rest takes next to none.
        const double share = support::IdleMeter::cpuShareAtRest(3000);
        EXPECT_LT(share, 0.15) << "CPU share at rest " << share;
    }
    platform::ViewNavigator::setTransitionsEnabled(true);
}

} // namespace
