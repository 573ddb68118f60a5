// The media gateway's control lines, read by the simulator beside its own; what they do to a
// registered softphone is tested over RTMP in the integration tests.
#include "SimulatorFixture.h"

#include "qsv-sim/gateway/MediaGateway.h"

namespace {

class SimulatorGatewayLinesTest : public SimulatorFixture {
protected:
    void SetUp() override {
        SimulatorFixture::SetUp();
        auto owned = std::make_unique<qsvsim::MediaGateway>(0);
        gateway = owned.get();
        simulator->addListener(std::move(owned));
        ASSERT_TRUE(gateway->listening());
    }
    QString say(const char* line) { return simulator->command(QString::fromLatin1(line)); }

    qsvsim::MediaGateway* gateway = nullptr;
};

TEST_F(SimulatorGatewayLinesTest, LinesAreAnsweredAndBadOnesRefusedWithTheReason) {
    struct Case {
        const char* line;
        const char* answer;  // exact, or with one "*" standing for any text
    };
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
        const qsizetype star = want.indexOf(QLatin1Char('*'));
        if (star < 0)
            EXPECT_EQ(answer, want) << c.line;
        else
            EXPECT_TRUE(answer.startsWith(want.left(star)) && answer.endsWith(want.mid(star + 1)))
                << c.line << " -> " << answer.toStdString();
    }
    EXPECT_EQ(gateway->colleagues.value(QStringLiteral("2004")).name, QStringLiteral("Dana Cruz"));
    EXPECT_EQ(gateway->colleagues.value(QStringLiteral("2001")).name, QStringLiteral("Alex Morgan"));  // kept
}

TEST_F(SimulatorGatewayLinesTest, TheGatewayGoesAwayAndComesBackOnItsOwnPort) {
    const quint16 port = gateway->port();
    const QString status = QStringLiteral("ok gateway port=%1 %2 softphones=0 calls=0 connects=0").arg(port);
    EXPECT_EQ(say("gateway refuse"), status.arg(QStringLiteral("refusing")));
    EXPECT_TRUE(gateway->listening());
    EXPECT_TRUE(gateway->refusing());
    EXPECT_EQ(say("gateway up"), status.arg(QStringLiteral("up")));
    EXPECT_FALSE(gateway->refusing());
    EXPECT_EQ(say("gateway down"), status.arg(QStringLiteral("down")));
    EXPECT_FALSE(gateway->listening());
    EXPECT_EQ(say("gateway up"), status.arg(QStringLiteral("up")));
    EXPECT_TRUE(gateway->listening());
    EXPECT_EQ(gateway->port(), port);
}

TEST_F(SimulatorGatewayLinesTest, HelpListsTheGatewaysLinesBesideTheSimulatorsOwn) {
    const QString help = say("help");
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
    for (const WCF::Token& token : {wcf().Sip_Call(QStringLiteral("2001")), wcf().Sip_Hold(QStringLiteral("g1"))}) {
        const Outcome o = await(token);
        EXPECT_TRUE(o.done && !o.ok);
        EXPECT_EQ(o.status, 500);
        EXPECT_EQ(o.text, QStringLiteral("No softphone is registered for this session"));
    }
    EXPECT_TRUE(gateway->commands().empty());
}

} // namespace
