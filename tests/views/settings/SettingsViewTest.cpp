// The settings hub: every row reaches its screen and back, developer mode by seven quick taps,
// the help address; the developer screen's overrides, thumbprint list and wipe; the about screen.
#include "SettingsFixture.h"

#include "Constants.h"
#include "ServerSettings.h"
#include "httpProxy/AndroidHttpService.h"
#include "httpProxy/HttpProxy.h"
#include "platform/runtime/Storage.h"
#include "WcfClient.h"
#include "dto/ClientDeviceInfo.h"
#include "platform/storage/ApplicationStore.h"
#include "platform/ui/ContentCache.h"
#include "views/HomepageView.h"
#include "views/WarningsView.h"
#include "views/settings/About.h"
#include "views/settings/ConnectionSettingsView.h"
#include "views/settings/DeveloperSettingsView.h"
#include "views/settings/Diagnostics.h"
#include "views/settings/Notifications.h"
#include "views/settings/Profile.h"
#include "views/settings/SettingsView.h"
#include "views/settings/SoftphoneSettingsView.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <cstring>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace {

using platform::ViewClass;

// Drives the hub, the developer screen and the about screen in the shell against the loopback
// server, and checks the effect on the screens, the stored preferences, the client and the server.
// A test sets its preferences first, opens a screen with openHub() or openScreen(), acts through
// click(), confirm() or cancel(), and then looks at the result. Where a value must survive a
// restart it is read through stored(), which drops what is held in memory first. Screen pointers
// are fetched again after navigation, since a covered screen may be discarded.
class SettingsViewTest : public SettingsFixture {
protected:
    // Starting from the homepage tab puts the homepage beneath the hub. The row test relies on
    // this: it counts three screens with a settings screen open, and expects the homepage after
    // the hub's own back button.
    SettingsView* openHub() {
        main->showHomepageTab();
        settle();
        return openScreen<SettingsView>();
    }
    // Needs the virtual clock, since the time between taps is stepped by hand. The 100 ms also
    // follow the last tap, so a caller who wants a pause of 500 ms after it advances by 400 more.
    void tapContent(SettingsView* hub, int times) {
        auto* rest = hub->findChild<QWidget*>(QStringLiteral("settingsRest"));
        ASSERT_TRUE(rest);
        ASSERT_GT(rest->height(), 0) << "the room below the rows is there to tap";
        for (int i = 0; i < times; ++i) {
            QTest::mouseClick(rest, Qt::LeftButton, {}, rest->rect().center());
            platform::Clock::advance(100);
        }
        settle();
    }
    // Hidden files and subfolders are included, so that a leftover such as Sounds/ring.mp3 cannot
    // be overlooked.
    static QStringList filesIn(const QString& dir) {
        QStringList files;
        QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) files << it.next();
        return files;
    }
};

TEST_F(SettingsViewTest, EveryRowOpensItsScreenWithItsDataAndBackReturnsToTheHub) {
    // The table below includes cfgDeveloper, and that row is visible only in developer mode.
    prefs().IsDevModeEnabled = true;
    SettingsView* hub = openHub();
    ASSERT_TRUE(hub);
    EXPECT_FALSE(hub->tabBarVisible());
    EXPECT_EQ(hub->title(), text("Settings"));
    // preferencesGiven says whether the hub hands the screen a Preferences value as its data when
    // the row is clicked.
    const struct {
        const char* row;
        ViewClass screen;
        bool preferencesGiven;
    } rows[] = {
        {"cfgConnection", ViewClass::of<ConnectionSettingsView>(), true},
        {"cfgProfile", ViewClass::of<Profile>(), true},
        {"cfgNotifications", ViewClass::of<Notifications>(), false},
        {"cfgSoftphone", ViewClass::of<SoftphoneSettingsView>(), false},
        {"cfgDiagnostics", ViewClass::of<Diagnostics>(), true},
        {"cfgDeveloper", ViewClass::of<DeveloperSettingsView>(), false},
        {"cfgAbout", ViewClass::of<About>(), false},
    };
    for (const auto& r : rows) {
        // The hub may have been discarded while covered and made anew: find it each time.
        hub = qobject_cast<SettingsView*>(active());
        ASSERT_TRUE(hub);
        ConfigItem* row = hub->row(QString::fromLatin1(r.row));
        ASSERT_TRUE(row) << r.row;
        EXPECT_TRUE(row->isVisible()) << r.row;
        click(row);
        ASSERT_TRUE(r.screen.matches(active())) << r.row;
        // An equality of two booleans checks both directions: a screen marked false fails the test
        // if it is given preferences after all.
        EXPECT_EQ(active()->data().metaType() == QMetaType::fromType<Preferences>(), r.preferencesGiven) << r.row;
        // The three are the homepage, the hub and the screen just opened. A screen that replaced
        // the hub would leave 2.
        EXPECT_EQ(main->tabHomepage()->length(), 3) << r.row << " is pushed on the hub";
        if (QWidget* back = backButton()) {
            click(back);
        } else {
            // A screen of another part without its own back button yet: the shell's pop.
            EXPECT_TRUE(r.screen.matches(active()) && (!strcmp(r.row, "cfgProfile") || !strcmp(r.row, "cfgNotifications") ||
                                                       !strcmp(r.row, "cfgDiagnostics")))
                << r.row << " has its back button";
            main->PopViewFromActiveTab();
            settle();
        }
        ASSERT_TRUE(activeIs<SettingsView>()) << "back from " << r.row;
    }
    hub = qobject_cast<SettingsView*>(active());
    click(hub->row(QStringLiteral("cfgHelp")));
    // Help opens an address instead of a screen, so the hub stays in front. The count can be exact
    // because SetUp() clears the list of opened addresses.
    ASSERT_EQ(platform::net::UrlOpener::opened().size(), 1);
    // section() takes the template's text before its first brace, so the comparison holds whatever
    // version and culture are filled in.
    EXPECT_TRUE(platform::net::UrlOpener::opened().first().toString().startsWith(Constants::HELP_URL_TEMPLATE().section(QLatin1Char('{'), 0, 0)));
    EXPECT_TRUE(activeIs<SettingsView>());
    click(backButton());
    EXPECT_TRUE(activeIs<HomepageView>());
}

TEST_F(SettingsViewTest, SevenQuickTapsAskForDeveloperModeWhichLastsAcrossARestart) {
    // SetUp() chose real time; the tap pauses here are exact to the millisecond, so the test steps
    // the clock itself. The change must come before the first tap.
    platform::Clock::useVirtual();
    SettingsView* hub = openHub();
    ASSERT_TRUE(hub);
    EXPECT_FALSE(hub->row(QStringLiteral("cfgDeveloper"))->isVisible());

    // Six quick taps, a pause of 500 ms, one more: the count started again.
    tapContent(hub, 6);
    EXPECT_EQ(hub->clickCount(), 6u);
    platform::Clock::advance(400);  // 500 ms after the sixth tap
    settle();
    EXPECT_EQ(hub->clickCount(), 0u);
    // Had the six earlier taps still counted, this would be the seventh and the question would
    // appear.
    tapContent(hub, 1);
    EXPECT_FALSE(popup<ConfirmationPopup>());
    // Lets the single tap expire. Otherwise the count would stand at 1, the sixth tap of the next
    // series would raise the question, and the seventh would land after it.
    platform::Clock::advance(500);
    settle();

    // Seven quick taps ask; the count is back to 0 at once; declining changes nothing.
    tapContent(hub, 7);
    ASSERT_TRUE(popup<ConfirmationPopup>());
    EXPECT_EQ(popup<ConfirmationPopup>()->Message(), text("EnableDeveloperModePrompt"));
    // Read while the question is still open, so the count is cleared by the asking and not by the
    // answer.
    EXPECT_EQ(hub->clickCount(), 0u);
    cancel();
    EXPECT_FALSE(prefs().IsDevModeEnabled);
    EXPECT_FALSE(hub->row(QStringLiteral("cfgDeveloper"))->isVisible());
    EXPECT_EQ(hub->clickCount(), 0u);

    tapContent(hub, 7);
    confirm();
    EXPECT_TRUE(prefs().IsDevModeEnabled);
    EXPECT_TRUE(hub->row(QStringLiteral("cfgDeveloper"))->isVisible()) << "shown at once";
    // While it is on, taps do nothing.
    tapContent(hub, 7);
    EXPECT_FALSE(popup<ConfirmationPopup>());
    EXPECT_EQ(hub->clickCount(), 0u);

    // A new process: still on, and the hub offers the developer screen.
    main.reset();
    settle();
    EXPECT_TRUE(stored().IsDevModeEnabled);
    // The shell is made and shown but start() is not called: the hub needs neither the start-up
    // sequence nor a session.
    main = std::make_unique<Main>();
    main->show();
    settle();
    hub = openHub();
    ASSERT_TRUE(hub);
    EXPECT_TRUE(hub->row(QStringLiteral("cfgDeveloper"))->isVisible());

    // The developer screen's switch and Save leave developer mode, also across a restart.
    click(hub->row(QStringLiteral("cfgDeveloper")));
    auto* developer = qobject_cast<DeveloperSettingsView*>(active());
    ASSERT_TRUE(developer);
    // Setting the switch alone is not enough; the checks below look at the state after Save, in
    // the hub and in the stored record.
    developer->row(QStringLiteral("cfgDevMode"))->setIsChecked(false);
    click(developer->btnSave());
    ASSERT_TRUE(activeIs<SettingsView>());
    hub = qobject_cast<SettingsView*>(active());
    EXPECT_FALSE(hub->row(QStringLiteral("cfgDeveloper"))->isVisible()) << "the hub reads the new record on its return";
    EXPECT_FALSE(stored().IsDevModeEnabled);
}

TEST_F(SettingsViewTest, TheHelpAddressCarriesTheMajorAndMinorVersionAndTheCulture) {
    const QString host = QStringLiteral("http://") + Constants::HelpHost() + QStringLiteral("/help/dvm/");
    const struct {
        const char* version;
        const char* locale;
        const char* tail;
    } cases[] = {
        {"4.1.7", "fr_CA", "v4.1/fr-CA"}, {"5", "en_GB", "v5/en-GB"}, {"", "es_MX", "v/es-MX"},
        {"6.0.12.3", "en_US", "v6.0/en-US"}, {"10.2", "en_GB", "v10.2/en-GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsView::helpUrl(QString::fromLatin1(c.version), QString::fromLatin1(c.locale)), host + QString::fromLatin1(c.tail))
            << c.version << " " << c.locale;

    // The row uses the application's version and the first locale of the active chain.
    const QString version = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("4.1.7"));
    Main::setLanguageOverride(QStringLiteral("fr_CA"));
    platform::ResourceManager::Instance().setLocaleChain(Main::localeChainFor(QStringLiteral("fr_CA")));
    SettingsView* hub = openHub();
    click(hub->row(QStringLiteral("cfgHelp")));
    // Version, override and locale chain are restored before the assertions, because a failing
    // ASSERT leaves the test at once and would skip anything after it.
    QCoreApplication::setApplicationVersion(version);
    Main::setLanguageOverride(QString());
    platform::ResourceManager::Instance().setLocaleChain(Main::localeChainFor(QStringLiteral("en_GB")));
    ASSERT_EQ(platform::net::UrlOpener::opened().size(), 1);
    EXPECT_EQ(platform::net::UrlOpener::opened().first(), QUrl(host + QStringLiteral("v4.1/fr-CA")));
}

TEST_F(SettingsViewTest, DeveloperOverridesAreSavedAndTakeEffectAndLeavingDeveloperModeRestoresTheDefaults) {
    prefs().IsDevModeEnabled = true;
    prefs().WcfPort = QStringLiteral("1");  // nothing answers there
    Preferences::SaveToPersistence(QStringLiteral("test"));
    // The session is requested by hand instead of with signIn(), which would wait up to ten
    // seconds and then record a failure, whereas here no session is the expected outcome.
    UserCredentials::Current().QsvUsername = QStringLiteral("demo");
    UserCredentials::Current().QsvPassword = QStringLiteral("demo");
    WCF::Instance().initialise();
    WCF::Instance().CreateSession();
    // The condition never holds, so this is a plain wait of 500 ms that gives a session the chance
    // to appear; its false result is of no interest.
    waitUntil([] { return false; }, 500);
    ASSERT_TRUE(WCF::Instance().SessionID().isEmpty()) << "no session on a port where nothing listens";

    auto* developer = openScreen<DeveloperSettingsView>();
    ASSERT_TRUE(developer);
    EXPECT_EQ(developer->title(), QStringLiteral("Developer Mode"));
    EXPECT_TRUE(developer->callKitSettingReadonly()) << "the host runs the Android profile";
    EXPECT_FALSE(developer->row(QStringLiteral("cfgUseCallkit"))->isEnabled());
    developer->row(QStringLiteral("cfgWcfPort"))->setValue(QString::number(server.port()));
    developer->row(QStringLiteral("cfgSipHostOverride"))->setValue(QStringLiteral("127.0.0.9"));
    developer->row(QStringLiteral("cfgSipPort"))->setValue(QStringLiteral("9190/SIPGateway"));
    developer->row(QStringLiteral("cfgForceSipCallControl"))->setIsChecked(true);
    developer->row(QStringLiteral("cfgWcfTimeout"))->setValue(QStringLiteral("25"));
    // Taken before Save, so that the wait below is met only by a session the server creates
    // afterwards.
    const int sessions = server.sessionsCreated();
    click(developer->btnSave());
    EXPECT_FALSE(activeIs<DeveloperSettingsView>());
    // In force: the client talks to the new port, and a session comes from it.
    ASSERT_TRUE(waitUntil([&] { return server.sessionsCreated() > sessions && !WCF::Instance().SessionID().isEmpty(); }));
    ASSERT_TRUE(WCF::Instance().client());
    EXPECT_EQ(WCF::Instance().client()->port(), server.port());
    // stored() returns a copy read back from storage, so s keeps these values whatever later steps
    // do to the current preferences.
    Preferences s = stored();
    EXPECT_EQ(s.WcfPort, QString::number(server.port()));
    EXPECT_EQ(s.SipHostOverride, QStringLiteral("127.0.0.9"));
    EXPECT_EQ(s.SipPort, QStringLiteral("9190/SIPGateway"));
    EXPECT_TRUE(s.ForceSipCallControl);
    EXPECT_EQ(s.WcfTimeoutSeconds, 25);

    // Nonsense: a port that is no number fails the way the client reports failures, and a
    // time-out that is no number is not stored.
    developer = openScreen<DeveloperSettingsView>();
    developer->row(QStringLiteral("cfgWcfPort"))->setValue(QStringLiteral("http://x"));
    developer->row(QStringLiteral("cfgWcfTimeout"))->setValue(QStringLiteral("soon"));
    click(developer->btnSave());
    advance(1500);
    EXPECT_TRUE(WCF::Instance().SessionID().isEmpty());
    // 25 is left from the first Save: the word typed for the time-out is dropped, while the port
    // typed beside it is stored as it stands.
    EXPECT_EQ(stored().WcfTimeoutSeconds, 25);
    EXPECT_EQ(stored().WcfPort, QStringLiteral("http://x"));

    // Developer mode off: the five connection values go back to their defaults, whatever was typed.
    developer = openScreen<DeveloperSettingsView>();
    developer->row(QStringLiteral("cfgDevMode"))->setIsChecked(false);
    // Typed in the same Save that turns developer mode off, to show that the reset wins over an
    // edit made at the same moment.
    developer->row(QStringLiteral("cfgSipHostOverride"))->setValue(QStringLiteral("elsewhere"));
    click(developer->btnSave());
    s = stored();
    EXPECT_FALSE(s.IsDevModeEnabled);
    EXPECT_EQ(s.WcfPort, QStringLiteral("8185"));
    EXPECT_EQ(s.SipHostOverride, QString());
    EXPECT_EQ(s.SipPort, QStringLiteral("8190/SIPGateway"));
    EXPECT_FALSE(s.ForceSipCallControl);
    EXPECT_EQ(s.WcfTimeoutSeconds, 10);
    ASSERT_TRUE(WCF::Instance().client());
    // The client must have moved too, not just the record. Nothing has to listen on 8185, since
    // only the client's port is read.
    EXPECT_EQ(WCF::Instance().client()->port(), 8185);
}

TEST_F(SettingsViewTest, TheThumbprintListShowsWhatTheProxyTrusts) {
    // Comes first because it resets the client and the proxy and clears the certificate
    // exceptions; thumbprints stored before it would be lost.
    useHttpsProxy();
    ASSERT_TRUE(HttpProxy::isSupported());
    AndroidHttpService::storeCertificateException(QStringLiteral("AB12CD34"));
    AndroidHttpService::storeCertificateException(QStringLiteral("EF56AA78"));
    prefs().IsDevModeEnabled = true;
    auto* developer = openScreen<DeveloperSettingsView>();
    click(developer->row(QStringLiteral("cfgCertificates")));
    const QString shown = alertText();
    // Only the heading is tied to a position. The two thumbprints are looked for separately, so
    // their order in the list is left open.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Thumbprint exceptions: \n"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("AB12CD34")));
    EXPECT_TRUE(shown.contains(QStringLiteral("EF56AA78")));
    // Ten seconds is about twice the 5100 ms after which the picture test counts on the connection
    // screen's alert being gone.
    advance(10000);
    EXPECT_TRUE(popup<AlertPopup>()) << "no automatic close";
}

TEST_F(SettingsViewTest, TheWipeLeavesNothingOfTheUserInStorageOrInTheProcessAndTheNextStartShowsTheAgreement) {
    useHttpsProxy();
    ASSERT_TRUE(signIn());
    // Kept now because the session is gone after the wipe, and the search through the files below
    // needs the ID.
    const QString userId = WCF::Instance().UserID();
    AndroidHttpService::storeCertificateException(QStringLiteral("AB12CD34"));
    // From here to the image cache entry the test plants one trace in each place the wipe has to
    // reach. The word "someone" is a marker that is searched for in the files afterwards.
    main->persistenceManager().setProperty(QStringLiteral("UserID"), QStringLiteral("someone"));
    main->persistenceManager().save();
    // A file of the user's in a subfolder: the wipe must go below the top level of private storage
    // to remove it.
    QFile ringTone(platform::Storage::privateDir() + QStringLiteral("/Sounds/ring.mp3"));
    QDir().mkpath(platform::Storage::privateDir() + QStringLiteral("/Sounds"));
    ASSERT_TRUE(ringTone.open(QIODevice::WriteOnly));
    ringTone.write("x");
    ringTone.close();
    // This trace lives in the cache object and is checked by its size, which must be 0 after the
    // wipe.
    main->ImageCache().addCacheEntry(QStringLiteral("https://host/user/1/profileimage"), QImage(4, 4, QImage::Format_RGB32));

    prefs().IsDevModeEnabled = true;
    auto* developer = openScreen<DeveloperSettingsView>();
    click(developer->row(QStringLiteral("cfgClearData")));
    ASSERT_EQ(popup<ConfirmationPopup>()->Message(), QStringLiteral("Clear all stored user data?"));
    confirm();
    EXPECT_EQ(alertText(), QStringLiteral("All user settings have been removed"));
    EXPECT_TRUE(activeIs<DeveloperSettingsView>()) << "the screen stays open";

    // The process holds nothing of the user.
    EXPECT_TRUE(WCF::Instance().SessionID().isEmpty());
    EXPECT_FALSE(WCF::Instance().client());
    EXPECT_TRUE(UserCredentials::Current().QsvUsername.isEmpty());
    EXPECT_TRUE(UserCredentials::Current().QsvPassword.isEmpty());
    // Thumbprints are asked for on both sides, at the service and at the native proxy, because
    // clearing one does not prove that the other was cleared.
    EXPECT_TRUE(AndroidHttpService::certificateExceptions().isEmpty());
    EXPECT_TRUE(HttpProxy::Instance().getCertificateExceptions().isEmpty()) << "the native proxy forgot them too";
    EXPECT_TRUE(User::CurrentUser()->FullName().isEmpty());
    EXPECT_EQ(main->ImageCache().size(), 0);
    EXPECT_FALSE(main->persistenceManager().getProperty(QStringLiteral("UserID")).isValid());
    // The count is compared before and after a new CreateSession(). With the client and the
    // credentials gone the call must send nothing, and 200 ms are allowed for a request to show
    // up.
    const int sessions = server.sessionsCreated();
    WCF::Instance().CreateSession();
    advance(200);
    EXPECT_EQ(server.sessionsCreated(), sessions) << "no request can be made as the old user";
    // Nothing stays in private storage: what is there now was written since (the log's new lines,
    // the emptied application store) and names nobody.
    for (const QString& file : filesIn(platform::Storage::privateDir())) {
        // Log files are accepted by the start of their name, the store by its exact name; any
        // other file fails the test, the planted ring tone included.
        const QString name = QFileInfo(file).fileName();
        EXPECT_TRUE(name.startsWith(QStringLiteral("eventLog")) || name == QStringLiteral("ApplicationStore.dat")) << file.toStdString();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The permitted files are searched as raw bytes, so it does not matter in what format they
        // are written.
        const QByteArray lines = f.readAll();
        EXPECT_FALSE(lines.contains(userId.toUtf8())) << file.toStdString();
        EXPECT_FALSE(lines.contains("Alex Example")) << file.toStdString();
        EXPECT_FALSE(lines.contains("someone")) << file.toStdString();
    }

    // The next start is a fresh installation's: the agreement.
    main.reset();
    settle();
    // The same two steps as in stored(): without them the new shell would work with preferences
    // still held in memory, and the check would say nothing about storage.
    Preferences::resetForRestart();
    platform::EncryptedLocalStore::dropCaches();
    EXPECT_FALSE(prefs().HasAcceptedLicenceAgreement);
    main = std::make_unique<Main>();
    // Unlike the restart in the developer mode test, this one calls start(), because the choice of
    // the first screen is the thing under test.
    main->start({QStringLiteral("dorvia-mobile")});
    main->show();
    // The agreement need not be up when start() returns, so the condition settles the interface on
    // each try before it looks.
    ASSERT_TRUE(waitUntil([&] { settle(); return activeIs<WarningsView>(); }));
}

TEST_F(SettingsViewTest, AboutShowsTheVersionThePrimaryExtensionAndTheServersFacts) {
    // ServerSettings is shared across tests. Emptied before the sign-in, it can show below only
    // what this server has sent.
    ServerSettings::Instance().setVersion(QString());
    ServerSettings::Instance().setSiteID(QString());
    ServerSettings::Instance().setLicenceID(QString());
    ASSERT_TRUE(signIn());
    // The expected facts are read from the seed data of the fake server, so the test does not
    // repeat them as literals.
    const QJsonObject site = support::FakeQsvServer::testSeed().value(QStringLiteral("siteInfo")).toObject();
    auto* about = openScreen<About>();
    ASSERT_TRUE(about);
    EXPECT_EQ(about->title(), text("About"));
    ASSERT_FALSE(support::projectVersion().isEmpty());
    EXPECT_EQ(about->version, support::projectVersion()) << "the version the build declares";
    EXPECT_EQ(about->row(QStringLiteral("cfgVersion"))->value().toString(), about->version);
    EXPECT_EQ(ClientDeviceInfo().ClientVersion, about->version) << "what the client sends";
    EXPECT_FALSE(about->primaryExtn.isEmpty());
    EXPECT_EQ(about->row(QStringLiteral("cfgExtension"))->value().toString(), about->primaryExtn);
    // The site ID comes with a reply from the server and so has to be waited for. Licence and
    // version are then read without a wait of their own, which means they must arrive together
    // with it.
    ASSERT_TRUE(waitUntil([&] { return about->row(QStringLiteral("cfgSiteID"))->value().toString() == site.value(QStringLiteral("SiteID")).toString(); }));
    EXPECT_EQ(about->row(QStringLiteral("cfgLicenceID"))->value().toString(), site.value(QStringLiteral("LicenceID")).toString());
    EXPECT_EQ(about->row(QStringLiteral("cfgServerVersion"))->value().toString(), site.value(QStringLiteral("Version")).toString());
    click(about->findChild<ConfigItem*>(QStringLiteral("cfgWebSite")));
    ASSERT_EQ(platform::net::UrlOpener::opened().size(), 1);
    EXPECT_EQ(platform::net::UrlOpener::opened().first(), QUrl(QStringLiteral("http://") + Constants::MakerWebSite()));

    // A fault, or a reply that is no object, keeps what is known, without a word.
    for (const qsvsim::Reply& reply : {qsvsim::Reply::withStatus(500), qsvsim::Reply::json("[\"SiteID\"]"), qsvsim::Reply::json("{\"SiteID\"")}) {
        // The three cases are an error status, valid JSON that is an array, and an object cut off
        // before its closing brace. The reply is set before the screen is reopened, since opening
        // it is what sends the request.
        server.setReply(QStringLiteral("siteinfo"), reply);
        // The screen is taken off first so that a new one is opened; the old pointer must not be
        // used after this.
        main->PopViewFromActiveTab();
        about = openScreen<About>();
        // A fixed wait, because success means that nothing changes and there is no event to wait
        // for.
        advance(300);
        EXPECT_EQ(about->row(QStringLiteral("cfgSiteID"))->value().toString(), site.value(QStringLiteral("SiteID")).toString());
        EXPECT_FALSE(popup<AlertPopup>());
    }
    // Members of the wrong kind are no facts.
    server.setReply(QStringLiteral("siteinfo"), qsvsim::Reply::json("{\"SiteID\":{\"x\":1},\"LicenceID\":42,\"Version\":null}"));
    main->PopViewFromActiveTab();
    about = openScreen<About>();
    // The licence is the one value of the three that turns into new text, so it is the sign that
    // the reply was taken in; only then do the two empty values mean anything.
    ASSERT_TRUE(waitUntil([&] { return about->row(QStringLiteral("cfgLicenceID"))->value().toString() == QStringLiteral("42"); }));
    EXPECT_EQ(about->row(QStringLiteral("cfgSiteID"))->value().toString(), QString());
    EXPECT_EQ(about->row(QStringLiteral("cfgServerVersion"))->value().toString(), QString());
}

} // namespace
