// A fresh installation's first run, as a user walks it, against the local server simulator
// running as a process of its own with its test-CA certificate (which this device does not
// trust): the agreement, the connection screen, the certificate trust prompt, the demo user's
// homepage; the texts of a host that cannot be reached and of a wrong password; and the next
// start on the same storage.
#include "SimulatorProcess.h"
#include "app/StartupFixture.h"

#include "UserCredentials.h"
#include "components/ConfigItem.h"
#include "httpProxy/AndroidHttpService.h"
#include "httpProxy/HttpProxy.h"
#include "platform/net/HttpService.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonBar.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "support/FakeQsvServer.h"
#include "utility/Utility.h"
#include "views/ConnectionHooks.h"
#include "views/ErrorNotification.h"
#include "components/CollapsingLabel.h"
#include "views/HomepageView.h"
#include "views/TrustCertificatePrompt.h"
#include "views/WarningsView.h"
#include "views/settings/InitialConnectionSettingsView.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTest>

namespace {

const QString kDemoUser = QStringLiteral("Robin Calloway");

QString text(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}

void tap(platform::UIComponent* c) { c->dispatchEvent(platform::MouseEvent(platform::MouseEvent::CLICK, QPoint(), nullptr)); }

// Types into the row's box as a user does: the old text selected and replaced.
void typeInto(ConfigItem* row, const QString& value) {
    QLineEdit* box = row->textDisplay();
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, value);
}

class FirstRunEndToEndTest : public StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        platform::Clock::useReal();
        platform::PlatformProfile::set(platform::PlatformProfile::Kind::Android);
        HttpProxy::resetInstance();
        AndroidHttpService::forgetCertificateExceptions();
        QString error;
        ASSERT_TRUE(sim.start({}, &error)) << error.toStdString();
        // A fresh installation knows nothing but the port the demo server listens on.
        Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
        p.WcfPort = QString::number(sim.port());
        Preferences::SaveToPersistence(QStringLiteral("test"));
        Preferences::resetForRestart();
    }
    void TearDown() override {
        Utility().dispose();
        StartupFixture::TearDown();
        HttpProxy::resetInstance();
        AndroidHttpService::forgetCertificateExceptions();
        platform::net::HttpService::setTrustedCaCertificates({});
        platform::net::HttpService::clearLoginCredentials();
        sim.stop();
    }
    void configure(Main& m) override { ConnectionHooks::install(m); }

    static bool waitUntil(const std::function<bool()>& done, int ms = 15000) {
        return support::FakeQsvServer::waitUntil(done, ms);
    }
    QString shownName() const {
        auto* home = main ? activeAs<HomepageView>() : nullptr;
        if (!home) return {};
        return home->lblUserFullname()->text();
    }
    QString stripText() const {
        auto* view = qobject_cast<BaseView*>(active());
        return view && view->errorNotification() && view->errorNotification()->isVisible()
                   ? view->errorNotification()->ErrorMessage()
                   : QString();
    }
    static TrustCertificatePrompt* openPrompt() {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* p = qobject_cast<TrustCertificatePrompt*>(w); p && p->isOpen() && !p->isClosing()) return p;
        return nullptr;
    }
    void acceptAgreement() {
        for (int page = 0; page < 3; ++page) {
            ASSERT_TRUE(waitUntil([&] { auto* v = activeAs<WarningsView>(); return v && v->currentPage() == page; })) << page;
            tap(activeAs<WarningsView>()->btnSave());
        }
        ASSERT_TRUE(waitUntil([&] { return activeAs<InitialConnectionSettingsView>() != nullptr; }));
    }
    void enter(const QString& host, const QString& user, const QString& password) {
        auto* view = activeAs<InitialConnectionSettingsView>();
        ASSERT_NE(view, nullptr);
        typeInto(view->cfgHost(), host);
        typeInto(view->cfgUsername(), user);
        typeInto(view->cfgPassword(), password);
        ASSERT_EQ(view->host(), host);
        ASSERT_EQ(view->password(), password);
        tap(view->btnSave());
    }
    void saveScreen(const QString& name) {
        settle();
        const QString dir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screens")).absolutePath();
        QDir().mkpath(dir);
        const QImage shot = main->window()->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        ASSERT_TRUE(shot.save(dir + QLatin1Char('/') + name));
    }
    void restartClient() {
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WCF::resetInstance();
        User::setCurrentUser(nullptr);
        HttpProxy::resetInstance();
        AndroidHttpService::forgetCertificateExceptions();
        Preferences::resetForRestart();
        UserCredentials::forget();
        platform::EncryptedLocalStore::dropCaches();
        startMain();
    }

    SimulatorProcess sim;
};

TEST_F(FirstRunEndToEndTest, AgreementConnectionScreenTrustPromptThenTheDemoUsersHomepageAndTheNextStartGoesStraightThere) {
    startMain();
    acceptAgreement();
    enter(QStringLiteral("127.0.0.1"), QStringLiteral("demo"), QStringLiteral("demo"));

    // The simulator's certificate comes from a CA this device does not know.
    ASSERT_TRUE(waitUntil([] { return openPrompt() != nullptr; }));
    TrustCertificatePrompt* prompt = openPrompt();
    EXPECT_FALSE(prompt->certificate().Thumbprint.isEmpty());
    EXPECT_TRUE(prompt->certificate().Subject.contains(QStringLiteral("127.0.0.1")) ||
                prompt->certificate().Subject.contains(QStringLiteral("localhost")))
        << prompt->certificate().Subject.toStdString();
    EXPECT_NE(activeAs<InitialConnectionSettingsView>(), nullptr);
    waitUntil([] { return false; }, 300);
    saveScreen(QStringLiteral("first_run_trust_prompt.png"));
    tap(prompt->lblConfirm());

    ASSERT_TRUE(waitUntil([&] { return shownName() == kDemoUser; })) << shownName().toStdString();
    EXPECT_EQ(selected(), Main::TAB_HOMEPAGE);
    // The agreement pages and the connection screen are gone from the tab.
    EXPECT_EQ(main->tabHomepage()->length(), 1);
    EXPECT_TRUE(main->tabbedNavigator()->tabBar()->isVisible());
    EXPECT_EQ(AndroidHttpService::certificateExceptions().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return stripText().isEmpty(); }));
    EXPECT_TRUE(errorLines().filter(QStringLiteral("demo")).isEmpty());

    // The next start: no agreement, no connection screen, no prompt.
    restartClient();
    ASSERT_TRUE(waitUntil([&] { return shownName() == kDemoUser; })) << shownName().toStdString();
    EXPECT_EQ(openPrompt(), nullptr);
    EXPECT_EQ(main->tabHomepage()->length(), 1);
    const Preferences stored = storedPreferences();
    EXPECT_TRUE(stored.HasAcceptedLicenceAgreement);
    EXPECT_EQ(stored.Host, QStringLiteral("127.0.0.1"));
}

TEST_F(FirstRunEndToEndTest, AnUnreachableHostOrAWrongPasswordShowsItsTextAndStaysOnTheScreen) {
    // This device has been given the CA already, so the server's own answer is what shows.
    platform::net::HttpService::setTrustedCaCertificates(support::FakeQsvServer::testAuthority());
    startMain();
    acceptAgreement();
    const struct {
        const char* name;
        QString host, password, expected;
    } cases[] = {
        {"nothing listens there", "127.0.0.9", "demo", text("WCF_Error")},
        {"wrong password", "127.0.0.1", "not-the-password", text("AuthorisationError")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        enter(c.host, QStringLiteral("demo"), c.password);
        ASSERT_TRUE(waitUntil([&] { return stripText() == c.expected; })) << stripText().toStdString();
        ASSERT_NE(activeAs<InitialConnectionSettingsView>(), nullptr);
        EXPECT_EQ(openPrompt(), nullptr);
    }
    enter(QStringLiteral("127.0.0.1"), QStringLiteral("demo"), QStringLiteral("demo"));
    ASSERT_TRUE(waitUntil([&] { return shownName() == kDemoUser; })) << shownName().toStdString();
    EXPECT_EQ(main->tabHomepage()->length(), 1);
}

} // namespace
