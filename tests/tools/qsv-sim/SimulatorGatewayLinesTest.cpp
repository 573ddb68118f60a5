// The media gateway's control lines, read by the simulator beside its own, and who it lets
// register; what the lines do to a registered softphone is tested over RTMP in the integration tests.
#include "SimulatorFixture.h"

#include "platform/rtmp/NetConnection.h"
#include "platform/rtmp/NetStatusEvent.h"
#include "qsv-sim/SoftphoneRegistrar.h"
#include "qsv-sim/gateway/MediaGateway.h"

#include <QJsonArray>

namespace {

// Runs a simulator with a media gateway attached and works the gateway from two sides. Text lines
// go through say to the simulator, which passes on what the gateway answers, while connectAs makes
// a real RTMP connect to the gateway's port and returns the first status. sessionOf supplies the
// session such a connect must name. The simulator owns the gateway, so the tests reach it through
// a plain pointer that is good for as long as the simulator lives.
class SimulatorGatewayLinesTest : public SimulatorFixture {
protected:
    void SetUp() override {
        SimulatorFixture::SetUp();
        // Port 0 asks the system for a free port, so tests read the number from gateway->port().
        // The plain pointer must be taken before the move, which leaves owned null.
        auto owned = std::make_unique<qsvsim::MediaGateway>(0);
        gateway = owned.get();
        simulator->addListener(std::move(owned));
        ASSERT_TRUE(gateway->listening());
    }
    QString say(const char* line) { return simulator->command(QString::fromLatin1(line)); }
    // The session the simulator opens for this user.
    QString sessionOf(const QString& user, const QString& password) {
        // The credentials have to be in place before openSession signs in. Nothing here puts them
        // back, so after two calls the second user is current, and a test that needs both sessions
        // keeps the returned strings.
        UserCredentials::Current().QsvUsername = user;
        UserCredentials::Current().QsvPassword = password;
        openSession();
        return wcf().SessionID();
    }
    // The first status of a softphone's connect naming session and extension.
    QString connectAs(const QString& session, const QString& extension) { return connectAs(gateway->port(), session, extension); }
    // Takes the port so that a gateway outside the fixture can be tried too. If no status comes
    // within 8 seconds the result is an empty string, which matches neither expected code and
    // fails the comparison.
    static QString connectAs(quint16 port, const QString& session, const QString& extension) {
        platform::rtmp::NetConnection nc;
        QString code;
        nc.addEventListener(QString::fromLatin1(platform::rtmp::NetStatusEvent::NET_STATUS), [&](platform::Event& e) {
            // The first status is the verdict on the connect; a later one, such as closing may
            // raise, must not replace it.
            if (code.isEmpty()) code = static_cast<platform::rtmp::NetStatusEvent&>(e).code();
        });
        nc.connect(QStringLiteral("rtmp://127.0.0.1:%1/%2").arg(port).arg(QLatin1String(qsvsim::MediaGateway::APPLICATION)),
                   {session, extension});
        support::FakeQsvServer::waitUntil([&] { return !code.isEmpty(); }, 8000);
        nc.close();
        return code;
    }

    qsvsim::MediaGateway* gateway = nullptr;
};

TEST_F(SimulatorGatewayLinesTest, LinesAreAnsweredAndBadOnesRefusedWithTheReason) {
    struct Case {
        const char* line;
        const char* answer;  // exact, or with one "*" standing for any text
    };
    // The rows run in order on one gateway. The two accepted colleague lines have to come before
    // "colleagues", whose answer lists 2001 and 2004 as those lines left them.
    const Case cases[] = {
        {"call", "error say call FROM, e.g. call 2001"},
        {"call 2001 2002", "error say call FROM, e.g. call 2001"},
        {"call 2001", "error no softphone is registered"},
        {"hangup", "error no call"},
        {"hangup i7", "error no call i7"},
        {"calls", "ok"},
        {"colleague 2001", "error say colleague NUMBER answers|rings-out|busy|echo [NAME...]"},
        {"colleague 2001 sleeps", "error say colleague NUMBER answers|rings-out|busy|echo [NAME...]"},
        {"colleague 2004 busy Dana Cruz", "ok"},
        {"colleague 2001 rings-out", "ok"},
        {"colleagues", "ok 2001=rings-out 2002=rings-out 2003=busy 2004=busy 2999=echo"},
        {"gateway sideways", "error say gateway [down|refuse|up|drop]"},
        {"gateway up now", "error say gateway [down|refuse|up|drop]"},
        {"gateway", "ok gateway port=* up softphones=0 calls=0 connects=0"},
        {"nonsense", "error unknown command nonsense*"},
    };
    for (const Case& c : cases) {
        const QString answer = say(c.line);
        const QString want = QString::fromLatin1(c.answer);
        // The text before the star must begin the answer and the text after it must end it. The
        // gateway row thus accepts whatever port number stands between "port=" and " up". In the
        // nonsense row the star is last, so the remainder is empty, every string ends with it, and
        // just the beginning counts.
        const qsizetype star = want.indexOf(QLatin1Char('*'));
        if (star < 0)
            EXPECT_EQ(answer, want) << c.line;
        else
            EXPECT_TRUE(answer.startsWith(want.left(star)) && answer.endsWith(want.mid(star + 1)))
                << c.line << " -> " << answer.toStdString();
    }
    // The words after the state form one name, space included.
    EXPECT_EQ(gateway->colleagues.value(QStringLiteral("2004")).name, QStringLiteral("Dana Cruz"));
    EXPECT_EQ(gateway->colleagues.value(QStringLiteral("2001")).name, QStringLiteral("Alex Morgan"));  // kept
}

TEST_F(SimulatorGatewayLinesTest, TheGatewayGoesAwayAndComesBackOnItsOwnPort) {
    const quint16 port = gateway->port();
    // Filling in the port leaves %2 as the one open place, and arg returns a new string, so the
    // same template serves for every state below.
    const QString status = QStringLiteral("ok gateway port=%1 %2 softphones=0 calls=0 connects=0").arg(port);
    EXPECT_EQ(say("gateway refuse"), status.arg(QStringLiteral("refusing")));
    // Refusing is a state apart from down: the port stays open, and "gateway up" ends either one.
    EXPECT_TRUE(gateway->listening());
    EXPECT_TRUE(gateway->refusing());
    EXPECT_EQ(say("gateway up"), status.arg(QStringLiteral("up")));
    EXPECT_FALSE(gateway->refusing());
    EXPECT_EQ(say("gateway down"), status.arg(QStringLiteral("down")));
    EXPECT_FALSE(gateway->listening());
    EXPECT_EQ(say("gateway up"), status.arg(QStringLiteral("up")));
    EXPECT_TRUE(gateway->listening());
    // The gateway was created with port 0, so coming back on the same number shows that it keeps
    // its first port and does not ask for another free one. A client that knows the address can
    // therefore reconnect.
    EXPECT_EQ(gateway->port(), port);
}

TEST_F(SimulatorGatewayLinesTest, HelpListsTheGatewaysLinesBesideTheSimulatorsOwn) {
    const QString help = say("help");
    // The first two entries stand for the simulator's own lines and the other four for the
    // gateway's, so one help text has to gather both.
    for (const char* line : {"fault ENDPOINT", "event chat", "call FROM", "hangup [CALL-ID]", "colleague NUMBER",
                             "gateway [down|refuse|up|drop]"})
        EXPECT_TRUE(help.contains(QLatin1String(line))) << line;
}

} // namespace

namespace {

// The simulator's call-control requests reach its gateway: without a softphone of the caller's
// session registered there, each is the server's fault, not a silent success.
TEST_F(SimulatorGatewayLinesTest, CallControlRequestsNeedTheSessionsSoftphone) {
    openSession();
    // Both requests are sent while the list is built, before the first is awaited. No call g1
    // exists, yet the hold is expected to fail with the same text as the call, so the softphone is
    // looked for before the call.
    for (const WCF::Token& token : {wcf().Sip_Call(QStringLiteral("2001")), wcf().Sip_Hold(QStringLiteral("g1"))}) {
        const Outcome o = await(token);
        // Done but not ok means that a reply came and was a failure, which tells it from a request
        // that got no answer.
        EXPECT_TRUE(o.done && !o.ok);
        EXPECT_EQ(o.status, 500);
        EXPECT_EQ(o.text, QStringLiteral("No softphone is registered for this session"));
    }
    // A request that fails for want of a softphone must leave no command recorded at the gateway.
    EXPECT_TRUE(gateway->commands().empty());
}

TEST_F(SimulatorGatewayLinesTest, OnlyTheSignedInUsersOwnSoftphoneEndpointsRegister) {
    const auto seed = qsvsim::Company::loadSeed(demoSeedPath());
    ASSERT_TRUE(seed.has_value());
    // The second account's password is read from the seed so that it is not repeated here. A
    // missing key would give an empty string.
    const QString demo2Password = seed->value(QStringLiteral("otherAccounts")).toArray().first().toObject()
                                      .value(QStringLiteral("credentials")).toObject().value(QStringLiteral("Password")).toString();
    const QString demo = sessionOf(QStringLiteral("demo"), QStringLiteral("demo"));
    const QString demo2 = sessionOf(QStringLiteral("demo2"), demo2Password);
    ASSERT_FALSE(demo.isEmpty());
    ASSERT_FALSE(demo2.isEmpty());
    // Opening the second session must leave the first one usable, as the rows below mix the two.
    // Were they equal, the crossed rows would prove nothing.
    ASSERT_NE(demo, demo2);

    const QString success = QStringLiteral("NetConnection.Connect.Success");
    const QString rejected = QStringLiteral("NetConnection.Connect.Rejected");
    struct Case {
        QString session;
        const char* extension;
        QString expected;
        const char* why;
    };
    // The order matters to the last check: the three accepted rows come first and end with 2290,
    // and the five refused rows follow. A further accepted row after them would change the
    // expected last extension.
    const Case cases[] = {
        {demo, "2190", success, "the demo user's softphone"},
        {demo, "2100", success, "the demo user's desk SIP extension"},
        {demo2, "2290", success, "demo2's softphone, with demo2's session"},
        {demo, "2290", rejected, "demo2's softphone, with the demo user's session"},
        {demo2, "2190", rejected, "the demo user's softphone, with demo2's session"},
        {demo, "07700900461", rejected, "the demo user's mobile is no softphone"},
        {demo, "2999", rejected, "the echo extension is nobody's softphone"},
        {QStringLiteral("made-up-session"), "2190", rejected, "a session the server never opened"},
    };
    for (const Case& c : cases) EXPECT_EQ(connectAs(c.session, QString::fromLatin1(c.extension)), c.expected) << c.why;
    EXPECT_EQ(gateway->lastExtension(), QStringLiteral("2290")) << "a refused softphone is not taken for registered";
}

TEST(SoftphoneRegistrar, ASoftphoneEndpointIsASipExtensionThatIsNotTemporaryOrASoftphoneNumber) {
    auto number = [](const char* n, int destination, int role, int physical) {
        return QJsonObject{{"Number", n}, {"DestinationType", destination}, {"UserDeviceType", role}, {"PhysicalDeviceType", physical}};
    };
    // Neighbouring entries differ in one field where that field decides. 2100 and 2140 differ in
    // UserDeviceType, 1 against 64, and 2140 is refused; 2150 has 64 too but DestinationType 1005,
    // and is accepted. 2170 is 2100 with PhysicalDeviceType 1 for 6, and is refused.
    const QJsonArray numbers{number("2100", 1000, 1, 6),   number("2140", 1000, 64, 6), number("2150", 1005, 64, 6),
                             number("2160", 1002, 4, -1),  number("2170", 1000, 1, 1),  number("0770", 2000, 32, -1)};
    // An empty extension and one missing from the list are refused as well.
    const struct {
        const char* extension;
        bool endpoint;
    } cases[] = {{"2100", true}, {"2140", false}, {"2150", true}, {"2160", true}, {"2170", false}, {"0770", false}, {"", false}, {"9999", false}};
    for (const auto& c : cases)
        EXPECT_EQ(qsvsim::SoftphoneRegistrar::isSoftphoneEndpoint(numbers, QString::fromLatin1(c.extension)), c.endpoint) << c.extension;
}

TEST_F(SimulatorGatewayLinesTest, AGatewayWithNoServerBehindItLetsNoSoftphoneIn) {
    // This gateway is not added to the simulator, so the test has to start it itself.
    qsvsim::MediaGateway alone(0);
    QString error;
    ASSERT_TRUE(alone.start(QStringLiteral("127.0.0.1"), &error)) << error.toStdString();
    // The fixture's own gateway accepts this same user and extension, so the refusal comes from
    // having no server to ask about the session.
    EXPECT_EQ(connectAs(alone.port(), sessionOf(QStringLiteral("demo"), QStringLiteral("demo")), QStringLiteral("2190")),
              QStringLiteral("NetConnection.Connect.Rejected"));
    // The counted attempt shows that the connect reached this gateway and was turned down there,
    // not lost on the way.
    EXPECT_EQ(alone.connectAttempts().size(), 1);
}

} // namespace
