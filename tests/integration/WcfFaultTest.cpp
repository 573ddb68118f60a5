/*
 * Drives WCF into failing requests and checks what becomes of each fault: the text and type that
 * GetClientException reads from it, and whether HandleError raises that text, opens a trust prompt
 * or asks a reachability probe first. Some faults come from the fixture's HTTPS server, the others
 * are built by faultOf and handed straight to HandleError. The hooks and most listeners capture
 * locals of the test body by reference, so nothing may call them once that body has ended.
 */
#include "WcfFixture.h"

#include "dto/CertificateException.h"
#include "events/ErrorEvent.h"
#include "platform/ui/ResourceManager.h"
#include "support/ScreenActions.h"

#include <QTest>

using platform::PlatformProfile;
using platform::net::FaultEvent;
using platform::net::HttpFault;
using support::FakeReply;

namespace {

using support::text;

// Builds a fault without sending a request. The default detail is a mere filler, so a test that
// depends on the detail's wording passes its own, and a test that wants a certificate fault adds
// tlsFailure afterwards.
FaultEvent faultOf(int status, const QString& content = QString(), const QString& detail = QStringLiteral("x")) {
    FaultEvent e;
    e.fault.statusCode = status;
    e.fault.content = content;
    e.fault.faultDetail = detail;
    return e;
}

class WcfFaultTest : public WcfFixture {
protected:
    void SetUp() override {
        // The base SetUp fills in both hosts, so it has to run before RemoteHost is cleared. With
        // a second host left in place, a dropped reply would be retried there instead of ending as
        // a fault.
        WcfFixture::SetUp();
        prefsNow().RemoteHost = QString();  // every fault goes straight to the caller
    }
};

TEST_F(WcfFaultTest, EveryFaultFormGivesItsText) {
    openSession();
    // The reply is what the server sends for "users"; detail and type are what the exception must
    // then carry. An empty expected type also matches a null one, since QString compares the two
    // as equal.
    struct Case {
        const char* name;
        FakeReply reply;
        QString detail;
        QString type;
    };
    // 401 and 403 win over whatever the body says. For the other statuses a text found in the body
    // is used, and failing that the status picks a general one: 400 and 405 give BadRequest, 404
    // gives ServerResourceNotFound, 500 gives ServerError. A leading code word is cut from the
    // Detail of a typed fault: "UserNotFound The user does not exist" leaves "The user does not
    // exist", while "Plain words" stays whole.
    const QList<Case> cases{
        {"401 with a JSON reason", FakeReply::json(R"({"ErrorMessage":"ignored"})", 401), text("AuthorisationError"), {}},
        {"403", FakeReply::json(R"({"Detail":"ignored"})", 403), text("AuthenticationError"), {}},
        {"XML with ErrorDetail inside its root",
         FakeReply::text("<Fault><Code>1</Code><ErrorDetail>Mailbox is full</ErrorDetail></Fault>", 500),
         QStringLiteral("Mailbox is full"), {}},
        {"XML that begins with ErrorDetail", FakeReply::text("<ErrorDetail>no</ErrorDetail>", 400), text("BadRequest"), {}},
        {"XML without ErrorDetail", FakeReply::text("<html><body>oops</body></html>", 404), text("ServerResourceNotFound"), {}},
        {"JSON with ErrorMessage", FakeReply::json(R"({"ErrorMessage":"Directory is read-only","Detail":"x"})", 500),
         QStringLiteral("Directory is read-only"), {}},
        {"typed JSON fault", FakeReply::json(R"({"__type":"ClientFault:Veltro","Detail":"UserNotFound The user does not exist"})", 500),
         QStringLiteral("The user does not exist"), QStringLiteral("ClientFault:Veltro")},
        {"typed JSON fault without a code word", FakeReply::json(R"({"__type":"F","Detail":"Plain words"})", 500),
         QStringLiteral("Plain words"), QStringLiteral("F")},
        {"text that is no JSON", FakeReply::text("Service is down", 500), text("ServerError"), {}},
        {"JSON that is no object", FakeReply::json("[1,2]", 405), text("BadRequest"), {}},
        {"status 418 with no text", FakeReply::withStatus(418), text("WCF_Error"), {}},
        {"no status at all", FakeReply::dropped(), text("WCF_Error"), {}},
        // A body cannot claim a certificate fault: it is read as an ordinary one.
        {"body that claims a certificate fault",
         FakeReply::json(R"({"__type":"CertificateException","Detail":"SystemError trust me","Thumbprint":"AB"})", 500),
         QStringLiteral("trust me"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        primary.setReply(QStringLiteral("users"), c.reply);
        Outcomes o;
        awaitOutcome(wcf().GetAllUserItems(), o);
        // A fatal check, because the next line indexes the list.
        ASSERT_EQ(o.faults.size(), 1);
        const auto exception = WCF::GetClientException(o.faults[0]);
        EXPECT_EQ(exception->Detail, c.detail);
        EXPECT_EQ(exception->__type, c.type);
        EXPECT_FALSE(exception->isCertificateException());
    }
}

TEST_F(WcfFaultTest, OnlyTheTransportsOwnTlsFailureIsACertificateFault) {
    platform::net::HttpService::setTrustedCaCertificates({});  // the server's CA is no longer trusted
    // The client is built again after the CA was withdrawn. openSession would be no use here,
    // since its session request could not succeed either; the request below passes false as its
    // last argument and so leaves without a session.
    wcf().initialise();
    Outcomes o;
    awaitOutcome(wcf().Send(QStringLiteral("helloworld"), QStringLiteral("GET"), std::nullopt,
                            QStringLiteral("application/json"), false),
                 o);
    ASSERT_EQ(o.faults.size(), 1);
    // The handshake fails before any HTTP exchange, so there is no status to report and, as
    // checked at the end, the server has recorded no request.
    EXPECT_EQ(o.faults[0].statusCode(), 0);
    const auto exception = WCF::GetClientException(o.faults[0]);
    ASSERT_TRUE(exception->isCertificateException());
    // The downcast is valid only because isCertificateException was asserted just before it.
    const auto& cert = static_cast<const CertificateException&>(*exception);
    EXPECT_EQ(cert.__type, QStringLiteral("CertificateException"));
    EXPECT_EQ(cert.Subject, QStringLiteral("CN=localhost,O=Dorvia Tests"));
    EXPECT_EQ(cert.Issuer, QStringLiteral("CN=Dorvia Test CA,O=Dorvia Tests"));
    EXPECT_EQ(cert.Thumbprint.size(), 40);
    EXPECT_FALSE(cert.Detail.isEmpty());
    EXPECT_TRUE(primary.requests().isEmpty());

    // Until a trust prompt is installed, the certificate fault reaches the caller's handler.
    EXPECT_FALSE(WCF::HandleError(o.faults[0], true));
}

TEST_F(WcfFaultTest, OnAndroidTheTrustPromptTakesCertificateFaultsOneAtATime) {
    QList<CertificateException> prompts;
    WCF::hooks().openTrustPrompt = [&](const CertificateException& c) { prompts << c; };
    platform::net::HttpService::setTrustedCaCertificates({});
    wcf().initialise();
    Outcomes a, b;
    // Both requests are sent before the event loop runs again, so their two faults meet a single
    // open prompt. awaitOutcome would not do here: it waits for an outcome, and neither token gets
    // one.
    for (Outcomes* o : {&a, &b}) {
        auto token = wcf().Send(QStringLiteral("helloworld"), QStringLiteral("GET"), std::nullopt,
                                QStringLiteral("application/json"), false);
        ASSERT_NE(token, nullptr);
        token->addResponder(o->responder());
    }
    // With no outcome to wait for, an empty pending count is the sign that both requests have
    // ended. The 50 ms after it leave time for a second prompt or a stray event to appear.
    ASSERT_TRUE(waitUntil([&] { return wcf().client()->pendingCount() == 0; }));
    QTest::qWait(50);
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_TRUE(WCF::certTrustRequested);
    EXPECT_EQ(a.total() + b.total(), 0);  // answered neither with a result nor with a fault

    // After the prompt has closed the next certificate fault opens a new one.
    WCF::certTrustRequested = false;
    FaultEvent certificateFault = faultOf(0);
    // A set tlsFailure is what makes this a certificate fault; status 0 alone would also fit a
    // dropped connection.
    certificateFault.fault.tlsFailure = platform::net::TlsFailure{QStringLiteral("AB"), {}, {}, {}};
    EXPECT_FALSE(WCF::HandleError(certificateFault));
    EXPECT_EQ(prompts.size(), 2);
}

TEST_F(WcfFaultTest, HandleErrorRaisesTheTextOfOtherFaults) {
    QStringList heard;
    // The unchecked cast relies on this event type being dispatched as an ErrorEvent.
    wcf().addEventListener(QString::fromLatin1(WCF::COMMUNICATION_ERROR),
                           [&](platform::Event& e) { heard << static_cast<ErrorEvent&>(e).text(); });
    EXPECT_FALSE(WCF::HandleError(faultOf(500, QStringLiteral(R"({"ErrorMessage":"Nope"})"))));
    EXPECT_EQ(heard, QStringList{QStringLiteral("Nope")});
    EXPECT_EQ(wcf().LastError(), QStringLiteral("Nope"));
    // From the transport, nothing is raised.
    EXPECT_FALSE(WCF::HandleError(faultOf(500, QStringLiteral(R"({"ErrorMessage":"Quiet"})")), true));
    EXPECT_EQ(heard.size(), 1);
}

TEST_F(WcfFaultTest, RaiseErrorWithoutListenerOnlySetsLastError) {
    int dispatched = 0;
    WCF::RaiseError(QStringLiteral("Lost"));
    EXPECT_EQ(wcf().LastError(), QStringLiteral("Lost"));
    const auto id = wcf().addEventListener(QString::fromLatin1(WCF::COMMUNICATION_ERROR), [&](platform::Event&) { ++dispatched; });
    WCF::RaiseError(QStringLiteral("Again"));
    // LastError changes with each call, but the event is not kept for later listeners: "Lost" was
    // raised before anyone listened, so only "Again" is counted.
    EXPECT_EQ(dispatched, 1);
    wcf().removeEventListener(id);
}

TEST_F(WcfFaultTest, OnIOSAnUnreachableServerIsProbedBeforeAnythingIsShown) {
    // The teardown goes back to Android, so the switch lasts for this test only.
    PlatformProfile::set(PlatformProfile::Kind::IOS);
    QStringList heard;
    wcf().addEventListener(QString::fromLatin1(WCF::COMMUNICATION_ERROR),
                           [&](platform::Event& e) { heard << static_cast<ErrorEvent&>(e).text(); });
    std::function<void(bool)> pending;
    int probes = 0;
    QStringList certificatePages;
    // The probe's callback is stored, not called, so the test chooses both the answer and the
    // moment it arrives.
    WCF::hooks().startReachabilityProbe = [&](std::function<void(bool)> done) {
        ++probes;
        pending = std::move(done);
    };
    WCF::hooks().openCertificatePrompt = [&](const QString& host) { certificatePages << host; };

    // A time-out is shown at once.
    WCF::HandleError(faultOf(0, {}, QStringLiteral("RequestTimeout: no reply")));
    // Status 0 would normally start a probe; the RequestTimeout detail prevents it.
    EXPECT_EQ(probes, 0);
    EXPECT_EQ(heard, QStringList{text("WCF_Error")});

    // The server accepts connections but no reply ever arrived: an untrusted certificate.
    wcf().setHasBeenConnected(false);
    // These four statuses count as unreachable. In each round HandleError starts one probe,
    // pending(true) reports that the server accepts connections, and as no reply was ever received
    // the certificate page opens. LastError is set, yet no event is raised.
    for (int status : {0, 502, 504, 520}) {
        SCOPED_TRACE(status);
        heard.clear();
        WCF::HandleError(faultOf(status));
        ASSERT_EQ(probes, 1);
        pending(true);
        // Set back so that the next round can again expect exactly one probe.
        probes = 0;
        EXPECT_TRUE(heard.isEmpty());
        EXPECT_EQ(wcf().LastError(), QString::fromLatin1(WCF::CERTIFICATE_ERROR_TEXT));
        EXPECT_EQ(certificatePages.last(), kHost);
    }

    // Connected before, or not reachable at all: the general text.
    wcf().setHasBeenConnected(true);
    // The probe is asked here too, but an earlier reply rules out an untrusted certificate, so the
    // answer true still leads to the general text.
    WCF::HandleError(faultOf(502));
    pending(true);
    EXPECT_EQ(heard.last(), text("WCF_Error"));
    wcf().setHasBeenConnected(false);
    heard.clear();
    WCF::HandleError(faultOf(0));
    pending(false);
    EXPECT_EQ(heard, QStringList{text("WCF_Error")});

    // Other statuses are shown as they are.
    heard.clear();
    // 503 is not among the probed statuses, so the text of the body is raised at once, without a
    // call to pending.
    WCF::HandleError(faultOf(503, QStringLiteral(R"({"ErrorMessage":"Busy"})")));
    EXPECT_EQ(heard, QStringList{QStringLiteral("Busy")});
}

TEST_F(WcfFaultTest, HasBeenConnectedIsStoredAndSetByEveryReply) {
    EXPECT_FALSE(wcf().HasBeenConnected());
    openSession();
    EXPECT_TRUE(wcf().HasBeenConnected());
    // Reading after reloadStore checks the stored value and not just the one WCF holds in memory.
    // The same is done below for the way back to false.
    shell->reloadStore();
    EXPECT_TRUE(shell->persistenceManager().getProperty(QStringLiteral("HasWcfBeenConnected")).toBool());
    wcf().setHasBeenConnected(false);
    shell->reloadStore();
    EXPECT_FALSE(wcf().HasBeenConnected());
}

} // namespace
