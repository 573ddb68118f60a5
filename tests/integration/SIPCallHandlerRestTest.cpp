/*
 * Checks which of two channels carries the handler's call control, what each command becomes on
 * the wire, how a refused call is undone and how often the keep-alive is sent. The version goes
 * into the server's session data, the session is opened and only then is the handler initialised,
 * because initialising is where the channel is chosen. Commands go out as asynchronous requests,
 * so the tests wait for the fake server to log them, or for the handler's state to change, before
 * they compare.
 */
#include "SIPCallHandler.h"

#include "User.h"
#include "WcfFixture.h"
#include "dto/ContactNumber.h"
#include "enums/DestinationTypes.h"
#include "events/SipCallEvent.h"
#include "mediaGateway/CallState.h"
#include "support/RecordingAudio.h"
#include "support/RecordingConnectionManager.h"
#include "support/RecordingDisplayHandler.h"
#include "support/RecordingSoftphone.h"
#include "support/DeskPhoneUser.h"

#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <memory>

namespace {

// The call handler with call control over the REST service of the fake QSV server; the gateway
// connection is the recording double, which still carries the callbacks.
class SIPCallHandlerRestTest : public WcfFixture {
protected:
    void SetUp() override {
        WcfFixture::SetUp();
        prefsNow().IsSoftphoneEnabled = true;
        prefsNow().SoftphoneEndpoint = QStringLiteral("4455");
        support::installDeskPhoneUser(false);
        handler = std::make_unique<SIPCallHandler>(softphone, audio, gateway);
        softphone.handler = handler.get();
        // Each state change is kept as "CallID:State", so the placeholder of a refused call shows
        // up as "new:150".
        softphone.addEventListener(QString::fromLatin1(SipCallEvent::CALL_STATE_CHANGED), [this](platform::Event& e) {
            auto& call = static_cast<SipCallEvent&>(e);
            events << call.CallID + QLatin1Char(':') + QString::number(call.State);
        });
    }
    void TearDown() override {
        // The handler goes first, while the session and the doubles it was built with still exist.
        handler.reset();
        User::setCurrentUser(nullptr);
        // Objects released with deleteLater wait for an event loop to delete them; delivering
        // those events here destroys them before the base fixture is taken down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WcfFixture::TearDown();
    }
    // The order matters: the version must be in place before the session is opened, and the
    // session before initialise reads it. The gateway's success comes last and sets off the first
    // call-control request, the failover device.
    void startWithVersion(const std::optional<QString>& version) {
        primary.session().serverVersion = version;
        openSession();
        handler->initialise(&prefsNow());
        gateway.succeed();
    }
    // What reached the server's call-control service, as "VERB target".
    QStringList callControl() const {
        QStringList out;
        // Session and keep-alive requests are left out by the path prefix. The target is kept with
        // its query and percent-encoding, so the encoding is compared too.
        for (const auto& r : primary.requests())
            if (r.path.startsWith(QStringLiteral("callcontrol/"))) out << r.verb + QLatin1Char(' ') + r.target;
        return out;
    }
    bool waitForCallControl(int count) {
        return waitUntil([&] { return callControl().size() >= count; });
    }

    support::RecordingSoftphone softphone;
    support::RecordingAudio audio;
    support::RecordingConnectionManager gateway;
    // Declared after the three doubles, so it is destroyed before them even if TearDown has not
    // released it.
    std::unique_ptr<SIPCallHandler> handler;
    QStringList events;
};

TEST_F(SIPCallHandlerRestTest, TheServerVersionChoosesTheChannel) {
    struct Case {
        std::optional<QString> version;
        bool force;
        bool rest;
    };
    for (const Case& c : {Case{"4.3.7", false, true}, Case{"4.3.6.9", false, false}, Case{"5.0", true, false},
                          Case{"10.0.0.1", false, true}, Case{std::nullopt, false, false}}) {
        // A fresh handler for each case, so that no choice made for the previous version can carry
        // over.
        handler = std::make_unique<SIPCallHandler>(softphone, audio, gateway);
        prefsNow().ForceSipCallControl = c.force;
        primary.session().serverVersion = c.version;
        openSession();
        handler->initialise(&prefsNow());
        EXPECT_EQ(handler->UseWcfCallControl(), c.rest) << (c.version ? c.version->toStdString() : "none");
    }
    // Without session data the earlier choice stays.
    handler = std::make_unique<SIPCallHandler>(softphone, audio, gateway);
    prefsNow().ForceSipCallControl = false;
    primary.session().serverVersion = QStringLiteral("4.3.7");
    openSession();
    handler->initialise(&prefsNow());
    // Dropping the instance takes the session away. If the second initialise decided afresh
    // without a version, the answer would turn false, as in the last case above.
    WCF::resetInstance();
    handler->initialise(&prefsNow());
    EXPECT_TRUE(handler->UseWcfCallControl());
}

TEST_F(SIPCallHandlerRestTest, EveryCommandTravelsAsItsRestRequest) {
    startWithVersion(QStringLiteral("4.3.7"));
    ASSERT_TRUE(handler->UseWcfCallControl());
    ASSERT_TRUE(waitForCallControl(1));  // the failover device, at the connection
    handler->OnCallRequest(QStringLiteral("c1"), QStringLiteral("2050"));
    handler->answer(QStringLiteral("c1"));
    // Answering only sends a request; the new state arrives as a gateway callback, which the test
    // plays itself here.
    handler->OnCallStateChanged(QStringLiteral("c1"), CallState::IN_CALL, QString());
    handler->hold(QStringLiteral("c1"));
    handler->retrieve(QStringLiteral("c1"));
    // The # has to travel as %23, because a bare one would start a URL fragment and be lost from
    // the query.
    handler->dialDigits(QStringLiteral("5#"));
    handler->startAnnouncedTransfer(QStringLiteral("c1"));
    handler->call(QStringLiteral("2060"));
    // The space in this id tests the encoding in both places an id can stand: the query of the
    // announced transfer and the path of the hangup, each time as c%202.
    handler->OnCallStateChanged(QStringLiteral("c 2"), CallState::SETUP, QString());
    handler->completeTransfer();
    handler->startBlindTransfer(QStringLiteral("c1"));
    // A plus sign in a query is commonly read as a space, so it must be sent as %2B.
    handler->completeTransfer(QStringLiteral("+44 1632 960000"));
    handler->handoff();
    handler->endCall(QStringLiteral("c 2"));
    handler->OnCallRequest(QStringLiteral("c3"), QStringLiteral("2051"));
    handler->reject(QStringLiteral("c3"));
    const QStringList expected{
        "PUT callcontrol/sip/failoverdevice?device=2040",
        "POST callcontrol/sip/c1/accept",
        "POST callcontrol/sip/c1/hold",
        "POST callcontrol/sip/c1/retrieve",
        "POST callcontrol/sip/senddigits?digits=5%23",
        "POST callcontrol/sip/c1/hold",  // the announced transfer holds it
        "POST callcontrol/sip/c1/hold",  // and so does the enquiry call
        "POST callcontrol/sip/call?number=2060",
        "POST callcontrol/sip/c1/transferannounced?enquiryCallId=c%202",
        "POST callcontrol/sip/c1/hold",
        "POST callcontrol/sip/c1/transferblind?number=%2B44%201632%20960000",
        "POST callcontrol/sip/handoff?device=2040",
        "POST callcontrol/sip/c%202/hangup",
        "POST callcontrol/sip/c3/reject",
    };
    ASSERT_TRUE(waitForCallControl(int(expected.size())));
    QStringList sent = callControl();
    // The requests travel on parallel connections: compare them as a set, in counts.
    std::sort(sent.begin(), sent.end());
    QStringList want = expected;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sent, want);
    // Only the closing command goes over the gateway, whatever the channel.
    EXPECT_TRUE(gateway.commands.isEmpty());
    handler->reset();
    EXPECT_EQ(gateway.methods(), QStringList{"Close"});
}

TEST_F(SIPCallHandlerRestTest, ARefusedCallRequestTakesThePlaceholderAway) {
    startWithVersion(QStringLiteral("5.2"));
    primary.enqueue(QStringLiteral("callcontrol/sip/call"), support::FakeReply::withStatus(500));
    int errors = 0;
    wcf().addEventListener(QString::fromLatin1(WCF::COMMUNICATION_ERROR), [&](platform::Event&) { ++errors; });
    // The placeholder is returned at once, before the server has answered; the 500 arrives later
    // and removes it.
    ASSERT_NE(handler->call(QStringLiteral("2060")), nullptr);
    EXPECT_TRUE(handler->newCallInProgress());
    ASSERT_TRUE(waitUntil([&] { return !handler->HasCall(); }));
    EXPECT_EQ(events, QStringList{"new:150"});
    EXPECT_EQ(errors, 1);
    // A further call is accepted, so the refusal left nothing behind that blocks dialling.
    EXPECT_NE(handler->call(QStringLiteral("2061")), nullptr);
}

TEST_F(SIPCallHandlerRestTest, TheRestKeepAliveRunsEveryThirtySeconds) {
    startWithVersion(QStringLiteral("5.2"));
    platform::Clock::useVirtual();
    handler->initialise(&prefsNow());  // restarts the keep-alive on the virtual clock
    auto hellos = [&] { return primary.requestsTo(QStringLiteral("helloworld")).size(); };
    platform::Clock::advance(29999);
    // Real time for the network: a request sent too early would need it to reach the server and be
    // counted.
    QTest::qWait(200);
    EXPECT_EQ(hellos(), 0);
    platform::Clock::advance(1);
    ASSERT_TRUE(waitUntil([&] { return hellos() == 1; }));
    platform::Clock::advance(30000);
    ASSERT_TRUE(waitUntil([&] { return hellos() == 2; }));
    // It goes on whether or not the softphone stays enabled.
    prefsNow().IsSoftphoneEnabled = false;
    handler->initialise(&prefsNow());
    platform::Clock::advance(30000);
    ASSERT_TRUE(waitUntil([&] { return hellos() == 3; }));
    // The clock is switched for the whole process, so it is put back for the tests that follow.
    platform::Clock::useReal();
}

} // namespace
