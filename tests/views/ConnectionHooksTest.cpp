// What the server connection opens in the application: the iOS certificate page prompt after
// a failed TLS handshake to a host that accepts connections, and the tabs a push brings up.
#include "ShellFixture.h"

#include "NotificationHandler.h"
#include "Preferences.h"
#include "UserCredentials.h"
#include "WCF.h"
#include "platform/net/UrlOpener.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "platform/ui/Button.h"
#include "support/FakeQsvServer.h"
#include "views/CallHistoryView.h"
#include "views/CertificatePrompt.h"
#include "views/ChatConversationView.h"
#include "views/ConnectionHooks.h"
#include "support/ScreenActions.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using support::openPopup;

using support::FakeQsvServer;

// The connection, the notification handler and the platform kind are shared by the whole process,
// so they are put back around each test. The base SetUp runs first because the hooks need its
// main; the base TearDown runs last, after both singletons are reset.
class ConnectionHooksTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        platform::EncryptedLocalStore::setKeychain(nullptr);
        WCF::resetInstance();
        NotificationHandler::resetInstance();
        // Comes after the two resets, so the hooks are not installed on instances left by an
        // earlier test.
        ConnectionHooks::install(*main);
        // The opened addresses are static too; one left over would satisfy the check that the list
        // is not empty.
        platform::net::UrlOpener::clearOpened();
    }
    void TearDown() override {
        WCF::resetInstance();
        NotificationHandler::resetInstance();
        platform::PlatformProfile::set(platform::PlatformProfile::Kind::Android);
        ShellFixture::TearDown();
    }
};

TEST_F(ConnectionHooksTest, OnIosAnUntrustedServerThatAcceptsConnectionsOffersItsCertificatePage) {
    platform::PlatformProfile::set(platform::PlatformProfile::Kind::IOS);
    FakeQsvServer server(QStringLiteral("127.0.0.1"), FakeQsvServer::Certificate::Untrusted);
    // A return of 0 means the server did not start. The port it got is passed to the preferences
    // below.
    ASSERT_NE(server.start(), 0);
    Preferences& prefs = Preferences::GetCurrentPreferences(QStringLiteral("test"));
    prefs.Host = server.address();
    prefs.RemoteHost = QString();
    prefs.WcfPort = QString::number(server.port());
    UserCredentials::Current().QsvUsername = QStringLiteral("alex.example");
    UserCredentials::Current().QsvPassword = QStringLiteral("secret");

    WCF::Instance().initialise();
    WCF::Instance().CreateSession();
    CertificatePrompt* prompt = nullptr;
    // The poll settles the interface on each pass and stores the popup it finds, so prompt is set
    // once the wait succeeds.
    ASSERT_TRUE(FakeQsvServer::waitUntil([&] {
        settle();
        return (prompt = openPopup<CertificatePrompt>()) != nullptr;
    }, 8000));
    EXPECT_EQ(WCF::Instance().LastError(), QString::fromLatin1(WCF::CERTIFICATE_ERROR_TEXT));
    settle();
    const QString dir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screens")).absolutePath();
    QDir().mkpath(dir);
    // The picture is a by-product: the result of saving it is not checked.
    main->window()->grab().toImage().save(dir + QStringLiteral("/certificate_download_prompt.png"));

    QTest::mouseClick(prompt->lblDownload(), Qt::LeftButton);
    settle();
    ASSERT_FALSE(platform::net::UrlOpener::opened().isEmpty());
    // The page is expected over plain http at the bare host, without the port that the connection
    // used.
    EXPECT_EQ(platform::net::UrlOpener::opened().last(), QUrl(QStringLiteral("http://127.0.0.1/certificates?id=WCF")));
    EXPECT_EQ(openPopup<CertificatePrompt>(), nullptr);
}

// The payload is JSON held as text inside JSON, so it is encoded twice: {"ChatID":"c-7"} ends up
// as the string value of user_custom within data.
QString androidMessage(const QJsonObject& dvm) {
    auto text = [](const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); };
    return text({{"data", QJsonObject{{"user_custom", text(dvm)}, {"notification", text({{"alert", "x"}})}}}});
}

TEST_F(ConnectionHooksTest, APushThatBroughtTheAppUpOpensItsTab) {
    User::setCurrentUser(User::FromJSON(QStringLiteral(R"({"ID":"u1"})")));
    // A fresh activation time makes the push count as the one that brought the app up. It is set
    // again before the second push for the same reason.
    main->lastActivated = platform::Clock::now();
    NotificationHandler::Instance().onNotification(androidMessage({{"__type", "MissedCallNotification"}}));
    settle();
    EXPECT_EQ(selected(), Main::TAB_HISTORY);
    EXPECT_TRUE(activeIs<CallHistoryView>());

    main->lastActivated = platform::Clock::now();
    NotificationHandler::Instance().onNotification(androidMessage({{"__type", "ChatPushNotification"}, {"ChatID", "c-7"}}));
    settle();
    EXPECT_EQ(selected(), Main::TAB_CHAT);
    EXPECT_TRUE(activeIs<ChatConversationView>());
}

} // namespace
