/*
 * Checks an HTTP client against a local TLS server with scripted replies, comparing what the
 * caller hears with what the server received. A typical test scripts a reply, sends through the
 * fixture, waits until the outcome count reaches one and then inspects both sides. Where a second
 * outcome or a repeated request would be wrong, it waits a little longer before counting. Trusted
 * certificates and login credentials are static settings shared by all services, so the fixture
 * sets the first and clears both afterwards. The last tests cover the token and the address
 * redaction without a server.
 */
#include "platform/net/HttpService.h"
#include "platform/runtime/Clock.h"
#include "support/FakeQsvServer.h"

#include <QCryptographicHash>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

using platform::Clock;
using platform::net::AsyncToken;
using platform::net::FaultEvent;
using platform::net::HttpService;
using platform::net::Responder;
using platform::net::ResultEvent;
using support::FakeQsvServer;
using support::FakeReply;

namespace {

// Records every outcome of the requests it is attached to.
struct Outcomes {
    QList<ResultEvent> results;
    QList<FaultEvent> faults;
    // Tests wait on this sum, not on the expected kind, so a wrong outcome fails a check at once
    // instead of running into the time limit.
    int total() const { return int(results.size() + faults.size()); }
    // The handlers hold a pointer to this object, so it must stay at the same address for as long
    // as a request may still answer.
    Responder responder() {
        return Responder{[this](const ResultEvent& e) { results.append(e); },
                         [this](const FaultEvent& e) { faults.append(e); }};
    }
};

class HttpServiceTest : public ::testing::Test {
protected:
    // Time-outs and delayed replies are waited for in real time, hence the real clock. The test
    // authority has to be trusted before the first request, or the server's certificate would be
    // refused.
    void SetUp() override {
        Clock::useReal();
        HttpService::setTrustedCaCertificates(FakeQsvServer::testAuthority());
        ASSERT_NE(server.start(), 0);
    }
    // Both settings are static and would otherwise carry over into tests that run later in the
    // same process.
    void TearDown() override {
        HttpService::setTrustedCaCertificates({});
        HttpService::clearLoginCredentials();
    }
    // The format supplies the slash after the port, so relative paths are given without a leading
    // one.
    QString address(const QString& relative) const {
        return QStringLiteral("https://127.0.0.1:%1/%2").arg(server.port()).arg(relative);
    }
    // The responder is attached after send() has returned, so this counts on outcomes being
    // delivered later, from the event loop. The address stays set on the service, while method and
    // headers are whatever the caller set before.
    std::shared_ptr<AsyncToken> send(HttpService& service, const QString& relative, Outcomes& outcomes,
                                      const std::optional<QByteArray>& body = std::nullopt) {
        service.setUrl(address(relative));
        auto token = service.send(body);
        token->addResponder(outcomes.responder());
        return token;
    }

    FakeQsvServer server;
};

// Two requests leave through one service, and the second is set up before the first is answered.
// The server must still see the first as it was at send(), with the UserID header that is removed
// right afterwards.
TEST_F(HttpServiceTest, HeadersLastFromRequestToRequestAndResultCarriesTextAndStatus) {
    HttpService service;
    service.setHeaders({{QStringLiteral("Authorization"), QStringLiteral("Basic dTpw")}});
    service.setHeader(QStringLiteral("UserID"), QStringLiteral("u-1"));
    service.setMethod(QStringLiteral("POST"));
    service.setContentType(QStringLiteral("application/json"));
    Outcomes first;
    auto token = send(service, QStringLiteral("clientsession"), first, QByteArray(R"({"OSString":"x"})"));
    // The token describes the request at once, before there is any answer.
    EXPECT_EQ(token->message().method, QStringLiteral("POST"));
    EXPECT_EQ(token->message().headers.value(QStringLiteral("UserID")), QStringLiteral("u-1"));

    // The map stays; only what the caller changes changes.
    service.setMethod(QStringLiteral("GET"));
    service.removeHeader(QStringLiteral("UserID"));
    // A Content-Type set as a plain header replaces the one from setContentType() for the next
    // request.
    service.setHeader(QStringLiteral("Content-Type"), QStringLiteral("text/plain"));
    Outcomes second;
    send(service, QStringLiteral("siteinfo"), second);

    ASSERT_TRUE(FakeQsvServer::waitUntil([&] { return first.total() == 1 && second.total() == 1; }));
    ASSERT_EQ(first.results.size(), 1);
    EXPECT_EQ(first.results[0].statusCode, 200);
    EXPECT_TRUE(first.results[0].result.contains(QStringLiteral("\"SessionID\":\"session-1\"")));
    // The event carries the same token that send() returned, so a caller can match an answer to
    // its request.
    EXPECT_EQ(first.results[0].token, token);
    ASSERT_EQ(second.results.size(), 1);
    EXPECT_TRUE(second.results[0].result.contains(QStringLiteral("LicenceID")));

    // Requests sent together travel on connections of their own: they may arrive in any order.
    ASSERT_EQ(server.requests().size(), 2);
    // Requests are looked up by path because their order of arrival is not fixed.
    ASSERT_EQ(server.requestsTo(QStringLiteral("clientsession")).size(), 1);
    ASSERT_EQ(server.requestsTo(QStringLiteral("siteinfo")).size(), 1);
    const auto a = server.requestsTo(QStringLiteral("clientsession"))[0];
    EXPECT_EQ(a.method, QStringLiteral("POST"));
    EXPECT_EQ(a.header(QStringLiteral("Authorization")), QStringLiteral("Basic dTpw"));
    EXPECT_EQ(a.header(QStringLiteral("UserID")), QStringLiteral("u-1"));
    EXPECT_EQ(a.header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
    EXPECT_EQ(a.body, QByteArray(R"({"OSString":"x"})"));
    const auto b = server.requestsTo(QStringLiteral("siteinfo"))[0];
    EXPECT_EQ(b.method, QStringLiteral("GET"));
    EXPECT_EQ(b.header(QStringLiteral("Authorization")), QStringLiteral("Basic dTpw"));
    EXPECT_FALSE(b.hasHeader(QStringLiteral("UserID")));
    EXPECT_EQ(b.header(QStringLiteral("Content-Type")), QStringLiteral("text/plain"));
    EXPECT_TRUE(b.body.isEmpty());
}

TEST_F(HttpServiceTest, OtherMethodsGoOutAsTheyAreAsked) {
    HttpService service;
    service.setMethod(QStringLiteral("PUT"));
    Outcomes o;
    send(service, QStringLiteral("user/u/preferences"), o, QByteArray("{}"));
    ASSERT_TRUE(FakeQsvServer::waitUntil([&] { return o.total() == 1; }));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, QStringLiteral("PUT"));
    EXPECT_EQ(server.requests()[0].body, QByteArray("{}"));
}

TEST_F(HttpServiceTest, ErrorStatusIsAFaultWithStatusReplyTextAndDetail) {
    // A queued reply is used for one request, whereas setReply() stands for as many as come.
    // Several tests below depend on that difference.
    server.enqueue(QStringLiteral("users"), FakeReply::json(R"({"ErrorMessage":"busy"})", 503));
    HttpService service;
    Outcomes o;
    send(service, QStringLiteral("users"), o);
    ASSERT_TRUE(FakeQsvServer::waitUntil([&] { return o.total() == 1; }));
    ASSERT_EQ(o.faults.size(), 1);
    EXPECT_EQ(o.faults[0].statusCode(), 503);
    // A fault from an HTTP status still carries the reply body, and it is marked neither as a
    // time-out nor as a certificate failure.
    EXPECT_EQ(o.faults[0].fault.content, QStringLiteral(R"({"ErrorMessage":"busy"})"));
    EXPECT_FALSE(o.faults[0].fault.faultDetail.isEmpty());
    EXPECT_FALSE(o.faults[0].fault.isTimeout());
    EXPECT_FALSE(o.faults[0].fault.tlsFailure.has_value());
}

// Status 0 means that no HTTP answer arrived. It is checked for a connection dropped by the server
// and for one that nobody accepts.
TEST_F(HttpServiceTest, NoHttpStatusGivesStatusZero) {
    server.setReply(QStringLiteral("users"), FakeReply::dropped());
    HttpService service;
    Outcomes dropped;
    send(service, QStringLiteral("users"), dropped);

    // Starting a second server and stopping it again yields a port that was free a moment ago, so
    // connecting to it should be refused.
    FakeQsvServer closed;
    ASSERT_NE(closed.start(), 0);
    const quint16 deadPort = closed.port();
    closed.stop();
    Outcomes refused;
    service.setUrl(QStringLiteral("https://127.0.0.1:%1/users").arg(deadPort));
    // The returned token is not kept here, and the outcome must arrive all the same.
    service.send()->addResponder(refused.responder());

    ASSERT_TRUE(FakeQsvServer::waitUntil([&] { return dropped.total() == 1 && refused.total() == 1; }));
    ASSERT_EQ(dropped.faults.size(), 1);
    EXPECT_EQ(dropped.faults[0].statusCode(), 0);
    ASSERT_EQ(refused.faults.size(), 1);
    EXPECT_EQ(refused.faults[0].statusCode(), 0);
    EXPECT_TRUE(refused.faults[0].fault.content.isEmpty());
}

// A peer that drops the connection once it has read the request must see that request once:
// the stack underneath would otherwise send it again on a fresh connection by itself, so one
// chat message or call-back could reach the server several times while the caller hears once.
TEST_F(HttpServiceTest, ADroppedConnectionIsOneFaultAndTheRequestReachedTheServerOnce) {
    struct Case {
        const char* name;
        FakeReply reply;
        const char* method;
        std::optional<QByteArray> body;
    };
    // The table mixes resets with clean closes, and requests with a body with ones without. HTTP
    // stacks may repeat idempotent methods such as GET and PUT but not POST, so one method would
    // not speak for the others.
    const QList<Case> cases{
        {"reset, GET", FakeReply::reset(), "GET", std::nullopt},
        {"reset, POST", FakeReply::reset(), "POST", QByteArray(R"({"Message":"hi"})")},
        {"clean close, GET", FakeReply::closed(), "GET", std::nullopt},
        {"clean close, POST", FakeReply::closed(), "POST", QByteArray(R"({"Message":"hi"})")},
        {"reset, PUT without body", FakeReply::reset(), "PUT", std::nullopt},
        {"clean close, DELETE", FakeReply::closed(), "DELETE", QByteArray("{}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        // The reply is a standing one, so a repeated request would be dropped too and would show
        // up in the server's count.
        server.setReply(QStringLiteral("chat/conversation/c-1/messages"), c.reply);
        HttpService service;
        service.setMethod(QString::fromLatin1(c.method));
        Outcomes o;
        send(service, QStringLiteral("chat/conversation/c-1/messages"), o, c.body);
        ASSERT_TRUE(FakeQsvServer::waitUntil([&] { return o.total() == 1; }));
        QTest::qWait(300);  // room for any copy the stack might still send
        // Counted after the extra wait, so a second fault arriving late is caught as well.
        ASSERT_EQ(o.faults.size(), 1);
        EXPECT_EQ(o.faults[0].statusCode(), 0);
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.requests()[0].method, QString::fromLatin1(c.method));
        // A request sent without a body must arrive with an empty one.
        EXPECT_EQ(server.requests()[0].body, c.body.value_or(QByteArray()));
    }

    // The connection that was dropped leaves nothing behind: the next request is answered.
    server.clearScript();
    server.clearRequests();
    HttpService service;
    Outcomes after;
    send(service, QStringLiteral("siteinfo"), after);
    ASSERT_TRUE(FakeQsvServer::waitUntil([&] { return after.total() == 1; }));
    EXPECT_EQ(after.results.size(), 1);
    EXPECT_EQ(server.requests().size(), 1);
}

// The limit is 1 s and the answer comes after 1.6 s. The fault is therefore heard at about 1000
// ms, and the further 900 ms reach 1900 ms, past the answer, which must not add a second outcome.
TEST_F(HttpServiceTest, TimeOutIsOneFaultMarkedRequestTimeoutAndTheLateAnswerIsNotReported) {
    server.enqueue(QStringLiteral("users"), FakeReply::json("[]").after(1600));
    HttpService service;
    service.setRequestTimeout(1);
    Outcomes o;
    send(service, QStringLiteral("users"), o);
    ASSERT_TRUE(FakeQsvServer::waitUntil([&] { return o.total() == 1; }));
    ASSERT_EQ(o.faults.size(), 1);
    EXPECT_TRUE(o.faults[0].fault.isTimeout());
    EXPECT_TRUE(o.faults[0].fault.faultDetail.contains(QStringLiteral("RequestTimeout")));
    EXPECT_EQ(o.faults[0].statusCode(), 0);
    QTest::qWait(900);  // past the server's late answer
    EXPECT_EQ(o.total(), 1);
    // A request that timed out must not stay in the service's list of open ones.
    EXPECT_EQ(service.pendingCount(), 0);
}

TEST_F(HttpServiceTest, CertificateIsVerifiedAndItsFailureCarriesTheRefusedCertificate) {
    FakeQsvServer rogue(QStringLiteral("127.0.0.1"), FakeQsvServer::Certificate::Untrusted);
    ASSERT_NE(rogue.start(), 0);
    HttpService service;
    Outcomes o;
    service.setUrl(QStringLiteral("https://127.0.0.1:%1/helloworld").arg(rogue.port()));
    service.send()->addResponder(o.responder());
    ASSERT_TRUE(FakeQsvServer::waitUntil([&] { return o.total() == 1; }));
    ASSERT_EQ(o.faults.size(), 1);
    EXPECT_EQ(o.faults[0].statusCode(), 0);
    // The handshake fails before any HTTP is sent, so the server with the refused certificate
    // never sees the request or its headers.
    EXPECT_TRUE(rogue.requests().isEmpty());
    ASSERT_TRUE(o.faults[0].fault.tlsFailure.has_value());
    const auto& tls = *o.faults[0].fault.tlsFailure;
    const auto cert = QSslCertificate::fromPath(FakeQsvServer::certificateDir() + QStringLiteral("/untrusted.crt"));
    // fromPath() gives an empty list when the file cannot be read, so this guards the cert[0]
    // below.
    ASSERT_EQ(cert.size(), 1);
    // The expected thumbprint is computed from the certificate file, as SHA-1 in upper-case hex,
    // so new test certificates need no change here.
    EXPECT_EQ(tls.thumbprint, QString::fromLatin1(cert[0].digest(QCryptographicHash::Sha1).toHex().toUpper()));
    EXPECT_EQ(tls.subject, QStringLiteral("CN=localhost,O=Untrusted Tests"));
    EXPECT_EQ(tls.issuer, QStringLiteral("CN=localhost,O=Untrusted Tests"));

    // Without the test CA the properly signed server is refused as well: trust is never implied.
    HttpService::setTrustedCaCertificates({});
    HttpService fresh;
    Outcomes untrusted;
    send(fresh, QStringLiteral("helloworld"), untrusted);
    ASSERT_TRUE(FakeQsvServer::waitUntil([&] { return untrusted.total() == 1; }));
    ASSERT_EQ(untrusted.faults.size(), 1);
    EXPECT_TRUE(untrusted.faults[0].fault.tlsFailure.has_value());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HttpServiceTest, DefaultLoginCredentialsAnswerAChallengeOnce) {
    const FakeReply challenge = FakeReply::withStatus(401).withHeader("WWW-Authenticate", R"(Basic realm="qsv")");
    // Only the first request is challenged. The second finds the queue empty and gets the server's
    // normal answer.
    server.enqueue(QStringLiteral("users"), challenge);
    HttpService::setLoginCredentialsForHost(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("alex"),
                                            QStringLiteral("s3cret"));
    HttpService service;
    Outcomes o;
    send(service, QStringLiteral("users"), o);
    ASSERT_TRUE(FakeQsvServer::waitUntil([&] { return o.total() == 1; }));
    ASSERT_EQ(o.results.size(), 1);
    ASSERT_EQ(server.requests().size(), 2);
    // Basic authentication is the user name, a colon and the password, encoded together as Base64.
    EXPECT_EQ(server.requests()[1].header(QStringLiteral("Authorization")),
              QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("alex:s3cret").toBase64()));

    // Credentials the server refuses are not offered again and again: the 401 reaches the caller.
    server.clearRequests();
    // As a standing reply, the challenge also meets the attempt that carries credentials, so no
    // attempt can succeed.
    server.setReply(QStringLiteral("users"), challenge);
    HttpService other;
    Outcomes refused;
    send(other, QStringLiteral("users"), refused);
    ASSERT_TRUE(FakeQsvServer::waitUntil([&] { return refused.total() == 1; }));
    ASSERT_EQ(refused.faults.size(), 1);
    EXPECT_EQ(refused.faults[0].statusCode(), 401);
    // One plain request and at most one with credentials. More would mean that refused credentials
    // are offered repeatedly.
    EXPECT_LE(server.requests().size(), 2);
}

// Holding requests to one sending must not stop the one the server asked for itself: the
// credentials challenge is answered with the same body, once, and after that a dropped
// connection still sends nothing again.
TEST_F(HttpServiceTest, AChallengeIsAnsweredWithTheSameBodyAndADropAfterItIsNotResent) {
    const FakeReply challenge = FakeReply::withStatus(401).withHeader("WWW-Authenticate", R"(Basic realm="qsv")");
    HttpService::setLoginCredentialsForHost(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("alex"),
                                            QStringLiteral("s3cret"));
    // Three methods with two endings each give six runs, and script and record are cleared before
    // each one.
    for (const char* method : {"GET", "POST", "PUT"}) {
        SCOPED_TRACE(method);
        const std::optional<QByteArray> body =
            QByteArray(method) == "GET" ? std::nullopt : std::optional<QByteArray>(QByteArray(R"({"a":1})"));
        for (const bool dropAfter : {false, true}) {
            SCOPED_TRACE(dropAfter);
            server.clearScript();
            server.clearRequests();
            // The replies are used in this order: the challenge, then the reset if there is one,
            // then the standing answer. In the drop case an unwanted third sending would meet that
            // answer and show up as a result and a third request.
            server.enqueue(QStringLiteral("users"), challenge);
            if (dropAfter) server.enqueue(QStringLiteral("users"), FakeReply::reset());
            server.setReply(QStringLiteral("users"), FakeReply::json("[]"));
            HttpService service;
            service.setMethod(QString::fromLatin1(method));
            Outcomes o;
            send(service, QStringLiteral("users"), o, body);
            ASSERT_TRUE(FakeQsvServer::waitUntil([&] { return o.total() == 1; }));
            QTest::qWait(300);
            // Two requests in both cases: the original and the one that answers the challenge.
            ASSERT_EQ(server.requests().size(), 2);
            EXPECT_EQ(server.requests()[1].body, body.value_or(QByteArray()));
            EXPECT_TRUE(server.requests()[1].hasHeader(QStringLiteral("Authorization")));
            // Exactly one outcome was awaited above, so no result here means that the drop was
            // reported as a fault.
            EXPECT_EQ(o.results.size(), dropAfter ? 0 : 1);
        }
    }
}

TEST_F(HttpServiceTest, StoppingTheServerEndsARequestThatWaitsOnIt) {
    server.enqueue(QStringLiteral("users"), FakeReply::json("[]").after(3000));
    HttpService service;
    Outcomes o;
    send(service, QStringLiteral("users"), o);
    // The server must have read the request before it stops. Otherwise this would only repeat the
    // case of a refused connection.
    ASSERT_TRUE(FakeQsvServer::waitUntil([&] { return server.requests().size() == 1; }));
    server.stop();
    // The wait ends after 2 s but the answer is due after 3 s, so only the stop can have ended the
    // request.
    ASSERT_TRUE(FakeQsvServer::waitUntil([&] { return o.total() == 1; }, 2000));
    ASSERT_EQ(o.faults.size(), 1);
    EXPECT_EQ(o.faults[0].statusCode(), 0);
}

// A bad address is reported by an exception from send() itself, not as a fault later, and leaves
// no open request behind. The second address is absolute, but its scheme is not one the service
// sends with.
TEST_F(HttpServiceTest, RejectsAnAddressThatIsNotAbsolute) {
    HttpService service;
    service.setUrl(QStringLiteral("users"));
    EXPECT_THROW(service.send(), std::invalid_argument);
    service.setUrl(QStringLiteral("ftp://127.0.0.1/users"));
    EXPECT_THROW(service.send(), std::invalid_argument);
    EXPECT_EQ(service.pendingCount(), 0);
}

TEST_F(HttpServiceTest, DestroyingTheServiceAbandonsRequestsSilently) {
    server.enqueue(QStringLiteral("users"), FakeReply::json("[]").after(300));
    // Declared outside the block so that it outlives the service, since its handlers would be
    // called if an abandoned request still reported.
    Outcomes o;
    {
        HttpService service;
        send(service, QStringLiteral("users"), o);
    }
    // Waits past the 300 ms answer, which must find nobody left to tell.
    QTest::qWait(500);
    EXPECT_EQ(o.total(), 0);
}

TEST(AsyncToken, RespondersHearInOrderAndAThrowingHandlerStopsTheRest) {
    auto token = std::make_shared<AsyncToken>(platform::net::HttpMessage{QStringLiteral("HTTP-x"), {}, {}, {}});
    QStringList heard;
    token->addResponder({[&](const ResultEvent&) { heard << QStringLiteral("a"); }, nullptr});
    token->addResponder({[&](const ResultEvent&) {
                             heard << QStringLiteral("b");
                             throw std::runtime_error("boom");
                         },
                         nullptr});
    token->addResponder({[&](const ResultEvent&) { heard << QStringLiteral("c"); }, nullptr});
    // The exception from the second handler must not come out of this call, as that would fail the
    // test. The third handler is not reached.
    token->applyResult(ResultEvent{QStringLiteral("t"), 200, token});
    EXPECT_EQ(heard, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    token->applyFault(FaultEvent{});  // responders without a fault handler are skipped quietly
}

// Addresses keep their path and parameter names for reading, while the values, such as dialled
// digits, are replaced.
TEST(HttpServiceAddress, RedactedAddressHidesEveryQueryValue) {
    EXPECT_EQ(HttpService::redactedAddress(QStringLiteral("callcontrol/sip/senddigits?digits=1234%23")),
              QStringLiteral("callcontrol/sip/senddigits?digits=*"));
    // x=1 becomes x=* and the empty y= becomes y=* as well, so the text does not show whether a
    // value was given. The bare z has no equals sign to mark it as a name, so all of it turns into
    // *, and the fragment is left out.
    EXPECT_EQ(HttpService::redactedAddress(QStringLiteral("https://h:1/a?x=1&y=&z#frag")),
              QStringLiteral("https://h:1/a?x=*&y=*&*"));
    EXPECT_EQ(HttpService::redactedAddress(QStringLiteral("users")), QStringLiteral("users"));
}

} // namespace
