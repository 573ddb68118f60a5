/*
 * Starts the whole application against two simulated servers and brings it to a loaded homepage
 * before each test body runs. SetUp first resets the process-wide state (sessions, preferences,
 * caches), then starts the servers, writes their address and the demo credentials into the
 * preferences, and only then builds and starts Main, which signs in by itself. The tests drive the
 * result through tap(), waitFor() and the request log of the primary server. Time is mixed: waits
 * are bounded in real milliseconds, while the application's timers follow a virtual clock.
 * TearDown undoes the shared state again, since singletons outlive the fixture.
 */
#pragma once

#include "ShellFixture.h"

#include "ISIPCallHandler.h"
#include "Preferences.h"
#include "Softphone.h"
#include "StoredTypes.h"
#include "ServerSettings.h"
#include "User.h"
#include "UserCredentials.h"
#include "UserPreferences.h"
#include "WCF.h"
#include "WcfImageCache.h"
#include "platform/net/HttpService.h"
#include "platform/runtime/NativeApplication.h"
#include "components/CollapsingLabel.h"
#include "platform/ui/PopUp.h"
#include "platform/ui/ResourceManager.h"
#include "support/FakeQsvServer.h"
#include "support/TestEnvironment.h"
#include "utility/Utility.h"
#include "views/HomepageView.h"

#include <QTest>

// The application at scale 1 signed in to the simulator as its demo user (the company the run
// command shows), the homepage up with the user and the favourites loaded.
class HomeFixture : public ShellFixture {
protected:
    void SetUp() override {
        // Comes before anything connects, so that the simulator's certificates are accepted from
        // the first request on.
        platform::net::HttpService::setTrustedCaCertificates(support::FakeQsvServer::testAuthority());
        WCF::resetInstance();
        User::clearUser();
        UserPreferences::setCurrentPrefs(nullptr);
        ServerSettings::Instance().setDndMessages(std::nullopt);
        HomepageView::setIgnoreProfileWarningsUntil(std::nullopt);
        // Pictures come from this test's server, not from an earlier test's.
        WcfImageCache::Instance().removeAllCacheEntries();
        const auto seed = qsvsim::Company::loadSeed(support::sourceDir() + QStringLiteral("/tools/qsv-sim/data/company.json"));
        ASSERT_TRUE(seed);
        // Each server gets its own Company built from the same seed, so both start with the same
        // data.
        primary.company() = qsvsim::Company(*seed);
        secondary.company() = qsvsim::Company(*seed);
        ASSERT_TRUE(support::FakeQsvServer::startPair(primary, secondary));
        Preferences& prefs = Preferences::GetCurrentPreferences(QStringLiteral("test"));
        prefs.HasAcceptedLicenceAgreement = true;
        // Address and port are read after startPair(), once the servers are running.
        prefs.Host = primary.address();
        prefs.WcfPort = QString::number(primary.port());
        UserCredentials::Current().QsvUsername = QStringLiteral("demo");
        UserCredentials::Current().QsvPassword = QStringLiteral("demo");
        support::rememberSignedIn();
        StoredTypes::registerAll();
        platform::NativeApplication::nativeApplication().resetForTesting();
        // An exit asked for by the application would otherwise end the test process; here it does
        // nothing.
        platform::NativeApplication::nativeApplication().setExitFunction([](int) {});
        // language() is virtual and SetUp runs on the finished object, so a derived fixture's
        // override takes effect. It must be set before Main is built.
        Main::setLanguageOverride(language());
        // Started as the runtime starts it: the start-up finds the host and opens the session.
        main = std::make_unique<Main>();
        main->neighbours().promptCallVoicemail = [] {};
        main->neighbours().updateUserNotifications = [] {};
        main->neighbours().startupHostTest = [](const QStringList& hosts, int, int, std::function<void(const QString&)> completed) {
            completed(hosts.value(0));
        };
        main->start({QStringLiteral("dorvia-mobile")});
        QApplication::setActiveWindow(main->window());
        settle();
        signIn();
    }
    void TearDown() override {
        // Pop-ups are reached through main, so they go before the base class tears the shell down.
        for (platform::PopUp* p : main->stage()->popUps()) delete p;
        Utility().dispose();
        // IsInitialised() is asked first so that the tear-down does not create a softphone just to
        // reset it. The call handler is reset while its owner still exists.
        if (Softphone::IsInitialised() && Softphone::Instance().SIPHandler()) Softphone::Instance().SIPHandler()->reset();
        ShellFixture::TearDown();
        Softphone::resetInstance();
        Main::setLanguageOverride(QString());
        platform::NativeApplication::nativeApplication().resetForTesting();
        platform::ResourceManager::Instance().setLocaleChain({QStringLiteral("en_GB")});
        WCF::resetInstance();
        UserPreferences::setCurrentPrefs(nullptr);
        ServerSettings::Instance().setDndMessages(std::nullopt);
        HomepageView::setIgnoreProfileWarningsUntil(std::nullopt);
        platform::net::HttpService::setTrustedCaCertificates({});
        platform::net::HttpService::clearLoginCredentials();
    }

    // The device's language at the start.
    virtual QString language() const { return QStringLiteral("en-GB"); }

    // Sends no login itself: start() has begun the session and this waits for its results. Each
    // pointer is checked before it is used. In the failure text, -1 items means there is no
    // collection yet, 0 an empty one.
    void signIn() {
        ASSERT_TRUE(waitFor([&] { return home() && home()->FavouritesItems() && home()->FavouritesItems()->length() > 0 && user() && user()->Presence(); }))
            << "the homepage shows the demo user's favourites: session " << WCF::Instance().SessionID().toStdString() << " home "
            << (home() != nullptr) << " items " << (home() && home()->FavouritesItems() ? home()->FavouritesItems()->length() : -1)
            << " user " << (user() ? user()->ID().toStdString() : std::string("none")) << " requests "
            << primary.requests().size() << " favourites asked " << primary.requestsTo(favouritesPath()).size();
        // The first sync check must be over before a test counts such requests or queues an answer
        // for one.
        ASSERT_TRUE(waitFor([&] { return !primary.requestsTo(QStringLiteral("presenceprofile/isInSync")).isEmpty(); }));
        // Whatever loads the start brought have been answered.
        linger(500);
        // Focus goes to the active window only, as on the phone.
        QApplication::setActiveWindow(main->window());
    }

    // Runs the event loop until done() holds (real time bound); the virtual clock moves on a
    // frame at each turn, so transitions and short timers run as they would.
    static bool waitFor(const std::function<bool()>& done, int ms = 8000) {
        return support::FakeQsvServer::waitUntil([&] {
            advance(16);
            return done();
        }, ms);
    }
    // The condition never holds, so this always uses up the full real time. How far the virtual
    // clock gets depends on the number of turns: 10 turns move it 160 ms.
    static void linger(int ms = 250) {
        support::FakeQsvServer::waitUntil([] {
            advance(16);
            return false;
        }, ms);
    }
    // Null while another view, such as the profile chooser, is on top in the homepage tab. It does
    // not depend on which tab is selected.
    HomepageView* home() const { return qobject_cast<HomepageView*>(main->tabHomepage()->activeView()); }
    static User* user() { return User::CurrentUser(); }
    // The first open pop-up of type T, or null when there is none. The stage keeps the pointer, so
    // look it up again after a pop-up may have closed.
    template <class T>
    T* popUp() const {
        for (platform::PopUp* p : main->stage()->popUps())
            if (auto* t = qobject_cast<T*>(p)) return t;
        return nullptr;
    }
    // Without a point the centre is clicked. QPoint(0, 0) counts as null too, so the very corner
    // cannot be asked for.
    static void tap(QWidget* w, QPoint at = {}) {
        QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
        settle();
    }
    QString favouritesPath() const { return QStringLiteral("directory/dir-favourites/items"); }
    // Built from the session's user id at each call, so it is meaningful only after the session
    // has opened.
    QString presencePath() { return QStringLiteral("user/") + primary.session().userId + QStringLiteral("/presenceprofile"); }

    support::FakeQsvServer primary{QStringLiteral("127.0.0.1")};
    support::FakeQsvServer secondary{QStringLiteral("127.0.0.2")};
};
