/*
 * Checks that a call handler talking to a 5.2.1 server sends its call commands as REST requests
 * and still follows the calls through the gateway's callbacks. A command travels from the handler
 * to the simulated server, which passes it to the gateway tied to it; the resulting state reports
 * return over the softphone's link and end up in events. One test runs whole calls in both
 * directions, the other the fault that comes back when the gateway has no softphone for the
 * session. The server version, the gateway and the user are in place before the session is opened.
 */
#include "SIPCallHandler.h"

#include "User.h"
#include "WcfFixture.h"
#include "dto/ContactNumber.h"
#include "enums/DestinationTypes.h"
#include "events/SipCallEvent.h"
#include "mediaGateway/CallState.h"
#include "mediaGateway/ConnectionManager.h"
#include "support/FakeGateway.h"
#include "support/RecordingAudio.h"
#include "support/RecordingDisplayHandler.h"
#include "support/RecordingSoftphone.h"
#include "support/DeskPhoneUser.h"

#include <QCoreApplication>
#include <memory>

namespace {

// The call handler of a 5.2.1 server (call control as REST requests) against one simulated
// server: its HTTPS host and its media gateway, tied as the simulator ties them, so the REST
// commands reach the gateway and its callbacks come back over the softphone's own link.
class SIPCallHandlerRestGatewayTest : public WcfFixture {
protected:
    // The base sets up first, because the simulated server is changed here. openSession comes
    // last, so that the client meets a server that already reports 5.2.1 and already has its
    // gateway.
    void SetUp() override {
        WcfFixture::SetUp();
        ASSERT_TRUE(gateway.started);
        gateway.answerDelayMs = 50;
        // The server gets a plain pointer to a member of this class, which is destroyed before the
        // base class; TearDown takes the pointer back for that reason.
        primary.company().setCallControl(&gateway);
        primary.session().serverVersion = QStringLiteral("5.2.1");
        prefsNow().IsSoftphoneEnabled = true;
        prefsNow().SoftphoneEndpoint = QStringLiteral("4455");
        prefsNow().SipPort = gateway.sipPort();
        support::installDeskPhoneUser(false);
        connection = std::make_unique<ConnectionManager>();
        handler = std::make_unique<SIPCallHandler>(softphone, audio, *connection);
        softphone.handler = handler.get();
        softphone.display = &display;
        softphone.addEventListener(QString::fromLatin1(SipCallEvent::CALL_STATE_CHANGED), [this](platform::Event& e) {
            auto& call = static_cast<SipCallEvent&>(e);
            events << call.CallID + QLatin1Char(':') + QString::number(call.State);
        });
        openSession();
    }
    // Undoes SetUp from the top down: the handler before its connection, then the server's tie to
    // the gateway, and the base fixture last. The deferred deletes are delivered while the base is
    // still up.
    void TearDown() override {
        handler.reset();
        connection.reset();
        primary.company().setCallControl(nullptr);
        User::setCurrentUser(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WcfFixture::TearDown();
    }
    int stateOf(const QString& id) {
        SipCallPtr c = handler->findCall(id);
        return c ? c->State() : -1;
    }
    // The states reported for one call, in order: "g1:120" gives "120" for g1. The colon in the
    // prefix keeps g1 from also matching g10.
    QStringList eventsOf(const QString& id) const {
        QStringList out;
        for (const QString& e : events)
            if (e.startsWith(id + QLatin1Char(':'))) out << e.mid(id.size() + 1);
        return out;
    }
    // Selects by path but returns the target, which includes the query, so the number dialled can
    // be checked too.
    QStringList callControlTargets() const {
        QStringList out;
        for (const auto& r : primary.requests())
            if (r.path.startsWith(QStringLiteral("callcontrol/"))) out << r.target;
        return out;
    }

    support::FakeGateway gateway;
    support::RecordingSoftphone softphone;
    support::RecordingAudio audio;
    support::RecordingDisplayHandler display;
    std::unique_ptr<ConnectionManager> connection;
    std::unique_ptr<SIPCallHandler> handler;
    QStringList events;
};

// Runs three calls one after the other on the same handler, through answer, hold, retrieve and
// hang-up, and compares the states reported for each.
TEST_F(SIPCallHandlerRestGatewayTest, RestCommandsDriveTheGatewayAndItsCallbacksComeBack) {
    handler->initialise(&prefsNow());
    ASSERT_TRUE(handler->UseWcfCallControl());
    ASSERT_TRUE(waitUntil([&] { return handler->isConnected() && handler->isReady(); }));
    EXPECT_EQ(gateway.lastSessionId(), wcf().SessionID());
    ASSERT_TRUE(waitUntil([&] { return gateway.commandNames().contains("SetFailOverDevice"); }));

    struct Case {
        const char* number;
        bool incoming;
        QStringList states;  // as the gateway reports them, for that call
    };
    // The echo has no 30, because it answers without ringing, and the incoming call has no 10,
    // which belongs to dialling out. From 70 on the three histories are the same.
    const QList<Case> cases{
        {"2001", false, {"10", "30", "70", "120", "80", "120", "130"}},  // answers after ringing
        {"2999", false, {"10", "70", "120", "80", "120", "130"}},        // the echo answers at once
        {"2001", true, {"30", "70", "120", "80", "120", "130"}},         // a colleague calls, the user accepts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.number) + (c.incoming ? " incoming" : " outgoing"));
        QString id;
        if (c.incoming) {
            // The gateway numbers its calls with one counter for both directions, so the three
            // cases become g1, g2 and i3, the ids in the request targets below.
            id = gateway.callUser(QString::fromLatin1(c.number));
            ASSERT_TRUE(waitUntil([&] { return handler->findCall(id) != nullptr; }));
            handler->answer(id);
        } else {
            // The call returned here is a placeholder, since the gateway's id is not known until
            // its first report; the id is therefore read after newCallInProgress has ended.
            ASSERT_NE(handler->call(QString::fromLatin1(c.number)), nullptr);
            // The gateway's id is the one its callbacks then give the placeholder.
            ASSERT_TRUE(waitUntil([&] { return !handler->newCallInProgress() && handler->HasCall(); }));
            id = handler->CurrentCallId();
            ASSERT_TRUE(gateway.calls().contains(id)) << id.toStdString();
        }
        ASSERT_TRUE(waitUntil([&] { return stateOf(id) == CallState::IN_CALL; }));
        // Both %1 marks are replaced by the id, giving "callStarted spk-g1 mic-g1" for g1.
        EXPECT_TRUE(audio.log.contains(QStringLiteral("callStarted spk-%1 mic-%1").arg(id)));
        handler->hold(id);
        ASSERT_TRUE(waitUntil([&] { return stateOf(id) == CallState::LOCAL_HELD; }));
        handler->retrieve(id);
        ASSERT_TRUE(waitUntil([&] { return stateOf(id) == CallState::IN_CALL; }));
        handler->endCall(id);
        // Waits for the gateway's own report of the end, so that the history is complete before it
        // is compared.
        ASSERT_TRUE(waitUntil([&] { return eventsOf(id).contains("130"); }));
        EXPECT_EQ(eventsOf(id), c.states);
        EXPECT_FALSE(gateway.calls().contains(id));
    }
    // Every command came as a REST request; the gateway link carried none of them.
    const QStringList targets = callControlTargets();
    for (const char* want : {"callcontrol/sip/call?number=2001", "callcontrol/sip/call?number=2999",
                             "callcontrol/sip/g1/hold", "callcontrol/sip/g2/retrieve", "callcontrol/sip/i3/accept",
                             "callcontrol/sip/i3/hangup"})
        EXPECT_TRUE(targets.contains(QString::fromLatin1(want))) << want;
    // The gateway lists the commands handed over by the server as well: SetFailOverDevice once,
    // then four for each call, with Accept in place of Call for the incoming one, 13 in all.
    EXPECT_EQ(gateway.commandNames(),
              (QStringList{"SetFailOverDevice", "Call", "Hold", "Retrieve", "HangUp", "Call", "Hold", "Retrieve",
                           "HangUp", "Accept", "Hold", "Retrieve", "HangUp"}));
}

TEST_F(SIPCallHandlerRestGatewayTest, WithoutASoftphoneOfTheSessionTheServerAnswersAFault) {
    handler->initialise(&prefsNow());
    ASSERT_TRUE(waitUntil([&] { return handler->isConnected() && handler->isReady(); }));
    // The steps run in this order and add up: when the gateway starts refusing, the client still
    // has the renewed session id from the first step.
    const std::function<void()> noSoftphone[] = {
        // The client's session was renewed; its softphone is still registered under the old one.
        [&] { wcf().setSessionID(QStringLiteral("session-renewed")); },
        // The gateway lost its SIP side and lets no softphone in.
        [&] {
            gateway.setRefusing(true);
            gateway.dropLinks();
        },
    };
    for (const auto& makeIt : noSoftphone) {
        makeIt();
        events.clear();
        primary.clearRequests();
        // The placeholder is returned before the server has answered, so the fault shows later,
        // when the call disappears again.
        ASSERT_NE(handler->call(QStringLiteral("2001")), nullptr);
        ASSERT_TRUE(waitUntil([&] { return !handler->HasCall(); }));
        // No gateway id was ever assigned, so the end is reported under the placeholder's id,
        // "new", and just once.
        EXPECT_EQ(events, QStringList{"new:150"});
        // A single request shows that the handler does not try again after the fault. The two
        // checks below show that the command stopped at the server and left no call at the
        // gateway.
        ASSERT_EQ(primary.requestsTo(QStringLiteral("callcontrol/sip/call")).size(), 1);
        EXPECT_FALSE(gateway.commandNames().contains("Call"));
        EXPECT_TRUE(gateway.calls().isEmpty());
    }
}

} // namespace
