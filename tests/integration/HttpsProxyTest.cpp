// The HTTPS proxy bridge with its native side on real TLS: the tests' own CA, a self-signed
// server certificate and a CA-signed certificate served for the wrong host.
#include "DeveloperReset.h"
#include "ConnectionServices.h"
#include "WcfFixture.h"
#include "httpProxy/AndroidHttpService.h"
#include "httpProxy/HttpProxy.h"
#include "platform/ane/ExtensionRegistry.h"
#include "platform/ane/host/HostHttpsProxy.h"
#include "platform/net/HttpService.h"
#include "platform/storage/ObjectSerializer.h"
#include "../platform/ane/FakeNativeSide.h"

#include <QSslCertificate>

namespace {

using support::FakeQsvServer;
using support::FakeReply;

// Gives the thumbprint of the first certificate in a file of the test certificate directory. An
// empty string means the file could not be read or holds no certificate.
QString thumbprintOfFile(const QString& name) {
    const auto certs = QSslCertificate::fromPath(FakeQsvServer::certificateDir() + QLatin1Char('/') + name);
    return certs.isEmpty() ? QString() : platform::net::HttpService::thumbprintOf(certs.first());
}

// The state these tests touch is process-wide: the platform profile, the HttpProxy instance, the
// certificate exceptions, the registered native side and the trusted CA list. SetUp gives each
// test a fresh proxy over a HostHttpsProxy, and TearDown takes back what would reach the next
// test.
class HttpsProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Clock::useReal();
        // The proxy works only under a supporting profile; under IOS, as the last test shows,
        // send() gives no token.
        platform::PlatformProfile::set(platform::PlatformProfile::Kind::Android);
        platform::EncryptedLocalStore::setKeychain(nullptr);
        platform::EncryptedLocalStore::dropCaches();
        StoredTypes::registerAll();
        // With the old instance dropped, the proxy a test first asks for is made under the profile
        // and native side set here.
        HttpProxy::resetInstance();
        AndroidHttpService::forgetCertificateExceptions();
        platform::ane::ExtensionRegistry::registerNativeSide(
            platform::ane::host::HostHttpsProxy::ExtensionId,
            [](const QString&) { return std::make_unique<platform::ane::host::HostHttpsProxy>(); });
    }
    void TearDown() override {
        HttpProxy::resetInstance();
        AndroidHttpService::forgetCertificateExceptions();
        platform::ane::ExtensionRegistry::unregisterNativeSide(platform::ane::host::HostHttpsProxy::ExtensionId);
        // A CA list left over would change the outcome elsewhere: the test of the changed
        // certificate sets no CA and counts on the CA-signed server.crt being refused.
        platform::net::HttpService::setTrustedCaCertificates({});
    }

    // Sends one GET through the service and waits for its outcome.
    static Outcomes get(AndroidHttpService& service, const FakeQsvServer& server, const QString& path) {
        Outcomes outcomes;
        service.setUrl(QStringLiteral("https://%1:%2/%3").arg(server.address()).arg(server.port()).arg(path));
        service.setMethod(QStringLiteral("GET"));
        auto token = service.send();
        EXPECT_NE(token, nullptr);
        // Without a token the outcomes go back empty, which also fails the caller's check for
        // exactly one result or fault.
        if (!token) return outcomes;
        token->addResponder(outcomes.responder());
        // A result and a fault both end the wait. After 8 seconds it gives up without a failure of
        // its own, and the caller sees empty outcomes.
        FakeQsvServer::waitUntil([&] { return outcomes.total() >= 1; }, 8000);
        return outcomes;
    }
};

TEST_F(HttpsProxyTest, RepliesAndFaultsCarryStatusAndWholeBody) {
    platform::net::HttpService::setTrustedCaCertificates(FakeQsvServer::testAuthority());
    FakeQsvServer server;
    ASSERT_NE(server.start(), 0);
    // The body holds the same "::" that separates id, status and body in the native side's
    // completions, so it arrives whole only if the split stops after the status.
    server.setReply(QStringLiteral("a"), FakeReply::text("one::two::three"));
    server.setReply(QStringLiteral("missing"), FakeReply::json(R"({"Detail":"no such thing"})", 404));

    AndroidHttpService service;
    Outcomes ok = get(service, server, QStringLiteral("a"));
    ASSERT_EQ(ok.results.size(), 1);
    EXPECT_EQ(ok.results[0].result, QStringLiteral("one::two::three"));
    EXPECT_EQ(ok.results[0].statusCode, 200);
    // No Content-Type given: the bridge sends application/json, and the service keeps it.
    EXPECT_EQ(server.requests().last().header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
    EXPECT_EQ(service.headers().value(QStringLiteral("Content-Type")), QStringLiteral("application/json"));

    // The same service sends again. A 404 comes as a fault, with its status and the server's body
    // unchanged.
    Outcomes missing = get(service, server, QStringLiteral("missing"));
    ASSERT_EQ(missing.faults.size(), 1);
    EXPECT_EQ(missing.faults[0].statusCode(), 404);
    EXPECT_EQ(missing.faults[0].fault.content, QStringLiteral(R"({"Detail":"no such thing"})"));
    // The handshake succeeded, so an HTTP error carries no TLS failure; that field is what tells
    // the two kinds of fault apart.
    EXPECT_FALSE(missing.faults[0].fault.tlsFailure.has_value());
    // Both requests are complete, one by a result and one by a fault, and neither may stay behind
    // in the proxy.
    EXPECT_EQ(HttpProxy::Instance().outstandingCount(), 0);
}

// Each case sends the same request three times through one service: refused, passed once the
// thumbprint is stored, refused again once the exceptions are removed.
TEST_F(HttpsProxyTest, AnUntrustedCertificatePassesOnlyOnceItsThumbprintIsTrusted) {
    struct Case {
        const char* name;
        FakeQsvServer::Certificate certificate;
        QString address;
        // The file holding the certificate that the case's server presents; its thumbprint is the
        // one the fault must report.
        QString file;
        bool withTestCa;
    };
    const QList<Case> cases = {
        {"self-signed", FakeQsvServer::Certificate::Untrusted, QStringLiteral("127.0.0.1"), QStringLiteral("untrusted.crt"), true},
        // Signed by the trusted CA, but for other names than 127.0.0.3.
        {"wrong host", FakeQsvServer::Certificate::Trusted, QStringLiteral("127.0.0.3"), QStringLiteral("server.crt"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::net::HttpService::setTrustedCaCertificates(c.withTestCa ? FakeQsvServer::testAuthority() : QList<QSslCertificate>{});
        FakeQsvServer server(c.address, c.certificate);
        ASSERT_NE(server.start(), 0);
        const QString expected = thumbprintOfFile(c.file);
        // An empty thumbprint here would make the later comparison meaningless, so the case stops
        // at once.
        ASSERT_FALSE(expected.isEmpty());

        auto service = std::make_unique<AndroidHttpService>();
        Outcomes refused = get(*service, server, QStringLiteral("helloworld"));
        ASSERT_EQ(refused.faults.size(), 1);
        const auto& fault = refused.faults[0].fault;
        ASSERT_TRUE(fault.tlsFailure.has_value());
        EXPECT_EQ(fault.tlsFailure->thumbprint, expected);  // the certificate the handshake presented
        EXPECT_TRUE(fault.tlsFailure->subject.contains(QStringLiteral("CN=localhost")));
        // A refused certificate must not look like a server that rejects the user's credentials.
        EXPECT_NE(fault.statusCode, 401);
        EXPECT_NE(fault.statusCode, 403);
        EXPECT_TRUE(fault.content.contains(QStringLiteral("\"__type\":\"CertificateException\"")));
        // The refusal falls in the handshake, before any HTTP is sent, so the server has seen no
        // request.
        EXPECT_TRUE(server.requests().isEmpty());

        // The service already exists at this point: a new exception has to reach it without its
        // being made again.
        AndroidHttpService::storeCertificateException(expected);
        Outcomes passed = get(*service, server, QStringLiteral("helloworld"));
        EXPECT_EQ(passed.results.size(), 1);

        // Forgetting it closes the door again, also for connections already open.
        AndroidHttpService::removeAllCertificateExceptions();
        Outcomes again = get(*service, server, QStringLiteral("helloworld"));
        ASSERT_EQ(again.faults.size(), 1);
        EXPECT_TRUE(again.faults[0].fault.tlsFailure.has_value());
    }
}

// Trust belongs to the certificate and not to the address: a stored thumbprint must not cover
// whatever later answers on the same host and port.
TEST_F(HttpsProxyTest, ACertificateChangedAfterItWasTrustedIsRefusedAgain) {
    FakeQsvServer first(QStringLiteral("127.0.0.1"), FakeQsvServer::Certificate::Untrusted);
    const quint16 port = first.start();
    ASSERT_NE(port, 0);
    AndroidHttpService service;
    AndroidHttpService::storeCertificateException(thumbprintOfFile(QStringLiteral("untrusted.crt")));
    EXPECT_EQ(get(service, first, QStringLiteral("helloworld")).results.size(), 1);
    // The port has to be free before the second server can take it.
    first.stop();

    // Same host and port, another certificate (not vouched for by any CA this run trusts).
    FakeQsvServer second(QStringLiteral("127.0.0.1"), FakeQsvServer::Certificate::Trusted);
    ASSERT_EQ(second.start(port), port);
    Outcomes changed = get(service, second, QStringLiteral("helloworld"));
    ASSERT_EQ(changed.faults.size(), 1);
    ASSERT_TRUE(changed.faults[0].fault.tlsFailure.has_value());
    // The fault names the certificate now presented, not the one trusted before.
    EXPECT_EQ(changed.faults[0].fault.tlsFailure->thumbprint, thumbprintOfFile(QStringLiteral("server.crt")));
}

// The server is trusted and sends, as an ordinary 500 body, the same "__type" marker that a real
// certificate refusal carries. The marker alone must not turn the fault into a certificate
// exception, or any server could bring up that case with thumbprint text of its own choosing.
TEST_F(HttpsProxyTest, ABodyThatClaimsACertificateFaultIsAnOrdinaryFault) {
    platform::net::HttpService::setTrustedCaCertificates(FakeQsvServer::testAuthority());
    FakeQsvServer server;
    ASSERT_NE(server.start(), 0);
    server.setReply(QStringLiteral("helloworld"),
                    FakeReply::json(R"({"__type":"CertificateException","Thumbprint":"AB12","Issuer":"CN=x","Subject":"CN=y"})", 500));
    AndroidHttpService service;
    Outcomes o = get(service, server, QStringLiteral("helloworld"));
    ASSERT_EQ(o.faults.size(), 1);
    EXPECT_FALSE(o.faults[0].fault.tlsFailure.has_value());
    EXPECT_FALSE(WCF::GetClientException(o.faults[0])->isCertificateException());
}

TEST_F(HttpsProxyTest, TheTrustedListIsStoredOnceSurvivesARestartAndGoesWithTheDeveloperReset) {
    support::RecordingShell shell;
    AndroidHttpService::storeCertificateException(QStringLiteral("AA11"));
    AndroidHttpService::storeCertificateException(QStringLiteral("BB22"));
    // Storing AA11 a second time adds nothing and moves nothing: the list stays AA11, BB22. The
    // native side holds it joined by commas.
    AndroidHttpService::storeCertificateException(QStringLiteral("AA11"));
    EXPECT_EQ(AndroidHttpService::certificateExceptions(), (QStringList{QStringLiteral("AA11"), QStringLiteral("BB22")}));
    EXPECT_EQ(HttpProxy::Instance().getCertificateExceptions(), QStringLiteral("AA11,BB22"));
    const QVariant stored = platform::ObjectSerializer::readObject(
        platform::EncryptedLocalStore::getItem(AndroidHttpService::CERT_EXCEPTIONS_ITEM));
    EXPECT_EQ(stored.toStringList(), (QStringList{QStringLiteral("AA11"), QStringLiteral("BB22")}));

    // A new process: nothing in memory, the extension empty; a new service loads both.
    AndroidHttpService::forgetCertificateExceptions();
    HttpProxy::resetInstance();
    // Without this the list could be read back from memory, which would prove nothing about what
    // was stored.
    platform::EncryptedLocalStore::dropCaches();
    AndroidHttpService service;
    EXPECT_EQ(AndroidHttpService::certificateExceptions().size(), 2);
    EXPECT_EQ(HttpProxy::Instance().getCertificateExceptions(), QStringLiteral("AA11,BB22"));

    ConnectionServices::install();
    DeveloperReset::ResetLocalData();
    // The reset has to clear all three places: the list in memory, the native side's copy and the
    // stored item. One left over could bring the trust back.
    EXPECT_TRUE(AndroidHttpService::certificateExceptions().isEmpty());
    EXPECT_TRUE(HttpProxy::Instance().getCertificateExceptions().isEmpty());
    EXPECT_TRUE(platform::EncryptedLocalStore::getItem(AndroidHttpService::CERT_EXCEPTIONS_ITEM).isNull());
}

// The wrapper against a scripted native side: replies tested, completions paired by id.
TEST_F(HttpsProxyTest, TheWrapperTestsRepliesAndPairsCompletionsById) {
    // The fake is in place before this test first asks for the proxy, which SetUp has reset. It
    // answers calls from its replies and records their arguments.
    auto record = support::FakeNativeSide::install(HttpProxy::EXTENSION_ID);
    QMap<QString, QString> headers{{QStringLiteral("Content-Type"), QStringLiteral("text/plain")}};
    // The reply to "send" is the request's id, by which later completions find their token.
    record->replies.insert(QStringLiteral("send"), QStringLiteral("req-1"));
    auto token = HttpProxy::Instance().send(QStringLiteral("https://h/x"), QStringLiteral("PUT"), headers, QByteArray("body"));
    ASSERT_NE(token, nullptr);
    // The headers cross to the native side as one compact JSON object and the body as text.
    EXPECT_EQ(record->calls.last().args.value(2).toString(), QStringLiteral(R"({"Content-Type":"text/plain"})"));
    EXPECT_EQ(record->calls.last().args.value(3).toString(), QStringLiteral("body"));
    Outcomes o;
    token->addResponder(o.responder());

    // Of these four only the third may complete the token. The first has the right id but an
    // unknown event name, the second an id that was never given out, and the last comes for a
    // request already completed.
    record->live->status(QStringLiteral("Other"), QStringLiteral("req-1::200::x"));
    record->live->status(QStringLiteral("ResultEvent"), QStringLiteral("req-9::200::not ours"));
    // Only the first two separators count: id req-1, status 201, body "a::b".
    record->live->status(QStringLiteral("ResultEvent"), QStringLiteral("req-1::201::a::b"));
    record->live->status(QStringLiteral("FaultEvent"), QStringLiteral("req-1::500::second"));
    // A fixed wait rather than one for the first outcome, so that a wrong extra completion has
    // time to show up.
    FakeQsvServer::waitUntil([] { return false; }, 100);
    ASSERT_EQ(o.results.size(), 1);
    EXPECT_TRUE(o.faults.isEmpty());
    EXPECT_EQ(o.results[0].result, QStringLiteral("a::b"));
    EXPECT_EQ(o.results[0].statusCode, 201);

    // Replies that fail.
    struct Bad {
        QVariant reply;
        const char* what;
    };
    // No reply at all gives a fixed message, while the error reply "id-Error-7" is thrown with its
    // own text. Neither may be taken for a request id.
    for (const Bad& bad : {Bad{QVariant(), "Unknown HttpProxy error"}, Bad{QStringLiteral("id-Error-7"), "id-Error-7"}}) {
        record->replies.insert(QStringLiteral("send"), bad.reply);
        try {
            HttpProxy::Instance().send(QStringLiteral("https://h/x"), QStringLiteral("GET"), headers);
            ADD_FAILURE() << "no error for " << bad.what;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), bad.what);
        }
    }
    platform::ane::ExtensionRegistry::unregisterNativeSide(HttpProxy::EXTENSION_ID);
}

// Under a profile without the proxy its calls must stay harmless: send() gives a null token, the
// exception list is a null string and adding an exception simply returns.
TEST_F(HttpsProxyTest, ElsewhereTheProxyDoesNothing) {
    platform::PlatformProfile::set(platform::PlatformProfile::Kind::IOS);
    HttpProxy::resetInstance();
    EXPECT_FALSE(HttpProxy::isSupported());
    QMap<QString, QString> headers;
    EXPECT_EQ(HttpProxy::Instance().send(QStringLiteral("https://h/x"), QStringLiteral("GET"), headers), nullptr);
    EXPECT_TRUE(HttpProxy::Instance().getCertificateExceptions().isNull());
    HttpProxy::Instance().addCertificateException(QStringLiteral("AA"));
    // TearDown does not put the profile back, so the test does it itself.
    platform::PlatformProfile::set(platform::PlatformProfile::Kind::Android);
}

} // namespace
