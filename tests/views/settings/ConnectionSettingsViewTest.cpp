// The connection screen against the loopback QSV server: what it stores, what it drops when the
// user or the server changes, the discard prompt, the hosts it refuses and removing trusted
// certificates.
#include "SettingsFixture.h"

#include "UserPreferences.h"
#include "enums/DiallingModes.h"
#include "platform/storage/ApplicationStore.h"
#include "validators/HostValidator.h"
#include "components/FieldErrorNote.h"
#include "platform/ui/Label.h"
#include "views/HomepageView.h"
#include "views/settings/ConnectionSettingsView.h"
#include "views/settings/InitialConnectionSettingsView.h"
#include "views/settings/SettingsView.h"

#include <QSslCertificate>

namespace {

class ConnectionSettingsViewTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        ASSERT_TRUE(signIn());
        ASSERT_EQ(User::CurrentUser()->FullName(), QStringLiteral("Alex Example"));
        Preferences& p = prefs();
        p.IsSoftphoneEnabled = true;
        p.SoftphoneEndpoint = QStringLiteral("4455");
        p.DiallingMode = DiallingModes::SoftPhone;
        Preferences::SaveToPersistence(QStringLiteral("test"));
        main->persistenceManager().setProperty(QStringLiteral("CurrentDirectory"), QStringLiteral("dir-company"));
    }
    // Opened from the hub, as the user reaches it.
    ConnectionSettingsView* open() {
        main->showHomepageTab();
        settle();
        openScreen<SettingsView>();
        click(active()->findChild<ConfigItem*>(QStringLiteral("cfgConnection")));
        return qobject_cast<ConnectionSettingsView*>(active());
    }
    static void type(ConnectionSettingsView* view, const char* row, const QString& value) {
        view->row(QString::fromLatin1(row))->setValue(value);
    }
    bool userStateKept() const { return main->persistenceManager().getProperty(QStringLiteral("CurrentDirectory")).isValid(); }
};

TEST_F(ConnectionSettingsViewTest, ChangingOnlyTheRemoteHostKeepsTheUsersStateYetResetsAndAsksForASession) {
    ConnectionSettingsView* view = open();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->title(), text("Settings_Connection"));
    EXPECT_EQ(view->row(QStringLiteral("cfgHost"))->value().toString(), server.address());
    EXPECT_EQ(view->row(QStringLiteral("cfgUsername"))->value().toString(), QStringLiteral("demo"));
    type(view, "cfgRemoteHost", QStringLiteral("  127.0.0.3 "));
    const int sessions = server.sessionsCreated();
    click(view->btnSave());
    EXPECT_TRUE(activeIs<SettingsView>()) << "back to the hub at once";
    EXPECT_EQ(stored().RemoteHost, QStringLiteral("127.0.0.3")) << "stored trimmed";
    EXPECT_TRUE(prefs().IsSoftphoneEnabled);
    EXPECT_EQ(prefs().SoftphoneEndpoint, QStringLiteral("4455"));
    EXPECT_TRUE(userStateKept());
    EXPECT_EQ(UserPreferences::CurrentPrefs(), nullptr) << "the previous sign-in's server preferences go";
    ASSERT_TRUE(waitUntil([&] { return server.sessionsCreated() > sessions && !WCF::Instance().SessionID().isEmpty(); }));
}

TEST_F(ConnectionSettingsViewTest, ChangingTheUserToDemo2DropsThePreviousUsersDataAndShowsTheNewUsersHomepage) {
    ConnectionSettingsView* view = open();
    type(view, "cfgUsername", QStringLiteral(" demo2 "));
    type(view, "cfgPassword", support::FakeQsvServer::testSeed()
                                  .value(QStringLiteral("otherAccounts")).toArray().first().toObject()
                                  .value(QStringLiteral("credentials")).toObject().value(QStringLiteral("Password")).toString());
    click(view->btnSave());
    EXPECT_FALSE(userStateKept()) << "the application store is cleared";
    EXPECT_FALSE(prefs().IsSoftphoneEnabled);
    EXPECT_TRUE(prefs().SoftphoneEndpoint.isEmpty());
    EXPECT_EQ(prefs().DiallingMode, DiallingModes::LocalDevice);
    EXPECT_TRUE(User::CurrentUser()->FullName().isEmpty()) << "the previous user is gone at once";
    EXPECT_EQ(UserCredentials::Current().QsvUsername, QStringLiteral("demo2"));
    ASSERT_TRUE(waitUntil([&] { settle(); return User::CurrentUser()->FullName() == QStringLiteral("Sam Ashdown"); }));
    ASSERT_TRUE(waitUntil([&] { settle(); return activeIs<HomepageView>(); })) << "the new user's homepage";
    EXPECT_EQ(WCF::Instance().UserID(), server.company().otherAccount(QStringLiteral("demo2"))->session().userId);
    Preferences s = stored();
    EXPECT_FALSE(s.IsSoftphoneEnabled);
}

TEST_F(ConnectionSettingsViewTest, AHostThatDiffersEvenInCaseCountsAsANewServer) {
    ConnectionSettingsView* view = open();
    type(view, "cfgHost", QStringLiteral("LOCALHOST"));
    click(view->btnSave());
    EXPECT_EQ(stored().Host, QStringLiteral("LOCALHOST"));
    EXPECT_FALSE(userStateKept());
    EXPECT_FALSE(prefs().IsSoftphoneEnabled);
    EXPECT_EQ(WCF::Instance().CurrentHost(), QStringLiteral("LOCALHOST"));
}

TEST_F(ConnectionSettingsViewTest, BackAsksOnlyWhenSomethingDiffersAndDiscardingStoresNothing) {
    ConnectionSettingsView* view = open();
    type(view, "cfgPassword", QStringLiteral("other"));
    type(view, "cfgPassword", QStringLiteral("demo"));
    click(backButton());
    EXPECT_FALSE(popup<UnsavedDataPopup>()) << "restored by value: no change";
    EXPECT_TRUE(activeIs<SettingsView>());

    view = open();
    type(view, "cfgHost", QStringLiteral("elsewhere.example"));
    click(backButton());
    auto* prompt = popup<UnsavedDataPopup>();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->Message(), text("DiscardChangesWarning"));
    tap(prompt->discardLabel());
    EXPECT_TRUE(activeIs<SettingsView>());
    EXPECT_EQ(stored().Host, server.address());

    view = open();
    type(view, "cfgRemoteHost", QStringLiteral("127.0.0.3"));
    click(backButton());
    ASSERT_TRUE(popup<UnsavedDataPopup>());
    tap(popup<UnsavedDataPopup>()->saveLabel());
    EXPECT_EQ(stored().RemoteHost, QStringLiteral("127.0.0.3")) << "the prompt's save choice saves";
}

TEST_F(ConnectionSettingsViewTest, EmptyOrMalformedEntriesAreRefusedWithTheEntriesKept) {
    ConnectionSettingsView* view = open();
    type(view, "cfgHost", QStringLiteral("   "));
    type(view, "cfgRemoteHost", QString());  // the session's aliases filled it in
    click(view->btnSave());
    EXPECT_EQ(alertText(), text("Settings_InvalidServer")) << "a host of blanks is no host";
    ASSERT_TRUE(activeIs<ConnectionSettingsView>());
    EXPECT_FALSE(view->loadingDimmer()) << "the overlay goes on every way out";
    dismissAlert();

    type(view, "cfgHost", server.address());
    type(view, "cfgPassword", QString());
    click(view->btnSave());
    EXPECT_EQ(alertText(), text("Settings_InvalidCredentials"));
    dismissAlert();

    type(view, "cfgPassword", QStringLiteral("demo"));
    type(view, "cfgHost", QStringLiteral("https://") + server.address() + QStringLiteral(":8185/x"));
    click(view->btnSave());
    EXPECT_EQ(alertText(), text("Settings_InvalidHost"));
    FieldErrorNote* note = view->errorNoteOf(view->row(QStringLiteral("cfgHost")));
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible()) << "the field is marked";
    EXPECT_EQ(note->label()->text(), text("Settings_InvalidHost"));
    EXPECT_FALSE(view->errorNoteOf(view->row(QStringLiteral("cfgRemoteHost")))->isVisible());
    EXPECT_EQ(view->row(QStringLiteral("cfgHost"))->value().toString(), QStringLiteral("https://") + server.address() + QStringLiteral(":8185/x"))
        << "the entry stays for correction";
    EXPECT_EQ(stored().Host, server.address()) << "nothing stored";
    EXPECT_TRUE(userStateKept());
}

TEST(HostValidation, EachHostEitherIsAHostOrIsRefused) {
    const struct {
        QString host;
        bool valid;
    } cases[] = {
        {QStringLiteral("qsv.example.com"), true},
        {QStringLiteral("  qsv.example.com  "), true},
        {QStringLiteral("10.0.0.7"), true},
        {QStringLiteral("[::1]"), true},
        {QStringLiteral("[2001:db8::5]"), true},
        {QStringLiteral("bücher.example"), true},
        {QStringLiteral("xn--bcher-kva.example"), true},
        {QStringLiteral("localhost"), true},
        {QStringLiteral("https://qsv.example.com"), false},
        {QStringLiteral("qsv.example.com/path"), false},
        {QStringLiteral("qsv.example.com:8185"), false},
        {QStringLiteral("::1"), false},
        {QStringLiteral("user@qsv.example.com"), false},
        {QStringLiteral("qsv example.com"), false},
        {QStringLiteral("qsv.example.com?x=1"), false},
        {QStringLiteral("   "), false},
        {QString(), false},
        {QStringLiteral("a").repeated(1000), false},
        {QStringLiteral("a.").repeated(500), false},
    };
    for (const auto& c : cases) EXPECT_EQ(HostValidator::isValidHost(c.host), c.valid) << c.host.left(60).toStdString();

    HostValidator required;
    EXPECT_EQ(required.validate(QStringLiteral("  ")).message(),
              platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("RequiredField")));
    EXPECT_EQ(required.validate(QStringLiteral("http://x")).message(),
              platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("Settings_InvalidHost")));
}

TEST_F(ConnectionSettingsViewTest, TheFirstRunScreenMarksAMalformedHostAndStoresNothing) {
    prefs().Host = QString();
    auto* first = openScreen<InitialConnectionSettingsView>();
    ASSERT_TRUE(first);
    for (const QString& bad : {QStringLiteral("   "), QStringLiteral("http://host:1/x")}) {
        first->cfgHost()->setValue(bad);
        first->cfgUsername()->setValue(QStringLiteral("demo"));
        first->cfgPassword()->setValue(QStringLiteral("demo"));
        const int sessions = server.sessionsCreated();
        first->Save();
        settle();
        EXPECT_FALSE(first->errorLabelOf(first->cfgHost())->text().isEmpty()) << bad.toStdString();
        EXPECT_TRUE(prefs().Host.isEmpty());
        EXPECT_EQ(server.sessionsCreated(), sessions);
        EXPECT_FALSE(first->isAwaitingSession());
    }
}

TEST_F(ConnectionSettingsViewTest, RemovingTheTrustedCertificatesAsksAndTheNextSessionAsksForTrustAgain) {
    useHttpsProxy();
    support::FakeQsvServer untrusted{QStringLiteral("127.0.0.1"), support::FakeQsvServer::Certificate::Untrusted};
    ASSERT_NE(untrusted.start(), 0);
    prefs().WcfPort = QString::number(untrusted.port());
    const auto certs = QSslCertificate::fromPath(support::FakeQsvServer::certificateDir() + QStringLiteral("/untrusted.crt"));
    ASSERT_FALSE(certs.isEmpty());
    AndroidHttpService::storeCertificateException(platform::net::HttpService::thumbprintOf(certs.first()));
    ASSERT_TRUE(signIn()) << "trusted: the session comes without a question";

    ConnectionSettingsView* view = open();
    ASSERT_TRUE(view->grpAndroid()->isVisible());
    click(view->row(QStringLiteral("cfgRemoveCertificates")));
    auto* question = popup<ConfirmationPopup>();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->Message(), QStringLiteral("Remove all trusted certificates?"));
    EXPECT_EQ(question->btnConfirm()->label(), QStringLiteral("Remove"));
    confirm();
    EXPECT_TRUE(activeIs<ConnectionSettingsView>()) << "the screen stays open";
    EXPECT_TRUE(AndroidHttpService::certificateExceptions().isEmpty());
    EXPECT_TRUE(HttpProxy::Instance().getCertificateExceptions().isEmpty());

    WCF::Instance().initialise();
    WCF::Instance().CreateSession();
    EXPECT_TRUE(waitUntil([&] {
        settle();
        return popup<TrustCertificatePrompt>() != nullptr;
    })) << "the next session asks again";
}

} // namespace
