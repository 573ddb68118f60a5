// The simulator's fault switches, host outages and its guard against what it cannot read.
#include "SimulatorFixture.h"

#include "User.h"
#include "qsv-sim/Company.h"
#include "qsv-sim/Endpoints.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

class SimulatorFaultsTest : public SimulatorFixture {
protected:
    // The base set-up comes first: it starts the simulator and sets the hosts, port and
    // credentials that opening a session uses.
    void SetUp() override {
        SimulatorFixture::SetUp();
        openSession();
    }
};

TEST_F(SimulatorFaultsTest, AFaultSwitchedOnForAnEndpointIsWhatTheClientHears) {
    // The body option takes the rest of the line, spaces included, so it has to come last; the
    // client receives the whole sentence as the fault's content.
    EXPECT_EQ(simulator->command(QStringLiteral("fault GetUser status=500 body=The directory service is down")),
              QStringLiteral("ok"));
    Outcome o = await(wcf().GetUser(userId()));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.status, 500);
    EXPECT_EQ(o.text, QStringLiteral("The directory service is down"));
    // Another endpoint is untouched; after "clear" the endpoint answers again.
    EXPECT_TRUE(await(wcf().GetDndMessageList()).ok);
    EXPECT_EQ(simulator->command(QStringLiteral("clear GetUser")), QStringLiteral("ok"));
    EXPECT_TRUE(await(wcf().GetUser(userId())).ok);

    // A failing change changes nothing.
    simulator->command(QStringLiteral("fault SetPresenceProfile status=503"));
    const QString before = simulator->company().presenceId();
    // The ID is taken from the company's own record, so the request names an existing profile.
    // last() needs a non-empty array, so the demo seed must hold at least one.
    const QJsonArray profiles = simulator->company().userRecord().value(QStringLiteral("PresenceProfiles")).toArray();
    EXPECT_EQ(await(wcf().SetPresenceProfile(profiles.last().toObject().value(QStringLiteral("Id")).toString())).status, 503);
    EXPECT_EQ(simulator->company().presenceId(), before);
    // Lifts the presence fault before the next step, so each step meets only the faults it sets
    // itself.
    simulator->command(QStringLiteral("clear all"));

    // A delay holds the answer back; a drop closes the connection (no status at all). The
    // dropped request goes once more to the remote host, which is dropped as well.
    simulator->command(QStringLiteral("fault GetChatList delay=400"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(await(wcf().GetChatList()).ok);
    // Only a lower bound is checked, since a slow machine may take longer than the 400 ms delay.
    EXPECT_GE(clock.elapsed(), 400);
    simulator->command(QStringLiteral("fault GetChatList drop"));
    o = await(wcf().GetChatList());
    EXPECT_FALSE(o.ok);
    // Status 0 means that no HTTP answer arrived, as opposed to an answer carrying an error
    // status.
    EXPECT_EQ(o.status, 0);
    // Faults are set by operation name, but requests are looked up by address: GetChatList is
    // served at chat/conversation.
    EXPECT_GE(simulator->remote()->requestsTo(QStringLiteral("chat/conversation")).size(), 1);

    // "*" reaches every endpoint; a fault for one host leaves the other answering.
    simulator->command(QStringLiteral("clear all"));
    // The 502 comes from the primary host alone. The client treats it like a lost connection and
    // asks the remote host, so the call as a whole succeeds.
    simulator->command(QStringLiteral("fault * status=502 host=primary"));
    o = await(wcf().GetDndMessageList());
    EXPECT_TRUE(o.ok);  // retried on the remote host
    EXPECT_EQ(simulator->remote()->requestsTo(QStringLiteral("dndmessages")).size(), 1);
}

// Goes through the three situations in turn: primary down and remote answering, both down, and
// both up again. The request logs are cleared before the counted calls, so a count of 1 belongs to
// the call just made.
TEST_F(SimulatorFaultsTest, AHostTakenDownRefusesConnectionsUntilItComesBack) {
    EXPECT_EQ(simulator->command(QStringLiteral("down primary")), QStringLiteral("ok"));
    // The session counted is the one opened in the set-up. The space after "sessions=1" keeps 10
    // or more from matching, and the comparison stops there because the line goes on.
    EXPECT_TRUE(simulator->command(QStringLiteral("status"))
                    .startsWith(QStringLiteral("ok port=%1 primary=down remote=up sessions=1 ").arg(simulator->port())));
    simulator->remote()->clearRequests();
    // The client's first attempt is refused, so it asks the remote host, which answers.
    EXPECT_TRUE(await(wcf().GetDndMessageList()).ok);
    EXPECT_EQ(simulator->remote()->requestsTo(QStringLiteral("dndmessages")).size(), 1);

    simulator->command(QStringLiteral("down remote"));
    Outcome o = await(wcf().GetDndMessageList());
    EXPECT_FALSE(o.ok);
    // With both hosts refusing connections there is no answer to take a status from.
    EXPECT_EQ(o.status, 0);

    EXPECT_EQ(simulator->command(QStringLiteral("up both")), QStringLiteral("ok"));
    // After the outage, the one request in this emptied log shows that the client has gone back to
    // the primary host and does not stay with the remote one.
    simulator->primary().clearRequests();
    EXPECT_TRUE(await(wcf().GetDndMessageList()).ok);
    EXPECT_EQ(simulator->primary().requestsTo(QStringLiteral("dndmessages")).size(), 1);
}

TEST_F(SimulatorFaultsTest, WrongCredentialsAndUnreadableRequestsAreRefused) {
    UserCredentials::Current().QsvPassword = QStringLiteral("not-the-password");
    // The client is rebuilt after the password changes, and again once the right one is restored,
    // so that each new instance starts with the credentials then in force.
    WCF::resetInstance();
    wcf().initialise();
    // The session request is sent directly because its token can be awaited for the 401;
    // openSession() would instead assert that a session ID arrives.
    EXPECT_EQ(await(wcf().Send(QStringLiteral("clientsession"), QStringLiteral("POST"), QByteArray("{}"))).status, 401);
    UserCredentials::Current().QsvPassword = QStringLiteral("demo");
    WCF::resetInstance();
    openSession();

    // Bodies the company cannot read leave it as it was.
    const QJsonObject before = simulator->company().userRecord();
    // Read from the simulator's session, so it has to come after openSession().
    const QString uid = userId();
    struct Case {
        QString path;
        QString verb;
        QByteArray body;
    };
    // The bodies fail at different depths: text that is not JSON, JSON of the wrong kind, an
    // object without its key, a key that matches nobody, and required texts left empty. The last
    // row has its empty value in the address instead.
    const QList<Case> cases{
        {"user/" + uid + "/preferences", "PUT", "{not json"},
        {"user/" + uid + "/preferences", "PUT", "[1,2]"},
        {"presenceprofile", "POST", "\"text\""},
        {"directory/dir-favourites/items", "POST", "{}"},
        {"directory/dir-favourites/items", "POST", R"({"ItemKey":"no-such-person"})"},
        {"directory/contacts", "POST", R"({"Name":""})"},
        {"chat/conversation/9c0a0000-0000-4000-8000-000000000001/messages", "POST", R"({"Message":""})"},
        {"linkaro/call?number=&destype=0&mailbox=&returningmessage=", "PUT", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " " + c.body.toStdString());
        // A row whose body is {} holds a null byte array, which is passed on as a default-made
        // Body rather than as given content.
        const Outcome o = await(wcf().Send(c.path, c.verb, c.body.isNull() ? WCF::Body() : WCF::Body(c.body)));
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(o.status == 400 || o.status == 404) << o.status;
    }
    // The record is compared as one JSON value, so a change to any member would show.
    EXPECT_EQ(simulator->company().userRecord(), before);
    EXPECT_EQ(await(wcf().GetUser(QStringLiteral("no-such-user"))).status, 404);
}

TEST(SimulatorControl, LinesItCannotReadAreRefusedWithTheReason) {
    // Never started: control lines are read and answered without the hosts listening.
    qsvsim::Simulator simulator{QJsonObject{}};
    // The rows cover an empty line, an unknown command, missing arguments and bad values. 99, for
    // instance, is a number but lies below the lowest HTTP status, 100.
    for (const char* line : {"", "fly", "fault", "fault NoSuchEndpoint status=500", "fault GetUser status=abc",
                             "fault GetUser status=99", "fault GetUser delay=-5", "fault GetUser loud",
                             "fault GetUser host=elsewhere", "down", "up sideways", "event"}) {
        const QString answer = simulator.command(QString::fromLatin1(line));
        EXPECT_TRUE(answer.startsWith(QStringLiteral("error "))) << line << " -> " << answer.toStdString();
    }
    // "a b c" is accepted although "b" and "c" are no options, because everything after "body="
    // belongs to the body.
    EXPECT_TRUE(simulator.command(QStringLiteral("fault GetUser status=500 delay=10 body=a b c")).startsWith(QStringLiteral("ok")));
    QString error;
    // One unreadable entry refuses the list, even with a good one before it, and the error quotes
    // the entry at fault. The accepted list below shows that a space after the comma is allowed.
    EXPECT_FALSE(simulator.scheduleEvents(QStringLiteral("10:chat,later:missed"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("later:missed")));
    EXPECT_TRUE(simulator.scheduleEvents(QStringLiteral("3600:chat, 7200:missed"), &error));
}

TEST(SimulatorSeed, AnEmptyOrBrokenSeedIsAnEmptyCompanyOrAnError) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seed.json"));
    // An object cut off in the middle, a valid document that is an array, and an empty file. Each
    // is written over the one before, and Truncate keeps no remains of a longer text.
    for (const QByteArray& text : {QByteArray("{\"user\": [1,"), QByteArray("[]"), QByteArray()}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        // Closing writes out the buffered text, so that loadSeed() reads all of it.
        f.close();
        QString error;
        EXPECT_FALSE(qsvsim::Company::loadSeed(path, &error).has_value()) << text.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    // The error argument may be left out, as the fixture also does.
    EXPECT_FALSE(qsvsim::Company::loadSeed(dir.filePath(QStringLiteral("missing.json"))).has_value());

    // Members of the wrong kind read as absent: the company is empty, every request still answered.
    qsvsim::Company company(QJsonObject{{"user", 5}, {"colleagues", "x"}, {"directories", QJsonArray{1, "a", QJsonValue()}},
                                        {"conversations", QJsonArray{QJsonObject{{"Messages", 3}}}},
                                        {"callHistory", QJsonArray{QJsonObject{{"MinutesAgo", "soon"}}}}});
    // The requests go straight to the company, with no server between. "user//callhistory" has an
    // empty user ID; it too must end in an ordinary 200 or 404.
    for (const auto& [verb, path] : QList<QPair<QString, QString>>{{"GET", "users"}, {"GET", "chat/conversation"},
                                                                  {"GET", "directory/1/items"}, {"POST", "clientsession"},
                                                                  {"GET", "user//callhistory"}, {"GET", "nothing/here"}}) {
        qsvsim::RecordedRequest r;
        r.verb = verb;
        r.path = path;
        const qsvsim::Reply reply = company.answer(r);
        EXPECT_TRUE(reply.status == 200 || reply.status == 404) << path.toStdString();
    }
}

TEST(SimulatorEndpoints, EachClientOperationIsFoundByItsVerbAndAddress) {
    struct Case {
        const char* verb;
        const char* path;
        const char* name;
        QStringList args;
    };
    // Fixed words win over placeholders: "isInSync" and "id" name operations of their own, where
    // "p-1" and "c-1" are read as arguments. "p%2F1" stays one segment and is decoded to "p/1"
    // afterwards. An empty name means that no operation matches.
    const QList<Case> cases{
        {"GET", "presenceprofile/isInSync", "GetIsPresenceProfileInSync", {}},
        {"GET", "presenceprofile/p%2F1", "GetPresenceProfile", {"p/1"}},
        {"PUT", "presenceprofile/p-1", "SavePresenceProfile", {"p-1"}},
        {"POST", "presenceprofile", "SavePresenceProfile", {}},
        {"GET", "chat/conversation/id", "GetChatID", {}},
        {"GET", "chat/conversation/c-1", "GetChatByID", {"c-1"}},
        {"DELETE", "directory/dir-p/contacts/7", "DeleteContactRecord", {"dir-p", "7"}},
        {"GET", "directory/contacts/7", "GetContactRecord", {"7"}},
        {"GET", "directory/contacts", "SearchContacts", {}},
        {"POST", "callcontrol/sip/senddigits", "Sip_SendDigits", {}},
        {"POST", "callcontrol/sip/call-1/hold", "Sip_Hold", {"call-1"}},
        {"PUT", "user/u-1", "SetLastSeenRecID", {"u-1"}},
        {"GET", "user/u-1/profileimage", "GetProfileImage", {"u-1"}},
        {"GET", "user/u-1/extra/deep", "", {}},
        {"PATCH", "user/u-1", "", {}},
    };
    for (const Case& c : cases) {
        const auto m = qsvsim::Endpoints::identify(QString::fromLatin1(c.verb), QString::fromLatin1(c.path));
        EXPECT_EQ(m.name, QString::fromLatin1(c.name)) << c.verb << " " << c.path;
        EXPECT_EQ(m.args, c.args) << c.path;
    }
}

} // namespace
