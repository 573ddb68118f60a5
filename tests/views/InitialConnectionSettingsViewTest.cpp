// The first-run connection screen against the loopback QSV server: what it reads, what it
// refuses, what it stores and how the session it asks for moves the application on.
#include "ShellFixture.h"

#include "Preferences.h"
#include "UserCredentials.h"
#include "WCF.h"
#include "components/ConfigItem.h"
#include "components/ConfigItemMode.h"
#include "platform/net/HttpService.h"
#include "platform/net/UrlOpener.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "support/FakeQsvServer.h"
#include "views/AlertPopup.h"
#include "views/ErrorNotification.h"
#include "views/HomepageView.h"
#include "views/WarningsView.h"
#include "views/settings/InitialConnectionSettingsView.h"
#include "support/ScreenActions.h"

#include <QLineEdit>

namespace {

using support::text;
using support::click;

using support::FakeQsvServer;
using support::FakeReply;

// Every test runs the whole shell against its own loopback server, so results are read from three
// sides: the screen, the stored entries and the requests the server recorded. Preferences,
// credentials and the WCF instance outlive a test, which is why both SetUp and TearDown reset
// them.
class InitialConnectionSettingsViewTest : public ShellFixture {
protected:
    // The order matters. The server has to run before its port can go into the preferences, and
    // these have to be saved before the shell starts and reads them. The real clock is used
    // because the tests wait for replies over a socket.
    void SetUp() override {
        platform::Clock::useReal();
        WCF::resetInstance();
        platform::net::HttpService::setTrustedCaCertificates(FakeQsvServer::testAuthority());
        // A port of 0 counts as a failed start. The assertion leaves SetUp at once, and GoogleTest
        // then skips the test body.
        ASSERT_NE(server.start(), 0);
        Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
        p.HasAcceptedLicenceAgreement = true;
        p.Host = QString();
        p.RemoteHost = QString();
        p.WcfPort = QString::number(server.port());
        Preferences::SaveToPersistence(QStringLiteral("test"));
        UserCredentials::forget();
        ShellFixture::SetUp();
        // Started as the program starts it: with no host, on the first-run screen, and the
        // application handling every session that follows.
        main->start({QStringLiteral("dorvia-mobile")});
        settle();
        platform::net::UrlOpener::clearOpened();
    }
    // The shell goes first, while the WCF instance and the server still exist. The server is a
    // member of the fixture, so it is destroyed only after this has run.
    void TearDown() override {
        ShellFixture::TearDown();
        WCF::resetInstance();
        UserCredentials::forget();
        platform::net::HttpService::setTrustedCaCertificates({});
        platform::net::HttpService::clearLoginCredentials();
    }

    // The agreement's last page underneath, as on a first run.
    InitialConnectionSettingsView* open() {
        // Returns null when another view ended up active, so callers assert on the result before
        // using it.
        main->LoadTabView(main->tabHomepage(), platform::ViewClass::of<WarningsView>(), 2, 0);
        main->LoadView(platform::ViewClass::of<InitialConnectionSettingsView>(), {}, 0);
        settle();
        return qobject_cast<InitialConnectionSettingsView*>(active());
    }
    // Sets the row's value directly, without key events, so blanks and tabs arrive exactly as
    // given.
    static void type(ConfigItem* row, const QString& value) { row->setValue(value); }
    // Reads what was really persisted: the live record and the store's caches are dropped first,
    // so the next access has to load again. As a side effect, a host set only on the live record
    // is lost, and a test that still needs it must set it again.
    static Preferences stored() {
        Preferences::resetForRestart();
        platform::EncryptedLocalStore::dropCaches();
        return Preferences::GetCurrentPreferences(QStringLiteral("test"));
    }
    // Drops only the store's caches. Unlike stored(), it leaves the live preferences as they are.
    static QString storedItem(const QString& item) {
        platform::EncryptedLocalStore::dropCaches();
        return QString::fromUtf8(platform::EncryptedLocalStore::getItem(item));
    }
    // Returns false when the time runs out. With a condition that is never true it serves as a
    // plain pause, and the result is then ignored.
    static bool waitUntil(const std::function<bool()>& done, int ms = 10000) { return FakeQsvServer::waitUntil(done, ms); }
    // Counts only the user requests that carry "expand=" in their target; other requests below
    // "user/" are left out. Tests use the number to tell how often a session led to the user being
    // loaded.
    int userRequests() const {
        int n = 0;
        for (const auto& r : server.requests())
            if (r.path.startsWith(QStringLiteral("user/")) && r.target.contains(QStringLiteral("expand="))) ++n;
        return n;
    }
    // The length of 1 is the important part: it proves that the pages opened below the connection
    // screen were removed and not merely covered.
    bool onHomepage() const {
        return activeIs<HomepageView>() && main->tabHomepage()->length() == 1 && selected() == Main::TAB_HOMEPAGE;
    }
    // Gives an empty string when the active view has no strip, as well as when the strip has no
    // text, so a test can wait for a non-empty result without checking for null.
    QString stripText() const {
        auto* view = qobject_cast<BaseView*>(active());
        return view && view->errorNotification() ? view->errorNotification()->ErrorMessage() : QString();
    }

    FakeQsvServer server;
};

TEST_F(InitialConnectionSettingsViewTest, OpensWithTheStoredEntriesWithoutTabBarOrConnectionWarning) {
    // Set before open(), since the rows are expected to show these values as soon as the screen
    // appears. Nothing is saved here; the live records are enough.
    Preferences::GetCurrentPreferences(QStringLiteral("test")).Host = QStringLiteral("pbx.example.com");
    UserCredentials::Current().QsvUsername = QStringLiteral("alex.example");
    UserCredentials::Current().QsvPassword = QStringLiteral("s3cret");
    auto* view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->title(), text("Settings_GetStarted"));
    EXPECT_FALSE(view->tabBarVisible());
    EXPECT_FALSE(tabbed()->tabBar()->isVisible());
    EXPECT_FALSE(view->connectionWarningEnabled);
    EXPECT_EQ(view->cfgHost()->value().toString(), QStringLiteral("pbx.example.com"));
    EXPECT_EQ(view->cfgUsername()->value().toString(), QStringLiteral("alex.example"));
    EXPECT_EQ(view->cfgPassword()->value().toString(), QStringLiteral("s3cret"));
    EXPECT_EQ(view->cfgPassword()->mode(), ConfigItemMode::Password);
    EXPECT_EQ(view->cfgPassword()->textDisplay()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(view->actionContent().contains(view->btnSave()));
    // Without a session the strip stays away on this screen.
    waitUntil([] { return false; }, 1200);
    // The null check comes first because a view that never created its strip is just as correct as
    // one that keeps it hidden.
    EXPECT_FALSE(view->errorNotification() && view->errorNotification()->isVisible());
}

// Each round first saves a faulty set of entries and checks that neither the store nor the server
// saw it, then saves a good set and checks that the marks disappear. Blanks count as empty for the
// host and the user name: "   " and " \t" are both refused.
TEST_F(InitialConnectionSettingsViewTest, AnEmptyEntryIsMarkedAndNothingIsStoredOrSent) {
    const struct {
        const char* name;
        QString host, username, password;
        bool hostBad, usernameBad, passwordBad;
    } cases[] = {
        {"all empty", "", "", "", true, true, true},
        {"host blank", "   ", "alex", "pw", true, false, false},
        {"user name blank", "127.0.0.1", " \t", "pw", false, true, false},
        {"password empty", "127.0.0.1", "alex", "", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* view = open();
        ASSERT_NE(view, nullptr);
        type(view->cfgHost(), c.host);
        type(view->cfgUsername(), c.username);
        type(view->cfgPassword(), c.password);
        click(view->btnSave());
        settle();
        // isVisibleTo() asks whether the label would show if the view did, so the result depends
        // on the label's own state and not on whether the window is on screen.
        EXPECT_EQ(view->errorLabelOf(view->cfgHost())->isVisibleTo(view), c.hostBad);
        EXPECT_EQ(view->errorLabelOf(view->cfgUsername())->isVisibleTo(view), c.usernameBad);
        EXPECT_EQ(view->errorLabelOf(view->cfgPassword())->isVisibleTo(view), c.passwordBad);
        for (ConfigItem* row : {view->cfgHost(), view->cfgUsername(), view->cfgPassword()}) {
            if (view->errorLabelOf(row)->isVisibleTo(view)) {
                EXPECT_EQ(view->errorLabelOf(row)->text(), text("RequiredField"));
            }
        }
        EXPECT_FALSE(view->isAwaitingSession());
        // Gives a request sent by mistake 200 ms to reach the server; without the pause the empty
        // list would prove little.
        waitUntil([] { return false; }, 200);
        EXPECT_TRUE(server.requests().isEmpty());
        EXPECT_TRUE(stored().Host.isEmpty());
        EXPECT_TRUE(storedItem(UserCredentials::USERNAME_ITEM).isEmpty());

        // Mended, the marks go on the next save.
        type(view->cfgHost(), QStringLiteral("127.0.0.1"));
        type(view->cfgUsername(), QStringLiteral("alex"));
        type(view->cfgPassword(), QStringLiteral("pw"));
        // The good entries do lead to a request. Answering it with 500 keeps the application on
        // this screen, and the text in the strip then shows that the attempt is over.
        server.setReply(QStringLiteral("clientsession"), FakeReply::withStatus(500));
        click(view->btnContentSave());
        for (ConfigItem* row : {view->cfgHost(), view->cfgUsername(), view->cfgPassword()})
            EXPECT_FALSE(view->errorLabelOf(row)->isVisibleTo(view));
        // The round must not end before the answer is in, or a late request could land in the next
        // round's list, which is expected to be empty.
        ASSERT_TRUE(waitUntil([&] { return !stripText().isEmpty(); }));
        server.clearScript();
        server.clearRequests();
        // The good save stored a host and a user name. Both are removed again, from the store and
        // from memory, because the next round checks that nothing is stored.
        Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
        p.Host = QString();
        Preferences::SaveToPersistence(QStringLiteral("test"));
        platform::EncryptedLocalStore::removeItem(UserCredentials::USERNAME_ITEM);
        UserCredentials::forget();
        WCF::resetInstance();
    }
}

// Follows one successful save from start to end: the entries are stored, one session is created,
// the homepage replaces the pages of the tab, and the user arrives.
TEST_F(InitialConnectionSettingsViewTest, SaveStoresTheEntriesConnectsAndShowsTheHomepageWithTheUser) {
    auto* view = open();
    ASSERT_NE(view, nullptr);
    type(view->cfgHost(), QStringLiteral("  127.0.0.1 "));
    type(view->cfgUsername(), QStringLiteral(" alex.example\t"));
    type(view->cfgPassword(), QStringLiteral(" pass word "));
    click(view->btnSave());

    // Stored before the server answers: the host and user name trimmed, the password as typed.
    const Preferences saved = stored();
    EXPECT_EQ(saved.Host, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(saved.RemoteHost.isEmpty());
    EXPECT_EQ(storedItem(UserCredentials::USERNAME_ITEM), QStringLiteral("alex.example"));
    EXPECT_EQ(storedItem(UserCredentials::PASSWORD_ITEM), QStringLiteral(" pass word "));

    ASSERT_TRUE(waitUntil([&] { return onHomepage(); }));
    EXPECT_EQ(server.sessionsCreated(), 1);
    EXPECT_FALSE(WCF::Instance().SessionID().isEmpty());
    // The agreement pages and the screen itself are gone from the tab; the user is reloaded.
    EXPECT_TRUE(tabbed()->tabBar()->isVisible());
    // Waited for separately, because the homepage can already be up while the user's reply is
    // still under way.
    ASSERT_TRUE(waitUntil([&] { return User::CurrentUser() && User::CurrentUser()->FullName() == QStringLiteral("Alex Example"); }));
    EXPECT_EQ(userRequests(), 1);
}

TEST_F(InitialConnectionSettingsViewTest, AHostEqualToTheCurrentOneIsNotWrittenAgainYetTheSessionIsAskedFor) {
    // The live record holds the host; the stored one does not, so a write would show.
    Preferences::GetCurrentPreferences(QStringLiteral("test")).Host = QStringLiteral("127.0.0.1");
    auto* view = open();
    ASSERT_NE(view, nullptr);
    type(view->cfgUsername(), QStringLiteral("alex"));
    type(view->cfgPassword(), QStringLiteral("pw"));
    click(view->btnSave());
    // Save writes what it writes at once; the credentials went, the host did not.
    EXPECT_TRUE(stored().Host.isEmpty());
    // stored() replaced the live record with the persisted one, whose host is empty. The host is
    // put back so that the rest of the run finds it.
    Preferences::GetCurrentPreferences(QStringLiteral("test")).Host = QStringLiteral("127.0.0.1");
    EXPECT_EQ(storedItem(UserCredentials::USERNAME_ITEM), QStringLiteral("alex"));
    ASSERT_TRUE(waitUntil([&] { return onHomepage(); }));
    EXPECT_EQ(server.sessionsCreated(), 1);
}

TEST_F(InitialConnectionSettingsViewTest, SavingAgainWhileASessionIsAwaitedAsksAgainButMovesOnOnce) {
    auto* view = open();
    ASSERT_NE(view, nullptr);
    type(view->cfgHost(), QStringLiteral("127.0.0.1"));
    type(view->cfgUsername(), QStringLiteral("alex"));
    type(view->cfgPassword(), QStringLiteral("pw"));
    // The 400 ms delay keeps the first session open long enough for the second click to fall into
    // the wait.
    qsvsim::Fault slow;
    slow.delayMs = 400;
    server.setFault(QStringLiteral("CreateSession"), slow);
    click(view->btnSave());
    click(view->btnContentSave());
    ASSERT_TRUE(waitUntil([&] { return onHomepage(); }));
    // The first session is enough to reach the homepage, so the second one has to be waited for on
    // its own.
    ASSERT_TRUE(waitUntil([&] { return server.sessionsCreated() == 2; }));
    // Leaves time for a second move to happen, which would break the check for a single page on
    // the tab.
    waitUntil([] { return false; }, 500);
    EXPECT_TRUE(onHomepage()) << "still the one homepage";
    EXPECT_EQ(userRequests(), 2) << "each session brings the user, as every session of the run does";
}

// Each round fails once and then succeeds on the same view. The error text depends on the reply:
// 401 and 403 share one text, a 500 whose body has a "Detail" shows that detail, and a 500 with
// only a "Message" gets the general text.
TEST_F(InitialConnectionSettingsViewTest, AFailedSessionShowsTheClientsTextAndAFurtherSaveStillMovesOn) {
    const struct {
        const char* name;
        FakeReply reply;
        QString host;
        QString expected;
    } cases[] = {
        {"refused credentials", FakeReply::withStatus(401), "127.0.0.1", text("AuthorisationError")},
        {"forbidden", FakeReply::withStatus(403), "127.0.0.1", text("AuthorisationError")},
        {"server error without text", FakeReply::withStatus(500, R"({"Message":"boom"})"), "127.0.0.1", text("SessionCreationError")},
        {"server error with its own text", FakeReply::withStatus(500, R"({"__type":"LicenceFault","Detail":"The licence has expired."})"),
         "127.0.0.1", "The licence has expired."},
        // Nothing listens there: the scripted reply is never asked for.
        {"unreachable host", FakeReply::withStatus(599), "127.0.0.9", text("WCF_Error")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* view = open();
        ASSERT_NE(view, nullptr);
        type(view->cfgHost(), c.host);
        type(view->cfgUsername(), QStringLiteral("alex"));
        type(view->cfgPassword(), QStringLiteral("wrong"));
        // A reply queued for the unreachable host would stay in the queue and be handed to the
        // second save, which does reach the server and is meant to succeed.
        if (c.host == QStringLiteral("127.0.0.1")) server.enqueue(QStringLiteral("clientsession"), c.reply);
        click(view->btnSave());
        ASSERT_TRUE(waitUntil([&] { return !stripText().isEmpty(); }));
        EXPECT_EQ(stripText(), c.expected);
        EXPECT_EQ(active(), view);
        // The failure does not end the wait, so a session that arrives later can still move the
        // application on.
        EXPECT_TRUE(view->isAwaitingSession());

        type(view->cfgHost(), QStringLiteral("127.0.0.1"));
        type(view->cfgPassword(), QStringLiteral("right"));
        click(view->btnSave());
        ASSERT_TRUE(waitUntil([&] { return onHomepage(); }));
        EXPECT_EQ(UserCredentials::Current().QsvPassword, QStringLiteral("right"));
        server.clearScript();
        // Takes the host out of the live record and drops the session, so the next round starts
        // without either.
        Preferences::GetCurrentPreferences(QStringLiteral("test")).Host = QString();
        WCF::resetInstance();
    }
}

TEST_F(InitialConnectionSettingsViewTest, TheCertificateLinkOpensTheServersPageForTheHostAsTypedOrAsksForAHost) {
    auto* view = open();
    ASSERT_NE(view, nullptr);
    click(view->cfgCertificate());
    settle();
    EXPECT_TRUE(platform::net::UrlOpener::opened().isEmpty());
    AlertPopup* alert = nullptr;
    // The alert is searched for among all widgets of the application, and only an open one counts;
    // the pointer stays null if there is none.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* a = qobject_cast<AlertPopup*>(w); a && a->isOpen()) alert = a;
    ASSERT_NE(alert, nullptr);
    alert->close();
    settle();

    type(view->cfgHost(), QStringLiteral("pbx.example.com"));
    click(view->cfgCertificate());
    // The size is asserted first, as first() must not be called on an empty list. Nothing was
    // saved before the click, so the address can only come from the row.
    ASSERT_EQ(platform::net::UrlOpener::opened().size(), 1);
    EXPECT_EQ(platform::net::UrlOpener::opened().first(), QUrl(QStringLiteral("http://pbx.example.com/certificates?id=WCF")));
}

TEST_F(InitialConnectionSettingsViewTest, AfterTheTrustTheScreenWaitsForTheSessionThenTheHomepageAndTheUserFollow) {
    auto* view = open();
    ASSERT_NE(view, nullptr);
    // The values go straight into the live records and the rows stay untouched: this path never
    // presses Save.
    Preferences::GetCurrentPreferences(QStringLiteral("test")).Host = QStringLiteral("127.0.0.1");
    UserCredentials::Current().QsvUsername = QStringLiteral("alex");
    UserCredentials::Current().QsvPassword = QStringLiteral("pw");
    // With the session held back for 300 ms, the screen is told of the trust while there is still
    // no session, which is the state checked below.
    qsvsim::Fault slow;
    slow.delayMs = 300;
    server.setFault(QStringLiteral("CreateSession"), slow);
    // What the trust prompt does before it calls the screen.
    WCF::Instance().initialise();
    WCF::Instance().CreateSession();
    // Called by name through Qt's meta-object system, so renaming the method would not fail to
    // compile; the call would simply not be made.
    QMetaObject::invokeMethod(view, "OnCertTrusted");
    settle();
    // No session yet: the homepage would have nothing to show.
    EXPECT_EQ(qobject_cast<InitialConnectionSettingsView*>(active()), view);
    ASSERT_TRUE(waitUntil([&] { return onHomepage(); }));
    ASSERT_TRUE(waitUntil([&] { return User::CurrentUser() && User::CurrentUser()->FullName() == QStringLiteral("Alex Example"); }));
    EXPECT_EQ(userRequests(), 1);
}

TEST_F(InitialConnectionSettingsViewTest, ASignInRefusedAfterTheTrustKeepsTheScreenWithItsTextAndTheEntries) {
    auto* view = open();
    ASSERT_NE(view, nullptr);
    type(view->cfgHost(), QStringLiteral("127.0.0.1"));
    type(view->cfgUsername(), QStringLiteral("alex"));
    type(view->cfgPassword(), QStringLiteral("not-the-password"));
    // Two refusals, one for the save and one for the session requested after the trust. Once they
    // are used up, the last save gets the server's ordinary reply.
    server.enqueue(QStringLiteral("clientsession"), FakeReply::withStatus(401));
    server.enqueue(QStringLiteral("clientsession"), FakeReply::withStatus(401));
    click(view->btnSave());
    // The trust prompt's part: the session asked for again, then the screen told.
    WCF::Instance().initialise();
    WCF::Instance().CreateSession();
    QMetaObject::invokeMethod(view, "OnCertTrusted");
    // Waits for this exact text rather than for any text, so a different message shown in between
    // does not end the wait early.
    ASSERT_TRUE(waitUntil([&] { return stripText() == text("AuthorisationError"); })) << stripText().toStdString();
    ASSERT_EQ(qobject_cast<InitialConnectionSettingsView*>(active()), view);
    EXPECT_FALSE(onHomepage());
    EXPECT_EQ(view->host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(view->username(), QStringLiteral("alex"));
    EXPECT_EQ(view->password(), QStringLiteral("not-the-password"));

    // Put right, it goes on to the homepage.
    type(view->cfgPassword(), QStringLiteral("pw"));
    // Only the password was changed; the host and user name are still those kept by the screen
    // after the refusal.
    click(view->btnSave());
    ASSERT_TRUE(waitUntil([&] { return onHomepage(); }));
}

} // namespace
