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
#include "platform/ui/ButtonBarButton.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "support/FakeQsvServer.h"
#include "support/IdleMeter.h"
#include "utility/Utility.h"
#include "views/ConnectionHooks.h"
#include "views/ErrorNotification.h"
#include "components/CollapsingLabel.h"
#include "views/HomepageView.h"
#include "views/TrustCertificatePrompt.h"
#include "views/WarningsView.h"
#include "views/settings/InitialConnectionSettingsView.h"
#include "support/ScreenActions.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

namespace {

using support::text;

const QString kDemoUser = QStringLiteral("Robin Calloway");

// On a real display (the xcb platform) input goes through the X server, as a user's mouse and
// keyboard give it (XTEST, by xdotool); elsewhere it is handed to the widgets directly.
bool onRealDisplay() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

bool xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    // The window answers what the server sends it while the tool waits for that.
    support::FakeQsvServer::waitUntil([&] { return tool.state() == QProcess::NotRunning; }, 10000);
    if (tool.state() != QProcess::NotRunning) tool.kill();
    // What the input set off reaches the widgets.
    support::FakeQsvServer::waitUntil([] { return false; }, 100);
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

void press(QWidget* w) {
    if (onRealDisplay()) {
        ASSERT_TRUE(w->isVisible());
        // A second press on the same place soon after the first would make a double click.
        support::FakeQsvServer::waitUntil([] { return false; }, QApplication::doubleClickInterval() + 100);
        const QPoint at = w->mapToGlobal(w->rect().center());
        ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                             QStringLiteral("1")}));
        return;
    }
    if (auto* c = qobject_cast<platform::UIComponent*>(w)) c->dispatchEvent(platform::MouseEvent(platform::MouseEvent::CLICK, QPoint(), nullptr));
}
void tap(platform::UIComponent* c) { press(c); }

// Types into the row's box as a user does: the old text selected and replaced.
void typeInto(ConfigItem* row, const QString& value) {
    QLineEdit* box = row->textDisplay();
    if (onRealDisplay()) {
        press(box);
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}));
        ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), value}));
        return;
    }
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
        tearDownConnected();
        AndroidHttpService::forgetCertificateExceptions();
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
    // A wrong password entered and the certificate trusted: the server refuses the sign-in.
    void trustAndBeRefused() {
        enter(QStringLiteral("127.0.0.1"), QStringLiteral("demo"), QStringLiteral("not-the-password"));
        ASSERT_TRUE(waitUntil([] { return openPrompt() != nullptr; }));
        waitUntil([] { return false; }, 300);
        tap(openPrompt()->lblConfirm());
        ASSERT_TRUE(waitUntil([&] { return stripText() == text("AuthorisationError"); })) << stripText().toStdString();
    }
    // The connection screen up with what the user entered there, without the tabs.
    void expectTheRefusedEntries() {
        auto* view = activeAs<InitialConnectionSettingsView>();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->host(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(view->username(), QStringLiteral("demo"));
        EXPECT_EQ(view->password(), QStringLiteral("not-the-password"));
        EXPECT_FALSE(main->tabbedNavigator()->tabBar()->isVisible());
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

TEST_F(FirstRunEndToEndTest, AWrongPasswordAfterTheTrustPromptBringsTheScreenBackWithItsTextAndTheEntries) {
    startMain();
    acceptAgreement();
    // Cancelled, the prompt leaves the screen saying why nothing happened.
    enter(QStringLiteral("127.0.0.1"), QStringLiteral("demo"), QStringLiteral("not-the-password"));
    ASSERT_TRUE(waitUntil([] { return openPrompt() != nullptr; }));
    waitUntil([] { return false; }, 300);
    tap(openPrompt()->lblCancel());
    ASSERT_TRUE(waitUntil([&] { return stripText() == text("TrustCertificateMessage"); })) << stripText().toStdString();
    ASSERT_NE(activeAs<InitialConnectionSettingsView>(), nullptr);

    ASSERT_NO_FATAL_FAILURE(trustAndBeRefused());
    ASSERT_NO_FATAL_FAILURE(expectTheRefusedEntries());
    waitUntil([] { return false; }, 500);
    saveScreen(QStringLiteral("first_run_refused_after_trust.png"));

    // The user puts the password right on the same screen; the certificate is trusted already.
    enter(QStringLiteral("127.0.0.1"), QStringLiteral("demo"), QStringLiteral("demo"));
    ASSERT_TRUE(waitUntil([&] { return shownName() == kDemoUser; })) << shownName().toStdString();
    EXPECT_EQ(openPrompt(), nullptr);
    EXPECT_EQ(main->tabHomepage()->length(), 1);
}

TEST_F(FirstRunEndToEndTest, AfterARefusedSignInAndAQuitTheScreenComesBackAndOnceSignedInEveryStartGoesToTheHomepage) {
    startMain();
    acceptAgreement();
    ASSERT_NO_FATAL_FAILURE(trustAndBeRefused());

    // The user quits there and starts again: the screen with the entries, not a homepage of nobody.
    restartClient();
    ASSERT_TRUE(waitUntil([&] { return activeAs<InitialConnectionSettingsView>() != nullptr; }));
    waitUntil([] { return false; }, 1000);
    ASSERT_NO_FATAL_FAILURE(expectTheRefusedEntries());
    EXPECT_FALSE(main->homepageLoaded);
    EXPECT_EQ(openPrompt(), nullptr);
    saveScreen(QStringLiteral("first_run_again_after_a_refused_sign_in.png"));

    enter(QStringLiteral("127.0.0.1"), QStringLiteral("demo"), QStringLiteral("demo"));
    ASSERT_TRUE(waitUntil([&] { return shownName() == kDemoUser; })) << shownName().toStdString();

    // Signed in: the next start goes to the homepage even with the server down.
    ASSERT_EQ(sim.command(QStringLiteral("down both")), QStringLiteral("ok"));
    restartClient();
    ASSERT_TRUE(waitUntil([&] { return activeAs<HomepageView>() != nullptr; }));
    EXPECT_TRUE(main->tabbedNavigator()->tabBar()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return !stripText().isEmpty(); }));
}

// Run under the X server that RealDisplay.TheFirstRunEveryTabAndRestInAWindowOfXvfb starts.
TEST_F(FirstRunEndToEndTest, InARealWindowTheUsersInputWalksTheFirstRunAndEveryTabThenRests) {
    if (!onRealDisplay()) GTEST_SKIP() << "needs the xcb platform; RealDisplay.* runs it under Xvfb";
    int voicemailPrompts = 0;
    startMain();
    main->neighbours().promptCallVoicemail = [&] { ++voicemailPrompts; };
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main->window()));
    acceptAgreement();
    enter(QStringLiteral("127.0.0.1"), QStringLiteral("demo"), QStringLiteral("demo"));
    ASSERT_TRUE(waitUntil([] { return openPrompt() != nullptr; }));
    waitUntil([] { return false; }, 300);  // the prompt's opening is over
    press(openPrompt()->lblConfirm());
    ASSERT_TRUE(waitUntil([&] { return shownName() == kDemoUser; })) << shownName().toStdString();
    ASSERT_TRUE(waitUntil([&] { return main->tabChat()->Badge() == 3; }));

    // Every tab the user can pick, by its button; then the client sleeps.
    platform::ButtonBar* bar = main->tabbedNavigator()->tabBar();
    for (int tab : {Main::TAB_CONTACTS, Main::TAB_HISTORY, Main::TAB_CHAT, Main::TAB_VOICEMAIL, Main::TAB_HOMEPAGE}) {
        SCOPED_TRACE(tab);
        press(bar->buttonAt(tab));
        if (tab == Main::TAB_VOICEMAIL)
            EXPECT_TRUE(waitUntil([&] { return voicemailPrompts == 1; }));
        else
            EXPECT_TRUE(waitUntil([&] { return selected() == tab; }));
        support::IdleMeter::cpuShareAtRest(1000);
        const double share = support::IdleMeter::cpuShareAtRest(3000);
        EXPECT_LT(share, 0.15) << "CPU share at rest " << share;
    }
    saveScreen(QStringLiteral("real_window_homepage.png"));
}

// The test above in a real window: an X server of its own on a free display, the client on the
// xcb platform, against the simulator process.
TEST(RealDisplay, TheFirstRunEveryTabAndRestInAWindowOfXvfb) {
    QProcess xvfb;
    // Xvfb picks the first free display number and tells it on the given descriptor.
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), QStringLiteral("800x1400x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp")});
    ASSERT_TRUE(xvfb.waitForStarted(10000)) << "Xvfb (scripts/deps installs it)";
    QByteArray number;
    for (int i = 0; i < 100 && !number.endsWith('\n'); ++i) {
        xvfb.waitForReadyRead(100);
        number += xvfb.readAllStandardOutput();
    }
    ASSERT_FALSE(number.trimmed().isEmpty()) << xvfb.readAllStandardError().toStdString();
    const QString display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("DORVIA_TEST_REAL_DISPLAY"), QStringLiteral("1"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=FirstRunEndToEndTest.InARealWindowTheUsersInputWalksTheFirstRunAndEveryTabThenRests")});
    ASSERT_TRUE(client.waitForStarted(10000));
    const bool finished = client.waitForFinished(100000);
    if (!finished) client.kill();
    const QString output = QString::fromLocal8Bit(client.readAll());

    // The program itself as a user starts it: one window on the display (the launch image's is
    // gone, not merely unmapped), with the application's icon.
    QTemporaryDir data;
    QProcess program;
    QProcessEnvironment programEnv = env;
    programEnv.remove(QStringLiteral("DORVIA_TEST_REAL_DISPLAY"));
    programEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    programEnv.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    programEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), data.path() + QStringLiteral("/config"));
    programEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), data.path());
    programEnv.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    programEnv.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    program.setProcessEnvironment(programEnv);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/dorvia-mobile")).absolutePath(),
                  {QStringLiteral("--quit-after"), QStringLiteral("8000")});
    ASSERT_TRUE(program.waitForStarted(10000));
    auto x11 = [&](const QString& tool, const QStringList& arguments) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(tool, arguments);
        p.waitForFinished(10000);
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    };
    // The launch image, then the client's window in its place.
    QStringList windows;
    for (int i = 0; i < 60; ++i) {
        QThread::msleep(100);
        if (i < 30) continue;
        windows = x11(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")})
                      .split(QLatin1Char('\n'))
                      .filter(QStringLiteral("375x667"));
        if (windows.size() == 1) break;
    }
    EXPECT_EQ(windows.size(), 1) << windows.join(QLatin1Char('\n')).toStdString();
    if (!windows.isEmpty()) {
        const QString id = windows.first().trimmed().section(QLatin1Char(' '), 0, 0);
        EXPECT_TRUE(x11(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).contains(QStringLiteral("IsViewable")));
        const QString icon = x11(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_ICON")});
        EXPECT_TRUE(icon.contains(QStringLiteral("_NET_WM_ICON(CARDINAL)"))) << icon.left(200).toStdString();
    }
    program.waitForFinished(20000);
    if (program.state() != QProcess::NotRunning) program.kill();

    xvfb.terminate();
    if (!xvfb.waitForFinished(5000)) xvfb.kill();
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(client.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("SKIPPED ]"))) << output.toStdString();
}

} // namespace
