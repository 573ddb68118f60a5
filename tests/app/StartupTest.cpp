/*
 * Drives the application's start-up, life cycle and error handling through a real Main object on a
 * controllable clock. A test stores preferences if it needs any, calls startMain, moves time on
 * with advance or settle, then checks the selected tab, the active view, the log lines, the
 * recorded exit codes and what reached storage. Preferences must be stored before startMain,
 * because the start decides from them between the licence pages, the connection screen and the
 * homepage. HostTestTest and LifecycleTest override configure to replace parts of Main with
 * recorders, so those tests see which calls were made and in what order.
 */
#include "StartupFixture.h"

#include "UserCredentials.h"

#include "platform/ane/host/HostDeviceUtility.h"
#include "platform/runtime/GuardedApplication.h"
#include "platform/runtime/InvokeEvent.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonBar.h"
#include "platform/ui/ButtonBarButton.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/Stage.h"
#include "views/HomepageView.h"
#include "views/LoadingPage.h"
#include "views/WarningsView.h"
#include "views/settings/InitialConnectionSettingsView.h"

#include <QCloseEvent>
#include <QDir>
#include <QTextEdit>
#include <QTimer>
#include <stdexcept>

namespace {

// Sends the click straight to the component, with no position or related object, so its click
// listeners run without real mouse input. The pointer is dereferenced at once and must not be
// null.
void tap(platform::UIComponent* c) { c->dispatchEvent(platform::MouseEvent(platform::MouseEvent::CLICK, QPoint(), nullptr)); }

} // namespace

// Spanish of any listed region gives es_MX and French gives fr_CA, each backed by en_GB. Only the
// exact "en-GB" gives en_GB alone: "EN-gb" differs in case and so falls to the default en_US,
// en_GB, as do "en-AU", "de-DE" and an empty language.
TEST(MainLocaleChain, FollowsTheFirstDeviceLanguage) {
    const struct {
        const char* language;
        QStringList chain;
    } cases[] = {
        {"es-ES", {"es_MX", "en_GB"}}, {"es-MX", {"es_MX", "en_GB"}}, {"fr-BE", {"fr_CA", "en_GB"}},
        {"fr", {"fr_CA", "en_GB"}},    {"en-GB", {"en_GB"}},          {"en-AU", {"en_US", "en_GB"}},
        {"de-DE", {"en_US", "en_GB"}}, {"EN-gb", {"en_US", "en_GB"}}, {"", {"en_US", "en_GB"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Main::localeChainFor(QString::fromLatin1(c.language)), c.chain) << c.language;
}

// ---- first run -------------------------------------------------------------------------------------

using FirstRunTest = StartupFixture;

// Walks pages 0, 1 and 2 by tapping the save button on each. The third tap is the one that stores
// the acceptance and opens the connection screen.
TEST_F(FirstRunTest, ThreePagesInOrderThenTheConnectionScreenWithTheAcceptanceSavedFirst) {
    startMain();
    EXPECT_EQ(selected(), Main::TAB_HOMEPAGE);
    QStringList shown;
    for (int page = 0; page < 3; ++page) {
        auto* view = activeAs<WarningsView>();
        ASSERT_NE(view, nullptr) << page;
        EXPECT_EQ(view->currentPage(), page);
        EXPECT_FALSE(view->tabBarVisible());
        EXPECT_FALSE(view->txtPage()->toPlainText().isEmpty()) << page;
        // Keeps just the first line of each page, its heading, so that the order of the three
        // pages can be compared once the loop is done.
        shown << view->txtPage()->toPlainText().section(QLatin1Char('\n'), 0, 0);
        // Read from storage before each tap, the third included: having accepted two pages must
        // not count as acceptance of the licence.
        EXPECT_FALSE(storedPreferences().HasAcceptedLicenceAgreement);
        tap(view->btnSave());
        // Gives the change of view a second of test time to finish; the next round asks for the
        // active view and needs the new one.
        advance(1000);
    }
    EXPECT_EQ(shown, (QStringList{"Licence agreement", "Emergency calls", "Data usage"}));
    ASSERT_NE(activeAs<InitialConnectionSettingsView>(), nullptr);
    EXPECT_TRUE(storedPreferences().HasAcceptedLicenceAgreement);
    // Nothing was asked of a server before the acceptance, and the user data is not restored.
    EXPECT_EQ(WCF::Instance().client(), nullptr);
    // The three pages stay beneath the connection screen.
    EXPECT_EQ(main->tabHomepage()->length(), 5);
    EXPECT_TRUE(errorLines().isEmpty()) << errorLines().join('\n').toStdString();
}

TEST_F(FirstRunTest, TheTabsAndTheWindowSpeakTheLocaleThatStartUpChose) {
    // Made before the start-up knows the locale; the fallback bundle is set when Main is made.
    Main::setLanguageOverride(QStringLiteral("fr-CA"));
    // The override has to be in place by now, because the locale chain is chosen during the start.
    startMain();
    ASSERT_EQ(platform::ResourceManager::Instance().localeChain().first(), QStringLiteral("fr_CA"));
    EXPECT_EQ(main->tabHomepage()->label(), QStringLiteral("Accueil"));
    EXPECT_EQ(main->tabContacts()->label(), QStringLiteral("Contacts"));
    EXPECT_EQ(main->tabHistory()->label(), QStringLiteral("Historique"));
    EXPECT_EQ(main->tabVoicemail()->label(), QStringLiteral("Messagerie"));
    QStringList buttons;
    // Reads the labels from the bar's own buttons as well as from the tabs, since a button could
    // keep the text it was created with after its tab has been relabelled.
    for (auto* b : main->tabbedNavigator()->tabBar()->findChildren<platform::ButtonBarButton*>()) buttons << b->label();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Accueil"))) << buttons.join(',').toStdString();
    // The English label must be gone, which shows that the button was relabelled and not joined by
    // a second one.
    EXPECT_FALSE(buttons.contains(QStringLiteral("Home")));
    EXPECT_EQ(main->window()->windowTitle(), platform::ResourceManager::Instance().getString("resources", "AppName"));
}

// Declining is an exit with its own code, not a return to an earlier view, because nothing lies
// before page 0.
TEST_F(FirstRunTest, BackOnTheFirstPageExitsWithCode100AndTheNextStartShowsItAgain) {
    startMain();
    ASSERT_NE(activeAs<WarningsView>(), nullptr);
    // True means that the back key was handled, so no default action should follow.
    EXPECT_TRUE(main->stage()->dispatchBackKey());
    EXPECT_EQ(exitCodes, QList<int>{WarningsView::EXIT_CODE_DECLINED});
    EXPECT_EQ(countLines("[ERROR] User pressed back key before accepting EULA - exiting application"), 1);
    // The exit handling ran as for any exit.
    EXPECT_EQ(countLines("Main.onExit:  ----------------------------- APPLICATION EXITING"), 1);
    // A start with this flag unset opens the licence pages, so leaving it false in storage is what
    // brings them back next time.
    EXPECT_FALSE(storedPreferences().HasAcceptedLicenceAgreement);
}

// The page index goes 0, 1, 2 by two taps, back to 1 by the back key, then to 2 again. Unlike on
// the first page, the back key here must not end the application, hence the check for no exit
// codes.
TEST_F(FirstRunTest, BackOnTheThirdPageShowsTheSecondAndAcceptOpensAFreshThird) {
    startMain();
    tap(activeAs<WarningsView>()->btnSave());
    advance(1000);
    tap(activeAs<WarningsView>()->btnSave());
    advance(1000);
    ASSERT_EQ(activeAs<WarningsView>()->currentPage(), 2);
    main->stage()->dispatchBackKey();
    advance(1000);
    ASSERT_NE(activeAs<WarningsView>(), nullptr);
    EXPECT_EQ(activeAs<WarningsView>()->currentPage(), 1);
    EXPECT_TRUE(exitCodes.isEmpty());
    tap(activeAs<WarningsView>()->btnSave());
    advance(1000);
    EXPECT_EQ(activeAs<WarningsView>()->currentPage(), 2);
}

TEST_F(FirstRunTest, PagesFollowTheLocaleAndFallBackToBritishEnglish) {
    // The override is static and must be set before the start that is to use it. It is not set
    // again for the second start below.
    Main::setLanguageOverride(QStringLiteral("fr-CA"));
    startMain();
    EXPECT_TRUE(activeAs<WarningsView>()->txtPage()->toPlainText().startsWith(QStringLiteral("Contrat de licence")));
    // Ends the first run before the installation folder is filled, so that the second start reads
    // the files written here.
    main.reset();

    // An installation whose fr_CA folder lacks the licence shows the British one; CR LF reads as LF.
    const QString install = platform::Storage::installDir();
    QDir(install).mkpath(QStringLiteral("assets/en_GB"));
    QDir(install).mkpath(QStringLiteral("assets/fr_CA"));
    QDir(install).mkpath(QStringLiteral("assets/styles"));
    // ASSERT_TRUE leaves the enclosing function with a plain return, so the lambda has to return
    // void. The file is closed and flushed when f goes out of scope, before the next start reads
    // it.
    auto write = [&](const QString& path, const QByteArray& bytes) {
        QFile f(install + QLatin1Char('/') + path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // A page is not loaded without its style sheet, so the text check below depends on this file
    // as much as on the licence itself.
    write("assets/styles/HtmlText.css", "p { color: #000000; }");
    // HTML normally folds a line break into a space. The expected text has one newline instead, so
    // the break must survive and the carriage return must go.
    write("assets/en_GB/EULA.htm", "<p>Line one\r\nLine two</p>");
    startMain();
    EXPECT_EQ(activeAs<WarningsView>()->txtPage()->toPlainText(), QStringLiteral("Line one\nLine two"));
}

// Each of the three pages fails in a different way: page 0 has no file, page 1 has invalid bytes
// and page 2 has no style sheet. None of these may stop the user from moving on to the connection
// screen.
TEST_F(FirstRunTest, AnUnreadablePageOrStyleSheetIsLoggedLeavesThePageEmptyAndAcceptStillWorks) {
    const QString install = platform::Storage::installDir();
    QDir(install).mkpath(QStringLiteral("assets/en_GB"));
    QDir(install).mkpath(QStringLiteral("assets/styles"));
    {
        // The inner block destroys the QFile, which flushes and closes it, before the start reads
        // the style sheet.
        QFile css(install + QStringLiteral("/assets/styles/HtmlText.css"));
        ASSERT_TRUE(css.open(QIODevice::WriteOnly));
        css.write("p { color: #000000; }");
        // No pages at all: the licence cannot be read.
    }
    startMain();
    auto* first = activeAs<WarningsView>();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->txtPage()->toPlainText().isEmpty());
    // Exactly one line is expected: the failure must be logged, but not repeated.
    EXPECT_EQ(countLines("[ERROR] Main.onUncaughtError: Unhandled exception: cannot open"), 1);

    // A damaged page (not UTF-8) is refused the same way; the style sheet missing leaves the page unloaded.
    QFile page(install + QStringLiteral("/assets/en_GB/E911Warning.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    // The bytes FF and FE never occur in valid UTF-8. The space after the second escape is needed,
    // because a hex escape takes in every hex digit that follows and the "b" of "broken" would be
    // one.
    page.write("<p>\xff\xfe broken</p>");
    page.close();
    // The damaged file has to be written and closed before this tap, since the tap is what opens
    // page 1 and reads it.
    tap(first->btnSave());
    advance(1000);
    ASSERT_EQ(activeAs<WarningsView>()->currentPage(), 1);
    EXPECT_TRUE(activeAs<WarningsView>()->txtPage()->toPlainText().isEmpty());
    EXPECT_EQ(countLines("Unhandled exception: not UTF-8 text"), 1);
    // Removed while page 1 is showing, so that only page 2, opened by the next tap, has to do
    // without it.
    QFile::remove(install + QStringLiteral("/assets/styles/HtmlText.css"));
    tap(activeAs<WarningsView>()->btnSave());
    advance(1000);
    EXPECT_EQ(activeAs<WarningsView>()->currentPage(), 2);
    tap(activeAs<WarningsView>()->btnSave());
    advance(1000);
    EXPECT_NE(activeAs<InitialConnectionSettingsView>(), nullptr);
    // Acceptance is stored although no page could be displayed; it depends on the taps and not on
    // the text having loaded.
    EXPECT_TRUE(storedPreferences().HasAcceptedLicenceAgreement);
}

// ---- no host, and the start-up host test -------------------------------------------------------------

using NoHostTest = StartupFixture;

// The licence is accepted but no host is stored, so the start passes over the licence pages and
// has nothing to test. The connection screen then sits on the homepage tab while the homepage
// itself counts as not loaded.
TEST_F(NoHostTest, TheFirstRunConnectionScreenStaysOnTheHomepageTab) {
    storePreferences(true);
    startMain();
    advance(3000);
    EXPECT_EQ(selected(), Main::TAB_HOMEPAGE);
    ASSERT_NE(activeAs<InitialConnectionSettingsView>(), nullptr);
    EXPECT_FALSE(activeAs<InitialConnectionSettingsView>()->tabBarVisible());
    EXPECT_FALSE(main->homepageLoaded);
    // No host test, so no session yet; beside the softphone facade made at the launch, the
    // application waits for the session the first-run screen will ask for, and nobody else does.
    WCF& wcf = WCF::Instance();
    const QString sessionCreated = QString::fromLatin1(WCF::SESSION_CREATED);
    ASSERT_TRUE(Softphone::IsInitialised());
    // hasEventListener tells only whether some listener is left, not whose it is. Taking the
    // softphone's away first makes the next check speak for the others.
    wcf.removeEventListeners(sessionCreated, &Softphone::Instance());
    EXPECT_TRUE(wcf.hasEventListener(sessionCreated));
    // With Main's listeners gone as well, a false result proves that these two were the only ones
    // waiting for the session.
    wcf.removeEventListeners(sessionCreated, main.get());
    EXPECT_FALSE(wcf.hasEventListener(sessionCreated));
    EXPECT_TRUE(main->dataInitialised());
    // No session warning on the connection screen, even once the time-out has passed.
    advance(20000);
    EXPECT_FALSE(activeAs<InitialConnectionSettingsView>()->errorNotification()->isVisible());
}

class HostTestTest : public StartupFixture {
protected:
    // Replaces the network test with a recorder. It keeps the completion callback instead of
    // calling it, so a test can look at the state while the host test is still pending and then
    // choose the host that answers.
    void configure(Main& m) override {
        m.neighbours().startupHostTest = [this](const QStringList& hosts, int port, int timeoutMs,
                                                std::function<void(const QString&)> completed) {
            testedHosts = hosts;
            testedPort = port;
            testedTimeout = timeoutMs;
            complete = std::move(completed);
        };
    }
    QStringList testedHosts;
    int testedPort = 0;
    int testedTimeout = 0;
    std::function<void(const QString&)> complete;
};

// Follows the whole path: stored hosts, pending test, answer, client, homepage. The answer is the
// second host, so a start that simply took the first one would fail here.
TEST_F(HostTestTest, TriesBothHostsThenInitialisesTheClientWithTheOneThatAcceptedAndAsksForASession) {
    {
        // The port is stored as the text "9" and must arrive at the host test as the number 9. The
        // block also ends the life of this reference, so it cannot be used after the reset below.
        Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
        p.HasAcceptedLicenceAgreement = true;
        p.Host = QStringLiteral("127.0.0.1");
        p.RemoteHost = QStringLiteral("127.0.0.2");
        p.WcfPort = QStringLiteral("9");
        Preferences::SaveToPersistence(QStringLiteral("test"));
        // Comes after the save, so that the start works from the stored values and not from the
        // object edited here.
        Preferences::resetForRestart();
        // Marks the stored host as one that has had a session. Without this the start would bring
        // back the connection screen, as the next test shows.
        support::rememberSignedIn();
    }
    startMain();
    EXPECT_EQ(testedHosts, (QStringList{"127.0.0.1", "127.0.0.2"}));
    EXPECT_EQ(testedPort, 9);
    EXPECT_EQ(testedTimeout, 1000);
    // The launch screen shows while the test runs.
    EXPECT_EQ(selected(), Main::TAB_STARTUP);
    ASSERT_TRUE(complete);
    // Plays the part of the network: calling the kept callback lets the start continue past the
    // launch screen.
    complete(QStringLiteral("127.0.0.2"));
    EXPECT_EQ(WCF::Instance().CurrentHost(), QStringLiteral("127.0.0.2"));
    // The application listens for the session besides the softphone facade.
    ASSERT_TRUE(Softphone::IsInitialised());
    EXPECT_FALSE(onlyTheSoftphoneListensForTheSession());
    EXPECT_TRUE(WCF::Instance().hasEventListener(QString::fromLatin1(WCF::SESSION_CREATED)));
    advance(1000);
    EXPECT_EQ(selected(), Main::TAB_HOMEPAGE);
    EXPECT_NE(activeAs<HomepageView>(), nullptr);
    EXPECT_TRUE(main->homepageLoaded);
}

// The last argument to storePreferences says that no session was ever made. That alone turns a
// stored host and port from a reason to test the host into mere entries to fill in again.
TEST_F(HostTestTest, AHostFromARunThatNeverHadASessionBringsTheConnectionScreenBackWithTheEntries) {
    // What a first run leaves when its sign-in was refused and the user then quit.
    storePreferences(true, QStringLiteral("127.0.0.1"), QStringLiteral("9"), false);
    UserCredentials::Current().QsvUsername = QStringLiteral("demo");
    UserCredentials::Current().QsvPassword = QStringLiteral("not-the-password");
    ASSERT_TRUE(UserCredentials::Current().SaveToPersistence());
    // Drops the credentials held in memory, and the next line the store's caches, so that the
    // values shown in the view can only have come from what was saved.
    UserCredentials::forget();
    platform::EncryptedLocalStore::dropCaches();
    startMain();
    advance(3000);
    // An empty list means that the replaced host test was never called.
    EXPECT_TRUE(testedHosts.isEmpty());
    EXPECT_EQ(selected(), Main::TAB_HOMEPAGE);
    auto* view = activeAs<InitialConnectionSettingsView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(view->username(), QStringLiteral("demo"));
    EXPECT_EQ(view->password(), QStringLiteral("not-the-password"));
    EXPECT_FALSE(view->tabBarVisible());
    EXPECT_FALSE(main->homepageLoaded);
}

// ---- lifecycle -----------------------------------------------------------------------------------------

class LifecycleTest : public StartupFixture {
protected:
    // Swaps the softphone for lambdas that write each call into one list, so tests can compare the
    // order as well as the number of calls. The state lambdas read the flags at the time of the
    // call, which lets a test flip a flag after startMain.
    void configure(Main& m) override {
        auto& sp = m.neighbours().softphone;
        sp.isInitialised = [this] { return softphoneExists; };
        sp.running = [this] { return softphoneRunning; };
        // Records the two forms differently, so that a forced initialisation cannot pass for an
        // ordinary one.
        sp.initialise = [this](bool force) { calls << (force ? "initialise(true)" : "initialise()"); };
        sp.retrieveActiveCall = [this] { calls << "retrieveActiveCall"; };
        sp.holdActiveCall = [this] { calls << "holdActiveCall"; };
        sp.hasCallHandler = [this] { return callHandler; };
        sp.resetCallHandler = [this] { calls << "reset"; };
        sp.ensureInstance = [this] { calls << "ensureInstance"; };
    }
    // Changes only the preferences in memory; the next activation reads them from there.
    void enableSoftphone() {
        Preferences::GetCurrentPreferences(QStringLiteral("test")).IsSoftphoneEnabled = true;
    }
    bool softphoneExists = false;
    bool softphoneRunning = false;
    bool callHandler = false;
    QStringList calls;
};

// Goes through three activations after the start: no softphone, one that exists but is not
// running, and one already running. Only the second initialises it; the last two retrieve the held
// call.
TEST_F(LifecycleTest, ActivationSetsLastActivatedAndRestartsTheSoftphoneWhenItExists) {
    storePreferences(true);
    startMain();
    auto& runtime = platform::NativeApplication::nativeApplication();
    EXPECT_TRUE(runtime.isActive());
    EXPECT_EQ(calls, QStringList{"ensureInstance"});
    const QDateTime first = main->lastActivated;
    ASSERT_TRUE(first.isValid());

    runtime.raiseDeactivate();
    // The clock is in milliseconds, so the difference between the two activation times must be
    // exactly 5000.
    advance(5000);
    enableSoftphone();
    runtime.raiseActivate();
    EXPECT_EQ(main->lastActivated.toMSecsSinceEpoch() - first.toMSecsSinceEpoch(), 5000);
    // The facade does not exist yet: nothing is started.
    EXPECT_EQ(calls, (QStringList{"ensureInstance", "holdActiveCall"}));

    calls.clear();
    softphoneExists = true;
    runtime.raiseDeactivate();
    runtime.raiseActivate();
    EXPECT_EQ(calls, (QStringList{"holdActiveCall", "initialise()", "retrieveActiveCall"}));
    calls.clear();
    // A running softphone must not be initialised again, so just the hold and the retrieval are
    // left.
    softphoneRunning = true;
    runtime.raiseDeactivate();
    runtime.raiseActivate();
    EXPECT_EQ(calls, (QStringList{"holdActiveCall", "retrieveActiveCall"}));
}

TEST_F(LifecycleTest, DeactivationSavesThePreferencesAndEndsTheEventThere) {
    storePreferences(true);
    startMain();
    int laterListener = 0;
    QObject owner;
    // Added after startMain, so it stands behind Main's own listener for the same event. A count
    // of 0 shows that Main's handler stopped the event there.
    platform::NativeApplication::nativeApplication().addEventListener(
        platform::NativeApplication::DEACTIVATE, [&](platform::Event&) { ++laterListener; }, &owner);
    // Alters the preferences in memory without saving, so the new host can get into storage only
    // through the deactivation.
    Preferences::GetCurrentPreferences(QStringLiteral("test")).Host = QStringLiteral("saved.example.com");
    platform::NativeApplication::nativeApplication().raiseDeactivate();
    EXPECT_EQ(storedPreferences().Host, QStringLiteral("saved.example.com"));
    EXPECT_EQ(laterListener, 0);
    EXPECT_EQ(countLines("Main.onDeactivate: APPLICATION DEACTIVATED"), 1);
}

// Each step gives the host a new value, so every check proves a fresh save and not one left by the
// step before. The reset count goes from 0 without a call handler to 1 after a suspension and 2
// after the exit.
TEST_F(LifecycleTest, SuspensionAndExitSaveThePreferencesAndResetOnlyACallHandlerThatExists) {
    storePreferences(true);
    startMain();
    Preferences::GetCurrentPreferences(QStringLiteral("test")).Host = QStringLiteral("suspended.example.com");
    platform::NativeApplication::nativeApplication().raiseSuspend();
    EXPECT_EQ(storedPreferences().Host, QStringLiteral("suspended.example.com"));
    EXPECT_FALSE(calls.contains("reset"));
    EXPECT_EQ(countLines("Main.onSuspend:  ----------------------------- APPLICATION SUSPENDING"), 1);

    callHandler = true;
    platform::NativeApplication::nativeApplication().raiseSuspend();
    EXPECT_EQ(calls.count("reset"), 1);

    Preferences::GetCurrentPreferences(QStringLiteral("test")).Host = QStringLiteral("exit.example.com");
    // The code is recorded and the call returns, which lets the test look at the state after the
    // exit and ask for a second one.
    platform::NativeApplication::nativeApplication().exit(0);
    EXPECT_EQ(calls.count("reset"), 2);
    EXPECT_EQ(storedPreferences().Host, QStringLiteral("exit.example.com"));
    EXPECT_EQ(exitCodes, QList<int>{0});
    // A second exit while exiting changes nothing.
    platform::NativeApplication::nativeApplication().exit(3);
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_EQ(countLines("Main.onExit:  ----------------------------- APPLICATION EXITING"), 1);
}

TEST_F(LifecycleTest, ClosingTheWindowIsAnExitWithCode0) {
    storePreferences(true);
    startMain();
    QCloseEvent close;
    // sendEvent delivers the event before it returns, so the exit can be checked without running
    // the event loop.
    QCoreApplication::sendEvent(main->window(), &close);
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_EQ(countLines("Main.onExit"), 2);  // its first line and its last
    EXPECT_TRUE(main->window()->isVisible());
}

TEST_F(LifecycleTest, TheBackKeyOnTheHomepageLeavesTheApplicationThroughTheExitHandling) {
    storePreferences(true, QStringLiteral("127.0.0.1"), QStringLiteral("9"));
    startMain();
    // Longer than the 1000 ms that the host test is given, so the launch screen has been left by
    // the time the back key is sent.
    advance(1500);
    ASSERT_EQ(selected(), Main::TAB_HOMEPAGE);
    ASSERT_NE(activeAs<HomepageView>(), nullptr);
    main->stage()->dispatchBackKey();
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_EQ(countLines("Main.onExit:  ----------------------------- APPLICATION EXITING"), 1);
}

// ensureInstance is called once per handled invocation, so its count tells whether the second one
// was acted on. The selected tab must not move either.
TEST_F(LifecycleTest, OnlyTheFirstInvocationCounts) {
    storePreferences(true, QStringLiteral("127.0.0.1"), QStringLiteral("9"));
    startMain();
    EXPECT_EQ(calls.count("ensureInstance"), 1);
    main->showHomepageTab();
    settle();
    platform::InvokeEvent again(QStringLiteral("standard"), {QStringLiteral("again")});
    platform::NativeApplication::nativeApplication().dispatchEvent(again);
    EXPECT_EQ(calls.count("ensureInstance"), 1);
    EXPECT_EQ(selected(), Main::TAB_HOMEPAGE);
}

// Switching the screen off takes the same path as a suspension and resets the call handler.
// Switching it on again must not, so the count stays at 1.
TEST_F(LifecycleTest, TheScreenGoingOffSuspends) {
    storePreferences(true);
    startMain();
    callHandler = true;
    platform::ane::host::HostDeviceUtility::raiseScreenState(false);
    // Lets the screen report be delivered before its effect is counted.
    settle();
    EXPECT_EQ(calls.count("reset"), 1);
    platform::ane::host::HostDeviceUtility::raiseScreenState(true);
    settle();
    EXPECT_EQ(calls.count("reset"), 1);
}

// ---- uncaught errors -----------------------------------------------------------------------------------

using UncaughtErrorTest = StartupFixture;

// Throws once from each of three places where no caller of the test could catch it: an event
// listener, a timer and a deferred call. Each must give one handler entry.
TEST_F(UncaughtErrorTest, AnErrorFromAListenerATimerOrADeferredCallReachesTheHandlerOnceAndTheAppRunsOn) {
    storePreferences(true);
    startMain();
    // Taken first so that only the entries added by this test are counted: three errors must raise
    // the number by exactly 3.
    const int before = countLines("Main.onUncaughtError e=");
    main->addEventListener(QStringLiteral("probe"), [](platform::Event&) { throw std::runtime_error("from a listener"); }, main.get());
    main->dispatchEvent(platform::Event(QStringLiteral("probe")));
    // Fires after 10 ms, within the 20 ms advanced next.
    platform::Timer::singleShot(10, main.get(), [] { throw std::out_of_range("from a timer"); });
    advance(20);
    // An int is not derived from std::exception and has no message, so the handler has to fall
    // back on its text for unrecognised errors.
    platform::callLater(main.get(), [] { throw 42; });
    settle();
    const QStringList lines = logLines().filter("Main.onUncaughtError");
    EXPECT_EQ(countLines("Main.onUncaughtError e=") - before, 3) << lines.join('\n').toStdString();
    EXPECT_EQ(countLines("Main.onUncaughtError: Unhandled exception: from a listener "), 1);
    EXPECT_EQ(countLines("Main.onUncaughtError: Unhandled exception: from a timer "), 1);
    EXPECT_EQ(countLines("Main.onUncaughtError: Stack trace: std::out_of_range"), 1);
    EXPECT_EQ(countLines("Main.onUncaughtError: Unhandled exception: unrecognised error event type "), 1);
    // Still running: navigation works.
    main->showContactsTab();
    settle();
    EXPECT_EQ(selected(), Main::TAB_CONTACTS);
}

namespace {
// Stands in for the application class: its event delivery throws, as a slot reached from the loop may.
class ThrowingDelivery {
public:
    // Has the parameters of QApplication's constructor, because the guard template passes argc and
    // argv on to its base.
    ThrowingDelivery(int&, char**) {}
    virtual ~ThrowingDelivery() = default;
    // Must be virtual, so that the guard can override it and catch what the base version throws.
    virtual bool notify(QObject*, QEvent*) { throw std::logic_error("from a slot"); }
};
} // namespace

TEST_F(UncaughtErrorTest, AnErrorFromASlotReachedThroughTheEventLoopReachesTheHandlerOnce) {
    storePreferences(true);
    startMain();
    int argc = 0;
    // The base is a plain class, so no second Qt application object is created beside the running
    // one, which Qt does not allow.
    platform::GuardedApplication<ThrowingDelivery> app(argc, nullptr);
    QObject receiver;
    QEvent event(QEvent::User);
    // The exception must not leave notify; false reports that the event was not handled.
    EXPECT_FALSE(app.notify(&receiver, &event));
    EXPECT_EQ(countLines("Main.onUncaughtError e=QApplication.notify, text=from a slot, error=Error"), 1);
}

// ---- sounds (Android) -----------------------------------------------------------------------------------

TEST_F(LifecycleTest, OnAndroidEveryStartCopiesTheShippedSoundsOverEarlierCopies) {
    // Covers three cases: callAlert_loop.mp3 has an older copy to overwrite, ringback-UK.mp3 has
    // none yet, and callWaiting.mp3 has a copy but no source.
    const QString install = platform::Storage::installDir();
    QDir(install).mkpath(QStringLiteral("assets/Sounds"));
    for (const QString& name : {QStringLiteral("callAlert_loop.mp3"), QStringLiteral("ringback-UK.mp3")}) {
        QFile f(install + QStringLiteral("/assets/Sounds/") + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Puts the file's own name into its content, so a copy made under the wrong name would be
        // noticed.
        f.write("ID3 " + name.toUtf8());
    }
    const QString audio = platform::Storage::privateDir() + QStringLiteral("/audio/");
    QDir().mkpath(audio);
    {
        QFile stale(audio + QStringLiteral("callAlert_loop.mp3"));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("an older copy");
        QFile orphan(audio + QStringLiteral("callWaiting.mp3"));
        ASSERT_TRUE(orphan.open(QIODevice::WriteOnly));
        orphan.write("no longer shipped");
    }
    storePreferences(true);
    startMain();
    auto read = [&](const QString& name) {
        QFile f(audio + name);
        // The marker keeps a file that does not exist apart from one that exists but is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    EXPECT_EQ(read("callAlert_loop.mp3"), QByteArray("ID3 callAlert_loop.mp3"));
    EXPECT_EQ(read("ringback-UK.mp3"), QByteArray("ID3 ringback-UK.mp3"));
    // An earlier copy whose source is gone is removed, not kept stale.
    EXPECT_EQ(read("callWaiting.mp3"), QByteArray("<missing>"));
    // Two files are shipped, so two are written; the removal of the third is neither counted as a
    // write nor logged as an error.
    EXPECT_EQ(countLines("Main.copyAudioFileToApplicationStorage: File Written audio/"), 2);
    EXPECT_TRUE(errorLines().isEmpty()) << errorLines().join('\n').toStdString();
}
