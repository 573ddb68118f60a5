// The certificate trust prompt end to end over real TLS, and the popups that pushes open.
#include "ShellFixture.h"

#include "ConnectionServices.h"
#include "NotificationHandler.h"
#include "Preferences.h"
#include "StoredTypes.h"
#include "UserCredentials.h"
#include "WCF.h"
#include "components/ConfigItem.h"
#include "httpProxy/AndroidHttpService.h"
#include "httpProxy/HttpProxy.h"
#include "platform/ane/ExtensionRegistry.h"
#include "platform/ane/host/HostHttpsProxy.h"
#include "platform/net/HttpService.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "platform/ui/Button.h"
#include "support/FakeQsvServer.h"
#include "views/AlertPopup.h"
#include "views/ConfirmationPopup.h"
#include "views/TrustCertificatePrompt.h"
#include "support/ScreenActions.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>

namespace {

using support::openPopup;

using support::FakeQsvServer;

// The folder sits beside the directory the test binary runs from: a binary in build/bin writes to
// build/screens. mkpath also succeeds when the folder already exists, so repeated calls do no
// harm.
QString screensDir() {
    const QString dir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screens")).absolutePath();
    QDir().mkpath(dir);
    return dir;
}

// Each test talks to its own loopback TLS server that presents the untrusted certificate. The
// expected thumbprint is computed from the certificate file rather than taken from the client, so
// a prompt showing the wrong certificate cannot pass.
class TrustPromptTest : public ShellFixture {
protected:
    // The WCF and proxy instances and the certificate exceptions outlive a test, so they are reset
    // before anything is installed. An exception left by an earlier test would let the handshake
    // through and no prompt would appear.
    void SetUp() override {
        ShellFixture::SetUp();
        platform::PlatformProfile::set(platform::PlatformProfile::Kind::Android);
        platform::EncryptedLocalStore::setKeychain(nullptr);
        WCF::resetInstance();
        HttpProxy::resetInstance();
        AndroidHttpService::forgetCertificateExceptions();
        platform::ane::ExtensionRegistry::registerNativeSide(
            platform::ane::host::HostHttpsProxy::ExtensionId,
            [](const QString&) { return std::make_unique<platform::ane::host::HostHttpsProxy>(); });
        ConnectionServices::install();
        TrustCertificatePrompt::install();
        ASSERT_NE(server.start(), 0);
        Preferences& prefs = Preferences::GetCurrentPreferences(QStringLiteral("test"));
        prefs.Host = server.address();
        prefs.RemoteHost = QString();
        // The port is read only after start() has returned non-zero; a failed start ends SetUp
        // above and the test body does not run.
        prefs.WcfPort = QString::number(server.port());
        UserCredentials::Current().QsvUsername = QStringLiteral("alex.example");
        UserCredentials::Current().QsvPassword = QStringLiteral("secret");
        const auto certs = QSslCertificate::fromPath(FakeQsvServer::certificateDir() + QStringLiteral("/untrusted.crt"));
        ASSERT_FALSE(certs.isEmpty());
        thumbprint = platform::net::HttpService::thumbprintOf(certs.first());
    }
    void TearDown() override {
        // The client's instances go before the base fixture is taken down, and the exception
        // accepted by a confirming test is forgotten here too.
        WCF::resetInstance();
        HttpProxy::resetInstance();
        AndroidHttpService::forgetCertificateExceptions();
        platform::ane::ExtensionRegistry::unregisterNativeSide(platform::ane::host::HostHttpsProxy::ExtensionId);
        NotificationHandler::resetInstance();
        ShellFixture::TearDown();
    }

    // The fault comes back asynchronously, so this settles and looks again for up to 8 seconds. It
    // returns null when no prompt opened, which callers have to check before using it.
    TrustCertificatePrompt* awaitPrompt() {
        TrustCertificatePrompt* prompt = nullptr;
        FakeQsvServer::waitUntil([&] {
            settle();
            prompt = openPopup<TrustCertificatePrompt>();
            return prompt != nullptr;
        }, 8000);
        settle();
        return prompt;
    }
    // An ASSERT in here leaves only this helper: a failed screenshot marks the test as failed, but
    // the test carries on.
    void save(const QString& name) {
        settle();
        const QImage shot = main->window()->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        ASSERT_TRUE(shot.save(screensDir() + QLatin1Char('/') + name));
    }

    FakeQsvServer server{QStringLiteral("127.0.0.1"), FakeQsvServer::Certificate::Untrusted};
    QString thumbprint;
};

TEST_F(TrustPromptTest, ConfirmTrustsTheCertificateTheHandshakePresentedAndTheSessionFollows) {
    WCF::Instance().initialise();
    WCF::Instance().CreateSession();
    TrustCertificatePrompt* prompt = awaitPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(WCF::certTrustRequested);
    // The prompt's value came through the handshake and the expected one from the file on disk.
    EXPECT_EQ(prompt->cfgThumprint()->value().toString(), thumbprint);
    EXPECT_EQ(prompt->cfgSubject()->value().toString(), QStringLiteral("CN=localhost\nO=Untrusted Tests"));
    EXPECT_EQ(prompt->cfgIssuer()->value().toString(), QStringLiteral("CN=localhost\nO=Untrusted Tests"));
    // The handshake stopped before any request was sent, so the server has recorded nothing while
    // the question is open.
    EXPECT_TRUE(server.requests().isEmpty());
    save(QStringLiteral("trust_certificate_prompt.png"));

    // A second certificate fault while it is open joins it: no second prompt.
    WCF::Instance().CreateSession();
    // The condition is never true, so this waits the full 500 ms and gives a wrongly opened second
    // prompt time to appear.
    FakeQsvServer::waitUntil([] { return false; }, 500);
    settle();
    // openPopup hands back one prompt at most and would not reveal a second, so every widget is
    // counted.
    int open = 0;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* p = qobject_cast<TrustCertificatePrompt*>(w); p && p->isOpen()) ++open;
    EXPECT_EQ(open, 1);

    QTest::mouseClick(prompt->lblConfirm(), Qt::LeftButton);
    // The test does not call CreateSession again: the confirmation alone has to bring the session
    // about.
    ASSERT_TRUE(FakeQsvServer::waitUntil([] { return !WCF::Instance().SessionID().isEmpty(); }, 8000));
    settle();
    EXPECT_EQ(AndroidHttpService::certificateExceptions(), QStringList{thumbprint});
    EXPECT_FALSE(WCF::certTrustRequested);
    EXPECT_EQ(openPopup<TrustCertificatePrompt>(), nullptr);
    // CreateSession was called twice, yet only one session request may reach the server.
    EXPECT_EQ(server.requestsTo(QStringLiteral("clientsession")).size(), 1);
}

TEST_F(TrustPromptTest, CancelLeavesItUntrustedAndTheNextFaultAsksAgain) {
    WCF::Instance().initialise();
    WCF::Instance().CreateSession();
    TrustCertificatePrompt* prompt = awaitPrompt();
    ASSERT_NE(prompt, nullptr);
    QTest::mouseClick(prompt->lblCancel(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(WCF::certTrustRequested);
    // Neither an exception nor a session may come out of a refusal.
    EXPECT_TRUE(AndroidHttpService::certificateExceptions().isEmpty());
    EXPECT_TRUE(WCF::Instance().SessionID().isEmpty());

    // The cleared certTrustRequested matters here: the next fault has to open a new prompt, not
    // count as part of the answered one.
    WCF::Instance().CreateSession();
    EXPECT_NE(awaitPrompt(), nullptr);
}

// A comma breaks the line only if an attribute name and "=" come directly after it. In
// "CN=a,b,ST=x" the first comma belongs to the value and stays, the second becomes a line break;
// in "CN=host, O=Firm" the space prevents the break.
TEST(TrustPromptNames, EachAttributeStartsALineOnlyWhenTheCommaIsFollowedByItsName) {
    EXPECT_EQ(TrustCertificatePrompt::formatName(QStringLiteral("CN=host,OU=Unit,O=Firm,C=GB")),
              QStringLiteral("CN=host\nOU=Unit\nO=Firm\nC=GB"));
    EXPECT_EQ(TrustCertificatePrompt::formatName(QStringLiteral("CN=host, O=Firm")), QStringLiteral("CN=host, O=Firm"));
    EXPECT_EQ(TrustCertificatePrompt::formatName(QStringLiteral("CN=a,b,ST=x")), QStringLiteral("CN=a,b\nST=x"));
}

// Both inner objects are serialised to strings before they go into "data", so the receiver has to
// parse twice: user_custom holds the text {"__type":"..."} and not a nested object.
QString androidMessage(const QJsonObject& dvm, const QJsonObject& notification) {
    auto text = [](const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); };
    return text({{"data", QJsonObject{{"user_custom", text(dvm)}, {"notification", text(notification)}}}});
}

TEST_F(TrustPromptTest, PushesOpenTheCallRoutingAlertAndTheVoicemailQuestion) {
    // The voicemail push below stores its count on the current user, so there has to be one first.
    User::setCurrentUser(User::FromJSON(QStringLiteral(R"({"ID":"u1","FirstName":"Alex"})")));
    NotificationHandler::Instance().onNotification(androidMessage(
        {{"__type", "CallRoutingNotification"}}, {{"alert", "Your calls now ring your mobile while you are out of the office."}}));
    settle();
    ASSERT_NE(openPopup<AlertPopup>(), nullptr);
    save(QStringLiteral("push_call_routing_alert.png"));
    advance(5000);
    EXPECT_EQ(openPopup<AlertPopup>(), nullptr);  // it closes itself

    // The number in "messages" becomes the user's voicemail count, here 2, and the push asks a
    // question instead of showing an alert.
    NotificationHandler::Instance().onNotification(androidMessage({{"__type", "VMPushNotification"}, {"messages", 2}}, {{"alert", "x"}}));
    settle();
    EXPECT_EQ(User::CurrentUser()->VoicemailCount(), 2);
    ASSERT_NE(openPopup<ConfirmationPopup>(), nullptr);
    save(QStringLiteral("push_voicemail_prompt.png"));
}

} // namespace
