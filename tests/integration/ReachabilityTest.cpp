// The start-up connect race and the per-host reachability monitors on real loopback sockets.
#include "ConnectionServices.h"
#include "IQSVServiceMonitorDelegate.h"
#include "QSVServiceMonitor.h"
#include "SocketTest.h"
#include "WcfFixture.h"
#include "mediaGateway/ConnectionEvent.h"
#include "mediaGateway/ConnectionState.h"
#include "platform/ane/ExtensionRegistry.h"
#include "platform/ane/host/HostHttpsProxy.h"
#include "httpProxy/HttpProxy.h"
#include "../platform/ane/FakeNativeSide.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// A port on an address that takes no new connection: its one-place accept queue is full and
// nothing accepts, so further connects are left unanswered (the SYN is dropped).
class SilentListener {
public:
    SilentListener(const char* address, quint16 port) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        ::inet_pton(AF_INET, address, &a.sin_addr);
        const int one = 1;
        ::setsockopt(_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        _ok = ::bind(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(_fd, 0) == 0;
        // Fill the queue until a connect is left hanging.
        for (int i = 0; _ok && i < 8; ++i) {
            const int c = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(c, F_SETFL, O_NONBLOCK);
            ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
            _fillers.push_back(c);
            pollfd p{c, POLLOUT, 0};
            if (::poll(&p, 1, 300) == 0) break;  // this one hangs: the queue is full
        }
    }
    ~SilentListener() {
        for (int c : _fillers) ::close(c);
        if (_fd >= 0) ::close(_fd);
    }
    bool ok() const { return _ok; }

private:
    int _fd = -1;
    bool _ok = false;
    std::vector<int> _fillers;
};

struct Race {
    bool completed = false;
    int completions = 0;
    qint64 elapsedMs = 0;
};

class SocketRaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Clock::useReal();
        Preferences::resetForRestart();
        StoredTypes::registerAll();
        ASSERT_TRUE(accepting.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        port = accepting.serverPort();
        prefs().WcfPort = QString::number(port);
    }
    static Preferences& prefs() { return Preferences::GetCurrentPreferences(QStringLiteral("test")); }

    // Runs a test to completion (real time) and reports what it said.
    Race run(SocketTest& test) {
        Race race;
        QElapsedTimer clock;
        clock.start();
        test.addEventListener(SocketTest::COMPLETED, [&](platform::Event&) {
            race.completed = true;
            ++race.completions;
            race.elapsedMs = clock.elapsed();
        });
        test.start();
        support::FakeQsvServer::waitUntil([&] { return race.completed; }, 8000);
        return race;
    }

    QTcpServer accepting;  // accepts and never says a word
    quint16 port = 0;
};

TEST_F(SocketRaceTest, PicksTheHostThatAcceptsAndWaitsForEveryAttemptUnlessToldNotTo) {
    struct Case {
        const char* name;
        QString host;
        QString remote;
        bool firstSuccess;
        bool success;
        QString connected;
        int attempts;
    };
    // 127.0.0.2 has no listener on the port: its connects are refused.
    const QList<Case> cases = {
        {"primary accepts, remote refuses", "127.0.0.1", "127.0.0.2", false, true, "127.0.0.1", 2},
        {"primary refuses, remote accepts", "127.0.0.2", "127.0.0.1", true, true, "127.0.0.1", 2},
        {"both refuse", "127.0.0.2", "127.0.0.3", true, false, QString(), 2},
        {"no remote host: one attempt", "127.0.0.1", "", false, true, "127.0.0.1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs().Host = c.host;
        prefs().RemoteHost = c.remote;
        SocketTest test(1000);
        test.returnOnFirstSuccess = c.firstSuccess;
        const Race race = run(test);
        ASSERT_TRUE(race.completed);
        EXPECT_EQ(test.success, c.success);
        EXPECT_EQ(test.connectedHost, c.connected);
        EXPECT_EQ(test.totalTestCount(), c.attempts);
        EXPECT_EQ(test.completedTestCount(), c.attempts);
        EXPECT_EQ(race.completions, 1);
    }
}

TEST_F(SocketRaceTest, AHostThatNeverAnswersIsASilentFailureAfterTheTimeOut) {
    SilentListener silent("127.0.0.2", port);
    ASSERT_TRUE(silent.ok());

    // The accepting host wins at once when the first success is enough.
    prefs().Host = QStringLiteral("127.0.0.2");
    prefs().RemoteHost = QStringLiteral("127.0.0.1");
    {
        SocketTest test(1500);
        test.returnOnFirstSuccess = true;
        const Race race = run(test);
        ASSERT_TRUE(race.completed);
        EXPECT_TRUE(test.success);
        EXPECT_EQ(test.connectedHost, QStringLiteral("127.0.0.1"));
        EXPECT_LT(race.elapsedMs, 1000);
        EXPECT_EQ(test.completedTestCount(), 1);  // the silent host is still outstanding
    }
    // Waiting for every attempt means waiting out the silent one.
    {
        SocketTest test(600);
        const Race race = run(test);
        ASSERT_TRUE(race.completed);
        EXPECT_TRUE(test.success);
        EXPECT_EQ(test.connectedHost, QStringLiteral("127.0.0.1"));
        EXPECT_GE(race.elapsedMs, 550);
    }
    // Neither host within the time-out: completed, no host.
    prefs().RemoteHost = QString();
    {
        SocketTest test(400);
        test.returnOnFirstSuccess = true;
        const Race race = run(test);
        ASSERT_TRUE(race.completed);
        EXPECT_FALSE(test.success);
        EXPECT_TRUE(test.connectedHost.isNull());
        EXPECT_GE(race.elapsedMs, 350);
    }
}

TEST_F(SocketRaceTest, TimeOutDefaultsAndASecondStart) {
    EXPECT_EQ(SocketTest(1000).timeout(), 1000);
    EXPECT_EQ(SocketTest(0).timeout(), 5000);
    EXPECT_EQ(SocketTest().timeout(), 5000);
    prefs().WcfTimeoutSeconds = 7.9;
    EXPECT_EQ(SocketTest(-3).timeout(), 3950);

    prefs().Host = QStringLiteral("127.0.0.1");
    SocketTest test(1000);
    test.start();
    try {
        test.start();
        FAIL() << "a second start must throw";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "SocketTest.start() has already been called.");
    }
}

TEST_F(SocketRaceTest, TheStartupPickFallsBackToTheConfiguredHost) {
    prefs().Host = QStringLiteral("127.0.0.2");  // refuses
    prefs().RemoteHost = QStringLiteral("127.0.0.1");
    QString picked;
    ConnectionServices::pickStartupHost([&](const QString& host) { picked = host; });
    ASSERT_TRUE(support::FakeQsvServer::waitUntil([&] { return !picked.isNull(); }));
    EXPECT_EQ(picked, QStringLiteral("127.0.0.1"));

    prefs().RemoteHost = QStringLiteral("127.0.0.3");  // refuses too
    picked = QString();
    ConnectionServices::pickStartupHost([&](const QString& host) { picked = host; });
    ASSERT_TRUE(support::FakeQsvServer::waitUntil([&] { return !picked.isNull(); }));
    EXPECT_EQ(picked, QStringLiteral("127.0.0.2"));
}

// ---- monitors ---------------------------------------------------------------------------------

struct RecordingDelegate : IQSVServiceMonitorDelegate {
    struct Report {
        int identifier;
        bool isUp;
    };
    QList<Report> reports;
    void serviceState(int identifier, bool isUp, QSVServiceMonitor*) override { reports.append({identifier, isUp}); }
};

// The monitors under the virtual clock: probes travel over real TLS, the two-minute polls are
// the virtual clock's.
class MonitorTest : public WcfFixture, public ::testing::WithParamInterface<platform::PlatformProfile::Kind> {
protected:
    void SetUp() override {
        WcfFixture::SetUp();
        HttpProxy::resetInstance();
        platform::PlatformProfile::set(GetParam());
        platform::ane::ExtensionRegistry::registerNativeSide(
            platform::ane::host::HostHttpsProxy::ExtensionId,
            [](const QString&) { return std::make_unique<platform::ane::host::HostHttpsProxy>(); });
        platform::Clock::useVirtual();
    }
    void TearDown() override {
        HttpProxy::resetInstance();
        platform::ane::ExtensionRegistry::unregisterNativeSide(platform::ane::host::HostHttpsProxy::ExtensionId);
        platform::Clock::useReal();
        WcfFixture::TearDown();
    }
    QString probeUrl(const support::FakeQsvServer& server) const {
        return QStringLiteral("https://%1:%2/helloworld").arg(server.address()).arg(server.port());
    }
    // Lets the probe in flight finish (real sockets, virtual timers).
    static void settleProbe(int before, const RecordingDelegate&, int requestsBefore, const support::FakeQsvServer& server) {
        Q_UNUSED(before);
        support::FakeQsvServer::waitUntil([&] { return server.requestsTo(QStringLiteral("helloworld")).size() > requestsBefore; }, 5000);
        support::FakeQsvServer::waitUntil([] { return false; }, 150);
    }
};

TEST_P(MonitorTest, ReportsEachChangeOnceEveryTwoMinutesWithTheCredentials) {
    RecordingDelegate delegate;
    QSVServiceMonitor monitor(1, probeUrl(secondary), &delegate);
    monitor.start();
    settleProbe(0, delegate, 0, secondary);
    ASSERT_EQ(delegate.reports.size(), 1);
    EXPECT_EQ(delegate.reports[0].identifier, 1);
    EXPECT_TRUE(delegate.reports[0].isUp);
    EXPECT_TRUE(monitor.isUp());
    const auto probe = secondary.requestsTo(QStringLiteral("helloworld")).value(0);
    EXPECT_TRUE(probe.header(QStringLiteral("Authorization")).startsWith(QStringLiteral("Basic ")));

    // The same outcome again: nothing to report. Nothing is probed before the two minutes.
    platform::Clock::advance(QSVServiceMonitor::POLL_INTERVAL_MS - 1000);
    support::FakeQsvServer::waitUntil([] { return false; }, 100);
    EXPECT_EQ(secondary.requestsTo(QStringLiteral("helloworld")).size(), 1);
    platform::Clock::advance(1000);
    settleProbe(1, delegate, 1, secondary);
    EXPECT_EQ(delegate.reports.size(), 1);

    // Down, then up again: three reports in all.
    secondary.setReply(QStringLiteral("helloworld"), support::FakeReply::withStatus(503));
    platform::Clock::advance(QSVServiceMonitor::POLL_INTERVAL_MS);
    settleProbe(1, delegate, 2, secondary);
    ASSERT_EQ(delegate.reports.size(), 2);
    EXPECT_FALSE(delegate.reports[1].isUp);
    secondary.clearScript();
    platform::Clock::advance(QSVServiceMonitor::POLL_INTERVAL_MS);
    settleProbe(2, delegate, 3, secondary);
    ASSERT_EQ(delegate.reports.size(), 3);
    EXPECT_TRUE(delegate.reports[2].isUp);
}

TEST_P(MonitorTest, AHostDownFromTheStartIsNotReported) {
    RecordingDelegate delegate;
    const QString url = probeUrl(secondary);
    secondary.stop();
    QSVServiceMonitor monitor(0, url, &delegate);
    monitor.start();
    support::FakeQsvServer::waitUntil([] { return false; }, 600);
    platform::Clock::advance(QSVServiceMonitor::POLL_INTERVAL_MS);
    support::FakeQsvServer::waitUntil([] { return false; }, 600);
    EXPECT_TRUE(delegate.reports.isEmpty());
    EXPECT_FALSE(monitor.isUp());
}

// WCF follows the monitors: the remote host when the primary goes down, the primary when it is
// back, announcing each flip with "ServerChanged".
TEST_P(MonitorTest, TheClientFailsOverToTheRemoteHostAndBack) {
    ConnectionServices::install();
    int flips = 0;
    wcf().addEventListener(QString::fromLatin1(ConnectionEvent::CONNECTION_STATE_CHANGED), [&](platform::Event&) { ++flips; });
    // The remote host answers its first probe later, so the primary's report comes first (a
    // remote host reported first would be a flip of its own, then another to the primary).
    secondary.enqueue(QStringLiteral("helloworld"), support::FakeReply::json("").after(400));
    wcf().initialise();
    support::FakeQsvServer::waitUntil([&] { return flips >= 1 && !secondary.requestsTo(QStringLiteral("helloworld")).isEmpty(); }, 5000);
    support::FakeQsvServer::waitUntil([] { return false; }, 700);  // the remote's report: no flip
    EXPECT_EQ(flips, 1);  // the primary's first report
    EXPECT_EQ(wcf().CurrentHost(), kHost);
    EXPECT_TRUE(WCF::IsConnected());

    primary.setReply(QStringLiteral("helloworld"), support::FakeReply::withStatus(502));
    platform::Clock::advance(QSVServiceMonitor::POLL_INTERVAL_MS);
    support::FakeQsvServer::waitUntil([&] { return flips >= 2; }, 5000);
    EXPECT_EQ(flips, 2);
    EXPECT_EQ(wcf().CurrentHost(), kRemote);
    EXPECT_EQ(wcf().client()->primaryHost, kRemote);
    EXPECT_TRUE(WCF::IsConnected());

    primary.clearScript();
    platform::Clock::advance(QSVServiceMonitor::POLL_INTERVAL_MS);
    support::FakeQsvServer::waitUntil([&] { return flips >= 3; }, 5000);
    EXPECT_EQ(flips, 3);
    EXPECT_EQ(wcf().CurrentHost(), kHost);
}

INSTANTIATE_TEST_SUITE_P(Profiles, MonitorTest,
                         ::testing::Values(platform::PlatformProfile::Kind::Android, platform::PlatformProfile::Kind::IOS),
                         [](const auto& info) {
                             return info.param == platform::PlatformProfile::Kind::Android ? std::string("Android")
                                                                                             : std::string("iOS");
                         });

} // namespace
