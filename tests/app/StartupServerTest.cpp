#include "StartupFixture.h"

#include "UserCredentials.h"
#include "platform/net/HttpService.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "support/FakeQsvServer.h"
#include "utility/Utility.h"
#include "views/ErrorNotification.h"
#include "views/HomepageView.h"

// The whole start against the loopback QSV server: real time, real sockets.
class StartupServerTest : public StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        platform::Clock::useReal();
        platform::PlatformProfile::set(platform::PlatformProfile::Kind::Android);
        platform::net::HttpService::setTrustedCaCertificates(support::FakeQsvServer::testAuthority());
        ASSERT_TRUE(support::FakeQsvServer::startPair(primary, secondary));
        Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
        p.HasAcceptedLicenceAgreement = true;
        p.Host = primary.address();
        p.WcfPort = QString::number(primary.port());
        // The not-connected check of a fresh activation waits one second, not ten.
        p.WcfTimeoutSeconds = 1;
        Preferences::SaveToPersistence(QStringLiteral("test"));
        UserCredentials::Current().QsvUsername = QStringLiteral("alex.example");
        UserCredentials::Current().QsvPassword = QStringLiteral("secret");
        ASSERT_TRUE(UserCredentials::Current().SaveToPersistence());
        Preferences::resetForRestart();
    }
    void TearDown() override {
        Utility().dispose();
        StartupFixture::TearDown();
        platform::net::HttpService::setTrustedCaCertificates({});
        platform::net::HttpService::clearLoginCredentials();
    }
    static bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
        return support::FakeQsvServer::waitUntil(done, ms);
    }
    ErrorNotification* strip() const {
        auto* view = qobject_cast<BaseView*>(active());
        return view ? view->errorNotification() : nullptr;
    }
    QString shownName() const {
        auto* home = activeAs<HomepageView>();
        if (!home) return {};
        const auto labels = home->findChildren<platform::Label*>();
        for (auto* l : labels)
            if (l->styleName() == QStringLiteral("placeholderText")) return l->text();
        return {};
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
    EXPECT_TRUE(errorLines().isEmpty()) << errorLines().join('\n').toStdString();
}

TEST_F(StartupServerTest, AHostThatFailsShowsTheTextAndTheStripWhoseTapReconnectsAndNothingStoredIsLost) {
    const QString resources = QStringLiteral("resources");
    auto& rm = platform::ResourceManager::Instance();
    const struct {
        const char* name;
        support::FakeReply reply;
        QString text;
    } cases[] = {
        {"fault", support::FakeReply::withStatus(500, "{\"Message\":\"boom\"}"), QString()},
        {"refused", support::FakeReply::withStatus(401), rm.getString(resources, "AuthorisationError")},
        {"malformed JSON", support::FakeReply::json("{\"SessionID\": [unterminated"), QString()},
        {"dropped", support::FakeReply::dropped(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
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
        UserCredentials::forget();
        EXPECT_EQ(UserCredentials::Current().QsvUsername, QStringLiteral("alex.example"));

        // The server recovers; a tap on the strip opens a session and the strip goes.
        primary.clearScript();
        secondary.clearScript();
        const int before = primary.sessionsCreated() + secondary.sessionsCreated();
        strip()->dispatchEvent(platform::MouseEvent(platform::MouseEvent::CLICK, QPoint(), nullptr));
        strip()->dispatchEvent(platform::MouseEvent(platform::MouseEvent::CLICK, QPoint(), nullptr));
        ASSERT_TRUE(waitUntil([&] { return shownName() == QStringLiteral("Alex Example"); }));
        EXPECT_EQ(primary.sessionsCreated() + secondary.sessionsCreated() - before, 1) << "one request for two taps";
        EXPECT_TRUE(waitUntil([&] { return strip() && !strip()->isVisible(); }));
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WCF::resetInstance();
        User::clearUser();
        Preferences::resetForRestart();
        {
            Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
            p.Host = primary.address();
            p.RemoteHost.clear();
            Preferences::SaveToPersistence(QStringLiteral("test"));
            Preferences::resetForRestart();
        }
    }
}
