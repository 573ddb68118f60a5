/*
 * Runs a ConnectionManager against a test RTMP server and checks what each side sees: connect
 * arguments, commands, callbacks, keep-alives, state events and the stream registry. The fixture
 * holds both ends and collects the state texts in one list, whose length tells the tests how far
 * the link has come. Network effects arrive only while events are pumped, so a test acts, pumps
 * until a condition holds, then compares. Time for the keep-alive comes from Clock and is advanced
 * by hand. The last test needs no link and feeds status codes straight into stream records.
 */
#include "RecordingGatewayClient.h"
#include "platform/rtmp/NginxRtmp.h"
#include "platform/rtmp/RtmpTestServer.h"

#include "mediaGateway/ConnectionEvent.h"
#include "mediaGateway/ConnectionManager.h"
#include "mediaGateway/ConnectionManagerStreamRecord.h"
#include "mediaGateway/INetStreamHandler.h"
#include "mediaGateway/MediaConnection.h"
#include "mediaGateway/StreamStateChangedEvent.h"
#include "platform/runtime/Clock.h"

#include <gtest/gtest.h>

using platform::Clock;

namespace {

// Plays the owner of a stream and notes each close request with its flag, for instance
// "SP:1/keep". It never takes a stream out of the registry itself, so a registry found empty after
// a close was emptied by the manager.
struct RecordingHandler : INetStreamHandler {
    QStringList closed;
    void close(const QString& name, bool forget) override { closed << name + (forget ? QStringLiteral("/forget") : QStringLiteral("/keep")); }
};

// Members are destroyed in reverse order, so the manager goes before the receiver and the server
// it was configured with. Keep it declared after both.
class GatewayConnection : public ::testing::Test {
protected:
    // Can be called after connect() and still hear the first state, because the outcome is
    // reported while events are pumped and not inside connect(). The cast relies on this event
    // type being sent only as a ConnectionEvent.
    void listen() {
        _manager.subscribe(QString::fromLatin1(ConnectionEvent::CONNECTION_STATE_CHANGED), &_owner, [this](platform::Event& e) {
            states << static_cast<ConnectionEvent&>(e).connectionState();
        });
    }
    // Leaves "Success" as the first entry of states, so a test that goes on from here waits for
    // size 2 for the next change. A failed ASSERT in a helper returns from the helper only; the
    // calling test carries on.
    void configureAndConnect(int keepAlive = 10000) {
        _manager.configureConnection(nullptr, &_receiver, _gateway.address(), keepAlive);
        _manager.connect(QStringLiteral("session-secret"), QStringLiteral("201"));
        listen();
        ASSERT_TRUE(pumpUntil([&] { return !states.isEmpty(); }, 5000));
        ASSERT_EQ(states.last(), QStringLiteral("Success"));
    }
    // The count runs from the start of the test, so times is a total: to wait for a second
    // keep-alive pass 2, not 1.
    bool serverGot(const QString& name, int times = 1) {
        return pumpUntil([&] { return _gateway.count(name) >= times; }, 3000);
    }

    RtmpTestServer _gateway;
    RecordingGatewayClient _receiver;
    ConnectionManager _manager;
    QObject _owner;
    QStringList states;
};

} // namespace

TEST_F(GatewayConnection, ConnectsWithSessionAndExtensionAndSendsCommandsInTheGatewayConvention) {
    // Before configuring, commands go nowhere and fail quietly.
    _manager.invokeOnConnection(QStringLiteral("Hold"), {QStringLiteral("17")});
    EXPECT_EQ(_manager.NetworkConnectionState(), QStringLiteral("Closed"));
    // Unlike a command, which is dropped quietly, asking for the link, connecting or disconnecting
    // throws as long as nothing is configured.
    EXPECT_THROW(_manager.NetworkConnection(), std::logic_error);
    EXPECT_THROW(_manager.connect(QStringLiteral("s"), QStringLiteral("e")), std::logic_error);
    EXPECT_THROW(_manager.disconnect(), std::logic_error);

    configureAndConnect();
    ASSERT_EQ(_gateway.connects.size(), 1u);
    const auto& connect = _gateway.connects[0];
    EXPECT_EQ(connect.args, (QVariantList{QStringLiteral("session-secret"), QStringLiteral("201")}));
    EXPECT_EQ(connect.commandObject.toMap().value(QStringLiteral("app")).toString(), QStringLiteral("SIPGateway"));
    EXPECT_EQ(connect.commandObject.toMap().value(QStringLiteral("objectEncoding")).toInt(), 3);

    _manager.invokeOnConnection(QStringLiteral("Hold"), {QStringLiteral("17")});
    _manager.invokeOnConnection(QStringLiteral("TransferAnnounced"), {QStringLiteral("17"), QStringLiteral("18")});
    _manager.invokeOnConnection(QStringLiteral("Close"));
    ASSERT_TRUE(serverGot(QStringLiteral("InvokeOnConnection"), 3));
    std::vector<QVariantList> sent;
    // Picking by name keeps any other command the server received from shifting the indexes used
    // below.
    for (const auto& r : _gateway.received)
        if (r.command.name == QLatin1String("InvokeOnConnection")) sent.push_back(r.command.args);
    // The arguments travel two lists deep: the method name, then a list whose one element is the
    // argument list. "Hold" with "17" becomes ["Hold", [["17"]]], and "Close" without arguments
    // still sends the empty inner list, ["Close", [[]]].
    EXPECT_EQ(sent[0], (QVariantList{QStringLiteral("Hold"), QVariantList{QVariantList{QStringLiteral("17")}}}));
    EXPECT_EQ(sent[1], (QVariantList{QStringLiteral("TransferAnnounced"),
                                     QVariantList{QVariantList{QStringLiteral("17"), QStringLiteral("18")}}}));
    EXPECT_EQ(sent[2], (QVariantList{QStringLiteral("Close"), QVariantList{QVariantList{}}}));
}

TEST_F(GatewayConnection, GatewayCallbacksReachTheReceiverAndBadOnesChangeNothing) {
    configureAndConnect();
    auto* link = _gateway.last();
    ASSERT_NE(link, nullptr);
    ASSERT_EQ(link->objectEncoding(), 3);
    // Of the five calls only the first and the last can be delivered. "Hold" is no callback, four
    // arguments are one more than OnCallStateChanged takes, and "connectionStateChanged" is
    // accepted without reaching the receiver.
    link->call(QStringLiteral("onMethodInvoked"), {QStringLiteral("OnCallRequest"), QVariantList{QStringLiteral("17"), QStringLiteral(" 555 ")}});
    link->call(QStringLiteral("onMethodInvoked"), {QStringLiteral("Hold"), QVariantList{QStringLiteral("17")}});
    link->call(QStringLiteral("onMethodInvoked"), {QStringLiteral("OnCallStateChanged"),
                                                   QVariantList{QStringLiteral("17"), 30, QStringLiteral("a"), QStringLiteral("b")}});
    link->call(QStringLiteral("onMethodInvoked"), {QStringLiteral("connectionStateChanged"), QVariantList{}});
    // The call id goes out as the number 17 and must arrive as the text "17". Being a good call
    // after three that deliver nothing, it also shows that the link still works after them.
    link->call(QStringLiteral("onMethodInvoked"), {QStringLiteral("OnContactMatch"),
                                                   QVariantList{17, QVariantMap{{QStringLiteral("ID"), QStringLiteral("c1")}}}});
    ASSERT_TRUE(pumpUntil([&] { return _receiver.calls.size() >= 2; }, 3000));
    // A condition that never holds turns pumpUntil into a plain wait, here 100 ms in which an
    // unwanted callback could still show up before the exact comparison.
    pumpUntil([] { return false; }, 100);
    // The blanks around 555 are kept: the remote party is passed on untrimmed.
    EXPECT_EQ(_receiver.calls, (QStringList{QStringLiteral("OnCallRequest(17, 555 )"), QStringLiteral("OnContactMatch(17,{\"ID\":\"c1\"})")}));
    EXPECT_EQ(_manager.NetworkConnectionState(), QStringLiteral("Success"));
}

TEST_F(GatewayConnection, KeepaliveRunsOnlyOnASucceededLinkAndAgainAfterReconnect) {
    _manager.configureConnection(nullptr, &_receiver, _gateway.address(), 10000);
    _gateway.acceptConnect = [](const platform::rtmp::RtmpCommand&) { return true; };
    _manager.connect(QStringLiteral("s"), QStringLiteral("201"));
    listen();
    // No keep-alive before the link has reported success.
    Clock::advance(10000);
    ASSERT_TRUE(pumpUntil([&] { return !states.isEmpty(); }, 5000));
    // Gives a keep-alive sent too early the time to reach the server, so that the zero below means
    // something.
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(_gateway.count(QStringLiteral("Keepalive")), 0);
    // The 10000 ms advanced before success produced nothing; the first keep-alive comes with a
    // full period advanced after it.
    Clock::advance(10000);
    ASSERT_TRUE(serverGot(QStringLiteral("Keepalive")));
    // Advancing and waiting alternate, one period at a time, so each keep-alive is seen at the
    // server before the next falls due.
    Clock::advance(10000);
    ASSERT_TRUE(serverGot(QStringLiteral("Keepalive"), 2));

    // The gateway hangs up: "Closed", and no keep-alive on the dead link.
    _gateway.last()->close();
    ASSERT_TRUE(pumpUntil([&] { return states.size() == 2; }, 5000));
    EXPECT_EQ(states.last(), QStringLiteral("Closed"));
    // Three whole periods pass on the closed link, and the total must stay at 2.
    Clock::advance(30000);
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(_gateway.count(QStringLiteral("Keepalive")), 2);

    // A reconnect on the same address runs the keep-alive again.
    _manager.reconnect(QStringLiteral("s"));
    ASSERT_TRUE(pumpUntil([&] { return states.size() == 3; }, 5000));
    EXPECT_EQ(states.last(), QStringLiteral("Success"));
    // reconnect() is given the session alone; the extension "201" is remembered from the earlier
    // connect().
    EXPECT_EQ(_gateway.connects.back().args.value(1).toString(), QStringLiteral("201"));
    Clock::advance(10000);
    // The total goes on across links: two keep-alives on the old one and one on the new make 3.
    ASSERT_TRUE(serverGot(QStringLiteral("Keepalive"), 3));
}

TEST_F(GatewayConnection, LinkStatusMapsToStateTexts) {
    // Rejected: the rejection itself changes nothing, the close that follows gives "Closed".
    _gateway.acceptConnect = [](const platform::rtmp::RtmpCommand&) { return false; };
    _manager.configureConnection(nullptr, &_receiver, _gateway.address());
    _manager.connect(QStringLiteral("s"), QStringLiteral("201"));
    listen();
    ASSERT_TRUE(pumpUntil([&] { return !states.isEmpty(); }, 5000));
    // Comparing the whole list shows that nothing was reported before "Closed", so the rejection
    // raised no state of its own.
    EXPECT_EQ(states, QStringList{QStringLiteral("Closed")});
    EXPECT_FALSE(_manager.isConnected());

    // Nobody listening: "Failed".
    states.clear();
    // This second manager writes into the same list, so the single "Failed" expected below also
    // shows that the first manager stays silent.
    ConnectionManager other;
    other.configureConnection(nullptr, nullptr, QStringLiteral("127.0.0.1:1/SIPGateway"));
    other.connect(QStringLiteral("s"), QStringLiteral("201"));
    // listen() subscribes to the fixture's manager only, hence a subscription of its own here.
    other.subscribe(QString::fromLatin1(ConnectionEvent::CONNECTION_STATE_CHANGED), &_owner,
                    [this](platform::Event& e) { states << static_cast<ConnectionEvent&>(e).connectionState(); });
    ASSERT_TRUE(pumpUntil([&] { return !states.isEmpty(); }, 5000));
    EXPECT_EQ(states, QStringList{QStringLiteral("Failed")});
    EXPECT_EQ(other.NetworkConnectionState(), QStringLiteral("Failed"));
}

// newStream() answers null both without a connection and for a name already registered, so a
// caller has to check the result before using it.
TEST_F(GatewayConnection, RegistryFollowsConnectReconnectAndDisconnect) {
    RecordingHandler handler;
    EXPECT_EQ(_manager.newStream(QStringLiteral("SP:1"), &handler), nullptr);  // not connected
    configureAndConnect();
    ConnectionManagerStreamRecord* sp = _manager.newStream(QStringLiteral("SP:1"), &handler);
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(_manager.newStream(QStringLiteral("SP:1"), &handler), nullptr);  // the name is taken
    ASSERT_NE(_manager.newStream(QStringLiteral("MC:1"), &handler), nullptr);
    EXPECT_EQ(_manager.findStreamsWithNameNotEqualTo(QStringLiteral("SP:1")).size(), 1);
    EXPECT_TRUE(_manager.streamIsValid(QStringLiteral("MC:1")));
    _manager.forgetStream(QStringLiteral("nothing"));
    // A null name equals no registered one, so the search returns the whole registry. Finding two
    // shows that forgetting an unknown name removed nothing.
    EXPECT_EQ(_manager.findStreamsWithNameNotEqualTo(QString()).size(), 2);

    // connect while "Success": the link and the streams stay.
    _manager.connect(QStringLiteral("s"), QStringLiteral("201"));
    // The same record pointer and a connect count still at 1 tell a link that was kept from one
    // quietly opened anew.
    EXPECT_EQ(_manager.stream(QStringLiteral("SP:1")), sp);
    EXPECT_EQ(_gateway.connects.size(), 1u);

    // disconnect: every stream closed through its owner, registry empty, "Closed" without event.
    _manager.disconnect();
    // Streams are closed in the order they were opened, not by name, since "MC:1" would sort
    // before "SP:1". The flag is false for both, which the handler writes as "/keep".
    EXPECT_EQ(handler.closed, (QStringList{QStringLiteral("SP:1/keep"), QStringLiteral("MC:1/keep")}));
    EXPECT_EQ(_manager.stream(QStringLiteral("SP:1")), nullptr);
    EXPECT_EQ(_manager.NetworkConnectionState(), QStringLiteral("Closed"));
    pumpUntil([] { return false; }, 100);
    // A disconnect asked for by this side raises no event, unlike a hang-up by the gateway, so
    // code must not wait for "Closed" after calling it.
    EXPECT_EQ(states, QStringList{QStringLiteral("Success")});
    EXPECT_THROW(_manager.disconnect(), std::logic_error);

    // reconnect opens a new link that empties the registry again.
    _manager.reconnect(QStringLiteral("s"));
    // The list grows from one entry to two because the disconnect in between added none.
    ASSERT_TRUE(pumpUntil([&] { return states.size() == 2; }, 5000));
    ASSERT_NE(_manager.newStream(QStringLiteral("SP:2"), &handler), nullptr);
    handler.closed.clear();
    _gateway.last()->close();
    ASSERT_TRUE(pumpUntil([&] { return states.size() == 3; }, 5000));
    _manager.reconnect(QStringLiteral("s"));
    // Checked without pumping: the old streams are closed and gone by the time reconnect()
    // returns.
    EXPECT_EQ(handler.closed, QStringList{QStringLiteral("SP:2/keep")});
    EXPECT_EQ(_manager.stream(QStringLiteral("SP:2")), nullptr);
}

TEST_F(GatewayConnection, ConfiguringTheSameAddressChangesNothingAndANewOneStartsFresh) {
    configureAndConnect(10000);
    MediaConnection* first = &_manager.NetworkConnection();
    RecordingGatewayClient otherReceiver;
    // The address decides. With an unchanged one the call keeps the link, the receiver and the
    // period of 10000, and the new receiver and the 5000 are ignored.
    _manager.configureConnection(nullptr, &otherReceiver, _gateway.address(), 5000);
    EXPECT_EQ(&_manager.NetworkConnection(), first);
    EXPECT_EQ(first->client(), &_receiver);
    EXPECT_EQ(_manager.keepAlivePeriod(), 10000);

    _manager.configureConnection(nullptr, &otherReceiver, _gateway.address(QStringLiteral("Other")), 5000);
    EXPECT_NE(&_manager.NetworkConnection(), first);
    // A link that is configured but not yet connected has a null state, which differs from the
    // "Closed" reported before anything is configured.
    EXPECT_TRUE(_manager.NetworkConnectionState().isNull());
    EXPECT_FALSE(_manager.NetworkConnection().keepaliveRunning());
}

TEST_F(GatewayConnection, AClientThatGoesAwayIsForgottenAndItsPlaceFilledByTheNext) {
    configureAndConnect(10000);
    MediaConnection* first = &_manager.NetworkConnection();
    RecordingGatewayClient stranger;
    // Only the client currently set can be released; a release from another one leaves the link's
    // client alone.
    _manager.releaseClient(nullptr, &stranger);
    EXPECT_EQ(first->client(), &_receiver);

    _manager.releaseClient(nullptr, &_receiver);
    EXPECT_EQ(first->client(), nullptr);
    RecordingGatewayClient next;
    _manager.configureConnection(nullptr, &next, _gateway.address(), 5000);
    // With the client's place empty, configuring the same address fills that place and nothing
    // else: the link is the same and the period stays 10000 although 5000 was asked for.
    EXPECT_EQ(&_manager.NetworkConnection(), first);
    EXPECT_EQ(first->client(), &next);
    EXPECT_EQ(_manager.keepAlivePeriod(), 10000);
}

TEST(StreamRecord, StatusCodesMapToStreamStates) {
    ConnectionManagerStreamRecord r(QStringLiteral("SP:1"), nullptr, nullptr, nullptr);
    // The rows depend on their order, since all go to the same record and some expect what the row
    // before left behind. "NetStream.Play.Start" is repeated to make the record valid again before
    // the next failure. "NetStream.Play.Reset" keeps "PlayingStarted", and the empty code keeps
    // both the text and the validity of the row above it.
    const struct {
        const char* code;
        const char* state;
        bool valid;
    } cases[] = {
        {"NetStream.Publish.Start", "PublishingSuccess", true}, {"NetStream.Publish.BadName", "PublishingFailed", false},
        {"NetStream.Play.Start", "PlayingStarted", true},       {"NetStream.Failed", "PublishingDenied", false},
        {"NetStream.Play.Stop", "PlayingStopped", true},        {"NetStream.Play.Failed", "PlayingFailed", false},
        {"NetStream.Play.Start", "PlayingStarted", true},       {"NetStream.Play.StreamNotFound", "PlayingFailed", false},
        {"NetStream.Play.Start", "PlayingStarted", true},       {"NetStream.Play.Reset", "PlayingStarted", true},
        {"NetStream.Play.UnpublishNotify", "NetStream.Play.UnpublishNotify", true}, {"", "NetStream.Play.UnpublishNotify", true},
    };
    platform::EventDispatcher app;
    // Gets the same codes as r but has a dispatcher, so events can be counted here, while r shows
    // that a record works without one.
    ConnectionManagerStreamRecord raised(QStringLiteral("MC:1"), nullptr, nullptr, &app);
    QStringList events;
    app.addEventListener(QStringLiteral("StreamStateChangedEvent.stateChanged"), [&](platform::Event& e) {
        events << static_cast<StreamStateChangedEvent&>(e).streamState();
    });
    int mapped = 0;
    for (const auto& c : cases) {
        r.onStatus(QString::fromLatin1(c.code));
        EXPECT_EQ(r.streamState, QString::fromLatin1(c.state)) << c.code;
        EXPECT_EQ(r.isValid, c.valid) << c.code;
        const int before = static_cast<int>(events.size());
        raised.onStatus(QString::fromLatin1(c.code));
        // A code raises an event only if it maps to a state. Of the twelve rows, Reset,
        // UnpublishNotify and the empty code do not, which leaves nine events. UnpublishNotify
        // still changes the state text, but silently.
        const bool isMapped = QString::fromLatin1(c.code).startsWith(QLatin1String("NetStream.")) &&
                              QString::fromLatin1(c.code) != QLatin1String("NetStream.Play.Reset") &&
                              QString::fromLatin1(c.code) != QLatin1String("NetStream.Play.UnpublishNotify");
        EXPECT_EQ(events.size(), before + (isMapped ? 1 : 0)) << c.code;
        mapped += isMapped;
    }
    EXPECT_EQ(events.size(), mapped);
    // These two texts are produced by none of the codes above.
    EXPECT_FALSE(events.contains(QStringLiteral("PlayingDenied")));
    EXPECT_FALSE(events.contains(QStringLiteral("StreamClosed")));
}
