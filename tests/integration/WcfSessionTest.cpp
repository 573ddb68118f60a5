/*
 * Runs the client's session life cycle against a fake primary server and checks what the WCF
 * instance, the preferences and the stores hold afterwards. Tests shape the next "clientsession"
 * reply, call initialise and then createSession, whose result is the number of SESSION_CREATED
 * events that the request raised: 1 when the reply was taken over, 0 when it failed or was
 * ignored. Preferences and the WCF instance keep their state between sessions within a test, so
 * later steps build on earlier ones unless they reset it.
 */
#include "WcfFixture.h"

#include "dto/ClientSession.h"
#include "events/ErrorEvent.h"
#include "platform/ui/ResourceManager.h"
#include "support/ScreenActions.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using support::FakeReply;

namespace {

using support::text;

class WcfSessionTest : public WcfFixture {
protected:
    // Starts a session and waits for "SessionCreated" (or, with expectEvent false, for the reply).
    int createSession(bool expectEvent = true) {
        // Only events raised by this call are counted, so a test can create several sessions and
        // still expect 1 each time.
        int before = created;
        wcf().CreateSession();
        if (expectEvent) {
            EXPECT_TRUE(waitUntil([&] { return created > before; }));
        } else {
            // With no event to wait for, an empty request queue marks the end. A null client
            // counts as not finished.
            EXPECT_TRUE(waitUntil([&] { return wcf().client() && wcf().client()->pendingCount() == 0; }));
            // Leaves time for an event that trails the reply, so that a result of 0 means none was
            // raised, not that it was still on its way.
            QTest::qWait(50);
        }
        return created - before;
    }
    void SetUp() override {
        WcfFixture::SetUp();
        wcf().addEventListener(QString::fromLatin1(WCF::SESSION_CREATED), [this](platform::Event&) { ++created; });
    }
    int created = 0;
};

TEST_F(WcfSessionTest, SessionReplyIsTakenOverBeforeSessionCreatedIsRaised) {
    primary.session().serverVersion = QStringLiteral("5.1.21.3");
    primary.session().dialPlanCulture = QStringLiteral("fr-CA");
    // The first alias is meant for Host, the second for RemoteHost.
    primary.session().serverAliases = QStringList{QStringLiteral("qsv-main.example"), QStringLiteral("qsv-remote.example")};
    QStringList pushed;
    WCF::hooks().sessionToPushHandler = [&](const QString& gcm, const ClientSession& s) {
        pushed << gcm << s.SessionID();
        // The ids are taken over before the push handler hears of them, the hosts after.
        EXPECT_EQ(wcf().SessionID(), s.SessionID());
        EXPECT_EQ(prefsNow().Host, kHost);
    };
    QStringList seenAtEvent;
    wcf().addEventListener(QString::fromLatin1(WCF::SESSION_CREATED), [&](platform::Event&) {
        // Values are copied while the event is being raised; reading them after createSession
        // could not show that they were already in place for listeners.
        seenAtEvent << wcf().SessionID() << wcf().UserID() << wcf().DialPlanCulture() << prefsNow().Host
                    << prefsNow().RemoteHost;
        // Plants an error that only a clearing done after the listeners have run can remove.
        wcf().setLastError(QStringLiteral("set during the event"));
    });
    wcf().initialise();
    ASSERT_EQ(createSession(), 1);

    const QString uid = primary.session().userId;
    EXPECT_EQ(seenAtEvent, (QStringList{QStringLiteral("session-1"), uid, QStringLiteral("fr-CA"),
                                        QStringLiteral("qsv-main.example"), QStringLiteral("qsv-remote.example")}));
    EXPECT_TRUE(wcf().LastError().isNull());  // cleared after the event
    EXPECT_EQ(pushed, (QStringList{QStringLiteral("123456789012"), QStringLiteral("session-1")}));
    ASSERT_NE(wcf().SessionData(), nullptr);
    ASSERT_NE(wcf().SessionData()->ServerVersion(), nullptr);
    EXPECT_FALSE(wcf().SessionData()->ServerVersion()->isGreaterThanOrEqualTo(VersionNumber(QStringLiteral("5.1.22"))));
    EXPECT_EQ(wcf().SessionData()->ServerVersion()->Revision, 3u);
    EXPECT_EQ(wcf().SessionData()->ServerCapabilities(), (QStringList{QStringLiteral("SipCallControl"), QStringLiteral("Chat")}));
    // The new names take effect at the next initialise; the client keeps its hosts.
    EXPECT_EQ(wcf().CurrentHost(), kHost);
    EXPECT_EQ(wcf().client()->primaryHost, kHost);

    // The session request carried the device description.
    const auto requests = primary.requestsTo(QStringLiteral("clientsession"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, QStringLiteral("POST"));
    const QJsonObject device = QJsonDocument::fromJson(requests[0].body).object();
    EXPECT_TRUE(device.contains(QStringLiteral("OSString")));
    EXPECT_TRUE(device.contains(QStringLiteral("ClientVersion")));
    EXPECT_TRUE(device.contains(QStringLiteral("ClientID")));
    // A missing key would give an undefined value, for which isNull is false, so this demands that
    // AppID is sent as an explicit JSON null.
    EXPECT_TRUE(device.value(QStringLiteral("AppID")).isNull());  // Android

    // Stored: the user id in the application store, the session id only in the encrypted store,
    // the rewritten hosts in the preferences.
    shell->reloadStore();
    EXPECT_EQ(shell->persistenceManager().getProperty(QStringLiteral("UserID")).toString(), uid);
    EXPECT_FALSE(shell->persistenceManager().getProperty(QStringLiteral("SessionID")).isValid());
    EXPECT_EQ(QString::fromUtf8(platform::EncryptedLocalStore::getItem(QStringLiteral("SessionID"))),
              QStringLiteral("session-1"));
    // Drops the preferences held in memory, so the two checks below see what was saved.
    Preferences::resetForRestart();
    EXPECT_EQ(prefsNow().Host, QStringLiteral("qsv-main.example"));
    EXPECT_EQ(prefsNow().RemoteHost, QStringLiteral("qsv-remote.example"));
}

TEST_F(WcfSessionTest, AliasesReplaceOnlyHostsThatDifferBeyondLetterCase) {
    struct Case {
        const char* name;
        // nullopt stands for a session without an alias list, as opposed to a list with an empty
        // entry.
        std::optional<QStringList> aliases;
        QString host;    // expected afterwards
        QString remote;
    };
    const QList<Case> cases{
        {"case only", QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")}, kHost, kRemote},
        {"one alias", QStringList{QStringLiteral("main.example")}, QStringLiteral("main.example"), kRemote},
        {"empty second alias", QStringList{kHost, QString()}, kHost, kRemote},
        {"no aliases", std::nullopt, kHost, kRemote},
        {"remote renamed", QStringList{kHost, QStringLiteral("REMOTE.example")}, kHost, QStringLiteral("REMOTE.example")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier row may have rewritten the hosts: after "one alias", Host is main.example,
        // and the next row would start from that.
        prefsNow().Host = kHost;
        prefsNow().RemoteHost = kRemote;
        wcf().initialise();
        primary.session().serverAliases = c.aliases;
        ASSERT_EQ(createSession(), 1);
        EXPECT_EQ(prefsNow().Host, c.host);
        EXPECT_EQ(prefsNow().RemoteHost, c.remote);
    }

    // Letter case alone never counts as a change.
    prefsNow().Host = QStringLiteral("QSV.Example");
    // Differs from Host in case only, so the spelling already in the preferences must survive.
    primary.session().serverAliases = QStringList{QStringLiteral("qsv.example")};
    ASSERT_EQ(createSession(), 1);
    EXPECT_EQ(prefsNow().Host, QStringLiteral("QSV.Example"));

    // A Host that is null takes a non-empty first alias.
    prefsNow().Host = QString();
    // The server still offers qsv.example from the step above, which now fills the null Host.
    ASSERT_EQ(createSession(), 1);
    EXPECT_EQ(prefsNow().Host, QStringLiteral("qsv.example"));
}

TEST_F(WcfSessionTest, MissingCultureAndVersionKeepWhatWasThere) {
    primary.session().dialPlanCulture = QString();
    primary.session().serverVersion.reset();
    wcf().initialise();
    // The culture before any reply, which a session without one must leave alone.
    EXPECT_EQ(wcf().DialPlanCulture(), QStringLiteral("en-US"));
    ASSERT_EQ(createSession(), 1);
    EXPECT_EQ(wcf().DialPlanCulture(), QStringLiteral("en-US"));
    EXPECT_EQ(wcf().SessionData()->ServerVersion(), nullptr);
    primary.setReply(QStringLiteral("clientsession"),
                     FakeReply::json(R"({"SessionID":"s-2","UserID":"u-2","DialPlanCulture":"es-MX"})"));
    ASSERT_EQ(createSession(), 1);
    EXPECT_EQ(wcf().DialPlanCulture(), QStringLiteral("es-MX"));
    // Leaves the culture out again. Keeping es-MX shows that the last known value stays, with no
    // return to en-US.
    primary.setReply(QStringLiteral("clientsession"), FakeReply::json(R"({"SessionID":"s-3","UserID":"u-2"})"));
    ASSERT_EQ(createSession(), 1);
    EXPECT_EQ(wcf().DialPlanCulture(), QStringLiteral("es-MX"));
}

TEST_F(WcfSessionTest, TwoRequestsBeforeTheFirstReplyAreTakenInTheOrderTheyArrive) {
    wcf().initialise();
    // Held back by 300, so the reply to the second request overtakes this one.
    primary.enqueue(QStringLiteral("clientsession"), FakeReply::json(R"({"SessionID":"first","UserID":"u"})").after(300));
    primary.enqueue(QStringLiteral("clientsession"), FakeReply::json(R"({"SessionID":"second","UserID":"u"})"));
    QStringList order;
    wcf().addEventListener(QString::fromLatin1(WCF::SESSION_CREATED), [&](platform::Event&) { order << wcf().SessionID(); });
    wcf().CreateSession();
    wcf().CreateSession();
    ASSERT_TRUE(waitUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
    // The reply that arrives last wins, even though it answers the earlier request.
    EXPECT_EQ(wcf().SessionID(), QStringLiteral("first"));
}

TEST_F(WcfSessionTest, FailedSessionsClearTheSessionAndSayWhy) {
    QStringList heard;
    wcf().addEventListener(QString::fromLatin1(WCF::COMMUNICATION_ERROR),
                           [&](platform::Event& e) { heard << static_cast<ErrorEvent&>(e).text(); });
    wcf().initialise();
    ASSERT_EQ(createSession(), 1);
    // There must be a session to lose, or the null check after the empty reply would prove
    // nothing.
    ASSERT_FALSE(wcf().SessionID().isEmpty());

    // An empty reply.
    primary.enqueue(QStringLiteral("clientsession"), FakeReply::json(QByteArray()));
    // Passes false because a failed session raises no SESSION_CREATED, and waiting for one would
    // time out.
    EXPECT_EQ(createSession(false), 0);
    EXPECT_TRUE(wcf().SessionID().isNull());
    EXPECT_EQ(heard, QStringList{text("SessionCreationError")});
    // The gate stays open after a failed session.
    EXPECT_NE(wcf().GetAllUserItems(), nullptr);

    // Refused credentials: the fault's own text.
    heard.clear();
    // An enqueued reply serves one request; the next session succeeds again without further setup.
    primary.enqueue(QStringLiteral("clientsession"), FakeReply::withStatus(401));
    EXPECT_EQ(createSession(false), 0);
    EXPECT_TRUE(wcf().SessionID().isNull());
    EXPECT_EQ(heard, QStringList{text("AuthorisationError")});

    // A reply that cannot be parsed changes nothing and raises nothing.
    ASSERT_EQ(createSession(), 1);
    // The refused request cleared the session, so a new one was created first; otherwise there
    // would be no id whose survival could be checked.
    const QString kept = wcf().SessionID();
    heard.clear();
    primary.enqueue(QStringLiteral("clientsession"), FakeReply::json("{not json"));
    EXPECT_EQ(createSession(false), 0);
    EXPECT_EQ(wcf().SessionID(), kept);
    EXPECT_TRUE(heard.isEmpty());
}

TEST_F(WcfSessionTest, InitialiseStartsOverWithoutSessionAndWithTheStoredUser) {
    wcf().initialise();
    ASSERT_EQ(createSession(), 1);
    // Remembered across the reset, after which the id can only come back from the store.
    const QString uid = wcf().UserID();
    WCF::resetInstance();  // a new run
    // Gives initialise an error to clear.
    wcf().setLastError(QStringLiteral("old"));
    // The host passed in becomes the current one for this run, in place of the preferred Host.
    wcf().initialise(kRemote);
    EXPECT_TRUE(wcf().SessionID().isNull());
    EXPECT_EQ(wcf().UserID(), uid);
    EXPECT_TRUE(wcf().LastError().isNull());
    EXPECT_EQ(wcf().CurrentHost(), kRemote);
    EXPECT_EQ(wcf().client()->primaryHost, kRemote);
    EXPECT_EQ(wcf().client()->secondaryHost, kHost);  // the current host is not Host, so Host backs it up
    EXPECT_EQ(wcf().GetAllUserItems(), nullptr);       // gate closed again
}

} // namespace
