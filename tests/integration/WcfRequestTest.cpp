/*
 * Checks how WCF turns calls into HTTPS traffic: which method and headers leave, what is refused
 * before a session exists, when a failed request is repeated on the other host and when a reply is
 * dropped as late. A typical test opens a session, scripts the servers' answers, waits for a
 * token's outcome and then reads the requests the servers recorded. openSession clears those
 * records, so the counts start after the session request. The last two tests call serviceState
 * directly in place of real monitors.
 */
#include "WcfFixture.h"

#include "mediaGateway/ConnectionEvent.h"
#include "util/Base64.h"

#include <QLocale>
#include <QTest>

using platform::Clock;
using support::FakeReply;
using support::RecordedRequest;

namespace {

class WcfRequestTest : public WcfFixture {};

TEST_F(WcfRequestTest, HeadersAndVerbOverrideFollowTheTable) {
    openSession();
    const QString sessionId = wcf().SessionID();
    const QString userId = wcf().UserID();
    ASSERT_FALSE(sessionId.isEmpty());

    struct Case {
        QString verb;
        QString method;
        QString override;  // empty: no header
    };
    // PUT and DELETE travel as POST and name their real verb in the override header; GET and POST
    // go out as they are, without that header.
    const QList<Case> cases{{QStringLiteral("PUT"), QStringLiteral("POST"), QStringLiteral("PUT")},
                            {QStringLiteral("GET"), QStringLiteral("GET"), {}},
                            {QStringLiteral("DELETE"), QStringLiteral("POST"), QStringLiteral("DELETE")},
                            {QStringLiteral("POST"), QStringLiteral("POST"), {}}};
    // Each request is answered before the next is sent, so requests()[i] belongs to cases[i].
    for (const Case& c : cases) {
        Outcomes o;
        awaitOutcome(wcf().Send(QStringLiteral("presenceprofile/p-1"), c.verb, QByteArray("{}")), o);
    }
    ASSERT_EQ(primary.requests().size(), cases.size());
    // The password contains a colon and a non-ASCII letter, so the match also shows that the pair
    // is joined unescaped and encoded as UTF-8 before base64.
    const QString authorization =
        QStringLiteral("Basic ") + QString::fromLatin1((kUser + QLatin1Char(':') + kPassword).toUtf8().toBase64());
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].verb.toStdString());
        const RecordedRequest& r = primary.requests()[i];
        EXPECT_EQ(r.method, cases[i].method);
        EXPECT_EQ(r.hasHeader(QStringLiteral("X-HTTP-Method-Override")), !cases[i].override.isEmpty());
        EXPECT_EQ(r.header(QStringLiteral("X-HTTP-Method-Override")), cases[i].override);
        EXPECT_EQ(r.header(QStringLiteral("Authorization")), authorization);
        EXPECT_EQ(r.header(QStringLiteral("SessionID")), sessionId);
        EXPECT_EQ(r.header(QStringLiteral("UserID")), userId);
        // Falls back to an empty string where the system names no language.
        EXPECT_EQ(r.header(QStringLiteral("Culture")), QLocale::system().uiLanguages().value(0));
        EXPECT_EQ(r.header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
        // The body is sent with GET as well.
        EXPECT_EQ(r.body, QByteArray("{}"));
    }
}

TEST_F(WcfRequestTest, SessionAndUserHeadersKeepTheirLastValueUntilTheNextInitialise) {
    openSession();
    const QString sessionId = wcf().SessionID();
    Outcomes first;
    awaitOutcome(wcf().GetAllUserItems(), first);  // puts the session header on the transport
    // Empties the id in WCF only; the header already set on the client stays, as the next request
    // shows.
    wcf().setSessionID(QString());
    Outcomes o;
    awaitOutcome(wcf().GetAllUserItems(), o);
    EXPECT_EQ(primary.requests().last().header(QStringLiteral("SessionID")), sessionId);

    // A new client starts with no session header at all.
    wcf().initialise();
    Outcomes fresh;
    // Goes out without a session because of the final false. A request that needs one would be
    // refused here, and no header could be examined.
    awaitOutcome(wcf().Send(QStringLiteral("helloworld"), QStringLiteral("GET"), std::nullopt,
                            QStringLiteral("application/json"), false),
                 fresh);
    EXPECT_FALSE(primary.requests().last().hasHeader(QStringLiteral("SessionID")));
    EXPECT_EQ(primary.requests().last().header(QStringLiteral("UserID")), wcf().UserID());  // from the store
}

TEST_F(WcfRequestTest, NothingButTheSessionRequestLeavesBeforeTheSessionReply) {
    EXPECT_EQ(wcf().Send(QStringLiteral("users")), nullptr);  // no client yet
    EXPECT_EQ(wcf().Send(QStringLiteral("clientsession"), QStringLiteral("POST")), nullptr);

    // Holds the session reply back for 400 ms, so the calls below are made while the session is
    // still being opened.
    primary.enqueue(QStringLiteral("clientsession"), FakeReply::json(R"({"SessionID":"s-late","UserID":"u-1"})").after(400));
    wcf().initialise();
    wcf().CreateSession();
    // A refused call returns a null token and is not queued for later: the list of paths below has
    // no "users" in it, even after the session has arrived.
    EXPECT_EQ(wcf().GetAllUserItems(), nullptr);
    EXPECT_EQ(wcf().Send(QStringLiteral("users")), nullptr);
    EXPECT_EQ(wcf().Sip_Call(QStringLiteral("2001")), nullptr);
    // A request marked as needing no session passes while the others are refused.
    Outcomes sessionFree;
    awaitOutcome(wcf().Send(QStringLiteral("user/u-1/profileimage?size=90&base64=true"), QStringLiteral("GET"),
                            std::nullopt, QStringLiteral("application/json"), false),
                 sessionFree);
    ASSERT_TRUE(waitUntil([] { return wcf().SessionID() == QStringLiteral("s-late"); }));
    QStringList paths;
    for (const RecordedRequest& r : primary.requests()) paths << r.path;
    EXPECT_EQ(paths, (QStringList{QStringLiteral("clientsession"), QStringLiteral("user/u-1/profileimage")}));

    Outcomes after;
    awaitOutcome(wcf().GetAllUserItems(), after);
    EXPECT_EQ(after.results.size(), 1);
}

TEST_F(WcfRequestTest, AReplacedClientStillAnswersWhatItSent) {
    openSession();
    // The delay keeps this request unanswered while initialise replaces the client.
    primary.enqueue(QStringLiteral("users"), FakeReply::json("[1]").after(300));
    Outcomes o;
    auto token = wcf().GetAllUserItems();
    ASSERT_NE(token, nullptr);
    token->addResponder(o.responder());
    // Kept only to compare addresses; the test does not use the old client through it.
    WcfClient* old = wcf().client();
    wcf().initialise();
    EXPECT_NE(wcf().client(), old);
    ASSERT_TRUE(waitUntil([&] { return o.total() == 1; }));
    ASSERT_EQ(o.results.size(), 1);
    EXPECT_EQ(o.results[0].result, QStringLiteral("[1]"));
}

TEST_F(WcfRequestTest, WithoutAConfiguredHostNoClientIsBuilt) {
    prefsNow().Host = QString();
    wcf().initialise();
    EXPECT_EQ(wcf().client(), nullptr);
    wcf().CreateSession();  // nothing to send with, nothing reported
    // Passing false rules out the missing session as the reason for the null token, which leaves
    // the missing client.
    EXPECT_EQ(wcf().Send(QStringLiteral("users"), QStringLiteral("GET"), std::nullopt, QStringLiteral("application/json"), false),
              nullptr);
    // A null string, not just an empty one: no error text was ever set.
    EXPECT_TRUE(wcf().LastError().isNull());
    QTest::qWait(100);
    EXPECT_TRUE(primary.requests().isEmpty());
}

TEST_F(WcfRequestTest, UnreachableStatusIsRetriedOnceOnTheOtherHostWithTheSameRequest) {
    openSession();
    // Only the first host is scripted to fail; the second answers as usual, so the caller gets a
    // result and never hears of the 502.
    primary.enqueue(QStringLiteral("directory/d-1/items"), FakeReply::withStatus(502));
    Outcomes o;
    const QByteArray body(R"({"DirectoryID":"d-1","ItemType":1,"ItemKey":"k"})");
    awaitOutcome(wcf().Send(QStringLiteral("directory/d-1/items"), QStringLiteral("DELETE"), body,
                            QStringLiteral("application/json")),
                 o);
    ASSERT_EQ(o.results.size(), 1);
    ASSERT_EQ(primary.requests().size(), 1);
    ASSERT_EQ(secondary.requests().size(), 1);
    const RecordedRequest& a = primary.requests()[0];
    const RecordedRequest& b = secondary.requests()[0];
    EXPECT_EQ(b.target, a.target);
    // The method is what travelled and the verb is what the override header names, so the retry
    // has to repeat the header too. The session id obtained from the first host is also sent
    // unchanged to the second.
    EXPECT_EQ(b.method, QStringLiteral("POST"));
    EXPECT_EQ(b.verb, QStringLiteral("DELETE"));
    EXPECT_EQ(b.body, body);
    EXPECT_EQ(b.header(QStringLiteral("Content-Type")), a.header(QStringLiteral("Content-Type")));
    EXPECT_EQ(b.header(QStringLiteral("SessionID")), a.header(QStringLiteral("SessionID")));
    EXPECT_EQ(b.header(QStringLiteral("Authorization")), a.header(QStringLiteral("Authorization")));
    // The result names the retried request.
    EXPECT_TRUE(o.results[0].token->message().url.startsWith(QStringLiteral("https://127.0.0.2:")));
}

TEST_F(WcfRequestTest, RetryHappensAtMostOnceAndOnlyForTheFourStatuses) {
    openSession();
    struct Case {
        int primaryStatus;
        bool drop;
        int secondaryStatus;  // 0: not asked
        int callerStatus;     // fault status the caller sees; -1: a result
    };
    // 502, 504, 520 and a dropped connection, which counts as status 0, go to the other host; 503
    // and 404 do not. A secondaryStatus of 200 stands for the server's usual reply and is
    // therefore not scripted below.
    const QList<Case> cases{
        {502, false, 502, 502},  // the retry's own fault reaches the caller
        {504, false, 200, -1}, {520, false, 200, -1}, {0, true, 200, -1},
        {503, false, 0, 503},    // never retried
        {404, false, 0, 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.primaryStatus);
        primary.clearRequests();
        secondary.clearRequests();
        // The first case makes the second host answer 502. That must not carry over to the next
        // cases, which expect its usual reply.
        primary.clearScript();
        secondary.clearScript();
        primary.setReply(QStringLiteral("users"), c.drop ? FakeReply::dropped() : FakeReply::withStatus(c.primaryStatus));
        if (c.secondaryStatus != 200 && c.secondaryStatus != 0)
            secondary.setReply(QStringLiteral("users"), FakeReply::withStatus(c.secondaryStatus));
        Outcomes o;
        awaitOutcome(wcf().GetAllUserItems(), o);
        // Leaves time for a second outcome or another retry to show itself before the counts are
        // checked.
        QTest::qWait(50);
        EXPECT_EQ(o.total(), 1);
        if (c.callerStatus < 0) {
            EXPECT_EQ(o.results.size(), 1);
        } else {
            ASSERT_EQ(o.faults.size(), 1);
            EXPECT_EQ(o.faults[0].statusCode(), c.callerStatus);
        }
        // Exactly one request where a retry is due, none where the fault goes straight to the
        // caller.
        EXPECT_EQ(secondary.requests().size(), c.secondaryStatus == 0 ? 0 : 1);
    }
}

// One request reaches each host at most once, whatever the connection does: the retry on the
// other host is the only one, however the hosts drop the connection.
TEST_F(WcfRequestTest, ADroppedRequestReachesEachHostOnce) {
    openSession();
    const QString path = QStringLiteral("chat/conversation/c-1/messages");
    // Two verbs and two kinds of drop on each host give eight rounds. HTTP stacks may resend a
    // request by themselves when a reused connection closes, and more readily for GET than for
    // POST, so a hidden repeat could depend on any of the three.
    for (const char* verb : {"GET", "POST"}) {
        for (const FakeReply& primaryDrop : {FakeReply::reset(), FakeReply::closed()}) {
            for (const FakeReply& secondaryDrop : {FakeReply::reset(), FakeReply::closed()}) {
                SCOPED_TRACE(std::string(verb) + (primaryDrop.dropKind == FakeReply::Drop::Reset ? " reset" : " close") +
                             (secondaryDrop.dropKind == FakeReply::Drop::Reset ? " then reset" : " then close"));
                primary.clearRequests();
                secondary.clearRequests();
                primary.setReply(path, primaryDrop);
                secondary.setReply(path, secondaryDrop);
                Outcomes o;
                const bool post = QByteArray(verb) == "POST";
                // Only POST carries a body; GET passes none at all.
                awaitOutcome(wcf().Send(path, QString::fromLatin1(verb),
                                        post ? WCF::Body(QByteArray(R"({"Message":"once"})")) : std::nullopt,
                                        QStringLiteral("application/json")),
                             o);
                // A repeat sent by the transport would come after the outcome, so the servers get
                // 300 ms more before their requests are counted.
                QTest::qWait(300);
                ASSERT_EQ(o.total(), 1);
                ASSERT_EQ(o.faults.size(), 1);
                EXPECT_EQ(o.faults[0].statusCode(), 0);
                EXPECT_EQ(primary.requestsTo(path).size(), 1);
                EXPECT_EQ(secondary.requestsTo(path).size(), 1);
            }
        }
    }
}

TEST_F(WcfRequestTest, WithoutASecondaryHostTheFaultReachesTheCallerAtOnce) {
    // Has to come before openSession, whose initialise builds the client from the configured
    // hosts.
    prefsNow().RemoteHost = QString();
    openSession();
    primary.enqueue(QStringLiteral("users"), FakeReply::withStatus(502));
    Outcomes o;
    awaitOutcome(wcf().GetAllUserItems(), o);
    ASSERT_EQ(o.faults.size(), 1);
    EXPECT_EQ(o.faults[0].statusCode(), 502);
    EXPECT_TRUE(secondary.requests().isEmpty());
}

// The late-reply rule compares time stamps of the client's clock when a reply arrives. The
// client's clock is pinned here (the virtual one, never advanced, so no timer fires) while the
// server answers in real time; each reply then arrives at exactly the moment the test chose.
TEST_F(WcfRequestTest, ReplyAtExactlyTheLimitIsDeliveredAndAMillisecondLaterDropped) {
    openSession();
    // The limits below depend on this value: a reply is accepted until 12000 ms after sending,
    // which is 2000 ms beyond the time-out of 10 s.
    ASSERT_EQ(wcf().client()->timeoutSeconds(), 10);
    // Switched only after openSession, so the session was opened in real time.
    Clock::useVirtual(1735689600000LL);
    const qint64 t0 = Clock::nowMs();

    primary.enqueue(QStringLiteral("users"), FakeReply::json("[]").after(200));
    Outcomes onTime;
    auto token = wcf().GetAllUserItems();
    ASSERT_NE(token, nullptr);
    token->addResponder(onTime.responder());
    // The request was stamped with t0 and its reply needs 200 ms of real time, so the clock is
    // moved in between. The reply then finds exactly 12000 ms gone, which still counts as in time.
    Clock::setVirtualNow(t0 + 12000);
    ASSERT_TRUE(waitUntil([&] { return onTime.total() == 1; }));
    EXPECT_EQ(onTime.results.size(), 1);

    // Back to t0, so the second request carries the same stamp as the first.
    Clock::setVirtualNow(t0);
    primary.enqueue(QStringLiteral("users"), FakeReply::json("[]").after(200));
    Outcomes late;
    auto lateToken = wcf().GetAllUserItems();
    ASSERT_NE(lateToken, nullptr);
    lateToken->addResponder(late.responder());
    Clock::setVirtualNow(t0 + 12001);
    // A dropped reply produces no outcome to wait for; the empty pending count shows that it has
    // arrived and been dealt with.
    ASSERT_TRUE(waitUntil([&] { return wcf().client()->pendingCount() == 0; }));
    QTest::qWait(50);
    EXPECT_EQ(late.total(), 0);

    // After a retry the clock counts from the retry.
    Clock::setVirtualNow(t0);
    primary.enqueue(QStringLiteral("users"), FakeReply::withStatus(502).after(200));
    secondary.enqueue(QStringLiteral("users"), FakeReply::json("[]").after(300));
    Outcomes retried;
    auto retryToken = wcf().GetAllUserItems();
    ASSERT_NE(retryToken, nullptr);
    retryToken->addResponder(retried.responder());
    // The 502 comes in at this time, so the retry is stamped t0 + 5000.
    Clock::setVirtualNow(t0 + 5000);
    // The clock may move on only once the retry has left, or the retry would be stamped with the
    // later time.
    ASSERT_TRUE(waitUntil([&] { return secondary.requests().size() == 1; }));
    // This is 12000 ms after the retry but 17000 ms after the first sending, so the reply is
    // delivered only if the retry started the count again.
    Clock::setVirtualNow(t0 + 5000 + 12000);
    ASSERT_TRUE(waitUntil([&] { return retried.total() == 1; }));
    EXPECT_EQ(retried.results.size(), 1);
}

TEST_F(WcfRequestTest, MonitorReportsChooseTheActiveHost) {
    openSession();
    QStringList changes;
    wcf().addEventListener(QString::fromLatin1(ConnectionEvent::CONNECTION_STATE_CHANGED), [&](platform::Event& e) {
        changes << static_cast<ConnectionEvent&>(e).connectionState();
    });
    // Read anew at each check, since a change of host swaps the client's primary and secondary
    // along with CurrentHost.
    auto hosts = [] {
        return QStringList{wcf().CurrentHost(), wcf().client()->primaryHost, wcf().client()->secondaryHost};
    };

    // The first argument names the monitor, 0 for Host and 1 for RemoteHost, and the second says
    // whether that host is up.
    wcf().serviceState(0, true, nullptr);  // the first report: Host, already current, still announced
    EXPECT_EQ(changes, QStringList{QStringLiteral("ServerChanged")});
    EXPECT_EQ(hosts(), (QStringList{kHost, kHost, kRemote}));
    wcf().serviceState(0, true, nullptr);  // a repeat changes nothing
    wcf().serviceState(1, true, nullptr);  // both up: Host wins
    EXPECT_EQ(changes.size(), 1);

    // RemoteHost was reported up earlier, so it can take over at once.
    wcf().serviceState(0, false, nullptr);
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(hosts(), (QStringList{kRemote, kRemote, kHost}));
    // A real request shows that the swap reaches the transport and not just the names.
    Outcomes o;
    awaitOutcome(wcf().GetAllUserItems(), o);
    EXPECT_EQ(secondary.requests().size(), 1);
    EXPECT_TRUE(primary.requests().isEmpty());

    // There is no better host to move to, so the client stays with RemoteHost.
    wcf().serviceState(1, false, nullptr);  // both down: nothing moves
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(hosts(), (QStringList{kRemote, kRemote, kHost}));
    wcf().serviceState(7, true, nullptr);  // not a monitor of ours
    EXPECT_EQ(changes.size(), 2);

    // Host is preferred whenever it is up, so its return moves the client back.
    wcf().serviceState(0, true, nullptr);  // Host back
    EXPECT_EQ(changes.size(), 3);
    EXPECT_EQ(hosts(), (QStringList{kHost, kHost, kRemote}));
}

TEST_F(WcfRequestTest, MonitorsAreMadeOncePerHostAndIsConnectedFollowsTheirReports) {
    QStringList made;
    int dummy = 0;
    WCF::hooks().createMonitor = [&](int id, const QString& url, IQSVServiceMonitorDelegate* delegate) {
        EXPECT_EQ(delegate, &wcf());
        made << QStringLiteral("%1 %2").arg(id).arg(url);
        // WCF only keeps the handle; it never reaches into a monitor.
        return std::shared_ptr<QSVServiceMonitor>(std::shared_ptr<int>(), reinterpret_cast<QSVServiceMonitor*>(&dummy));
    };
    prefsNow().RemoteHost = QString();
    EXPECT_FALSE(WCF::IsConnected());
    wcf().initialise();
    // The second call must reuse the monitor from the first, so the list still has one entry. With
    // RemoteHost empty, none is made for id 1.
    wcf().initialise();
    const QString port = QString::number(primary.port());
    EXPECT_EQ(made, QStringList{QStringLiteral("0 https://127.0.0.1:%1/helloworld").arg(port)});
    // A monitor alone is not enough; it has to report its host as up first.
    EXPECT_FALSE(WCF::IsConnected());
    // A report for an id without a monitor is ignored, even though it says the host is up.
    wcf().serviceState(1, true, nullptr);  // no monitor of RemoteHost exists
    EXPECT_FALSE(WCF::IsConnected());
    wcf().serviceState(0, true, nullptr);
    EXPECT_TRUE(WCF::IsConnected());

    // An alias that brings a remote host builds the monitor that is missing.
    primary.session().serverAliases = QStringList{kHost, kRemote};
    wcf().CreateSession();
    // The aliases arrive with the session reply, so the second monitor appears only some time
    // after CreateSession has returned.
    ASSERT_TRUE(waitUntil([&] { return made.size() == 2; }));
    EXPECT_EQ(made[1], QStringLiteral("1 https://127.0.0.2:%1/helloworld").arg(port));
}

} // namespace
