// Push notifications end to end: registration with the server, messages delivered through the
// push service's local endpoint, each type reaching what it drives, and hostile messages.
#include "ConnectionServices.h"
#include "NotificationHandler.h"
#include "User.h"
#include "WcfFixture.h"
#include "dto/ClientSession.h"
#include "events/ChatEvent.h"
#include "events/PresenceEvent.h"
#include "platform/ane/ExtensionRegistry.h"
#include "platform/ane/kit/HostPushNotifications.h"
#include "../platform/ane/FakeNativeSide.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

namespace {

using platform::ane::kit::HostPushNotifications;
using support::FakeQsvServer;

// These tests feed push messages to the notification handler and check what comes out in three
// places: the texts collected in `seen`, the alerts held by `shell`, and the requests recorded by
// `primary`. A message travels either as a line over a local socket through deliver(), or straight
// into onNotification(). PushTest wires the handler's hooks and events to `seen` before a session
// is opened, and signIn() then supplies the session and current user that the message tests on
// Android rely on. The iOS test sets its user by hand.
QString jsonText(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// The current Android form around an application payload and a notification part.
QString androidMessage(const QJsonObject& dvm, const QJsonObject& notification = {{"alert", "x"}}) {
    // Both parts are strings holding JSON, not nested objects, so the payload is encoded twice. A
    // payload of {"__type":"Chat"} gives
    // {"data":{"notification":"{\"alert\":\"x\"}","user_custom":"{\"__type\":\"Chat\"}"}}.
    return jsonText({{"data", QJsonObject{{"user_custom", jsonText(dvm)}, {"notification", jsonText(notification)}}}});
}

// Connects the handler's outputs to one ordered list, `seen`, so that a test can compare effects
// and their order in a single check. The lambdas capture the fixture and read its fields when
// called, which lets a test change `lastActivated` after SetUp has run.
class PushTest : public WcfFixture {
protected:
    void SetUp() override {
        WcfFixture::SetUp();
        HostPushNotifications::resetForTesting();
        platform::ane::ExtensionRegistry::registerNativeSide(
            HostPushNotifications::ExtensionId, [](const QString&) { return std::make_unique<HostPushNotifications>(); });
        // The reset comes before the listeners are added, because they belong to the current
        // instance and would be lost with it. The hooks are assigned after install(), so these
        // recording versions are the ones left in place.
        NotificationHandler::resetInstance();
        ConnectionServices::install();
        auto& h = NotificationHandler::hooks();
        h.openHistoryTab = [this] { seen << QStringLiteral("history tab"); };
        h.openChatConversation = [this](const QString& id) { seen << QStringLiteral("chat tab ") + id; };
        h.setBadges = [this](int chat, int history, int voicemail) {
            seen << QStringLiteral("badges %1 %2 %3").arg(chat).arg(history).arg(voicemail);
        };
        // A null time, the field's initial value, stands for an app that was not just activated.
        h.lastActivated = [this] { return lastActivated; };
        h.softphoneHandlerDisconnected = [] { return true; };
        // The bool is printed as a number, so "softphone 1" means a forced initialise.
        h.initialiseSoftphone = [this](bool force) { seen << QStringLiteral("softphone %1").arg(force); };
        h.promptCallVoicemail = [this] { seen << QStringLiteral("voicemail prompt"); };
        // The cast is unchecked: it relies on events sent under this name being ChatEvent objects.
        NotificationHandler::Instance().addEventListener(QString::fromLatin1(ChatEvent::CHAT_MESSAGE), [this](platform::Event& e) {
            seen << QStringLiteral("chatMessage ") + static_cast<ChatEvent&>(e).ChatID;
        });
        NotificationHandler::Instance().addEventListener(QString::fromLatin1(PresenceEvent::PRESENCE_CHANGED), [this](platform::Event& e) {
            seen << QStringLiteral("presenceChanged ") + static_cast<PresenceEvent&>(e).ProfileID;
        });
    }
    // Drops the handler instance, whose listeners capture this fixture, before the base fixture is
    // taken down.
    void TearDown() override {
        NotificationHandler::resetInstance();
        platform::ane::ExtensionRegistry::unregisterNativeSide(HostPushNotifications::ExtensionId);
        User::clearUser();
        WcfFixture::TearDown();
    }

    // Waits for the registration request before clearing the log, so that a test can later treat a
    // request found in `primary` as its own doing. The ASSERT returns from this helper alone; the
    // calling test carries on after a failure here.
    void signIn() {
        openSession();
        ASSERT_TRUE(waitUntil([&] { return !primary.requestsTo(QStringLiteral("pushnotifications/register")).isEmpty(); }));
        User::setCurrentUser(User::FromJSON(QStringLiteral(R"({"ID":"6f1c2a7e-1d2b-4c3d-9e8f-0a1b2c3d4e5f","MissedCallCount":0})")));
        primary.clearRequests();
    }

    // Delivers lines through the endpoint, as a server program would; returns the replies.
    QStringList deliver(const QList<QByteArray>& lines) {
        QLocalSocket socket;
        socket.connectToServer(HostPushNotifications::endpointPath());
        EXPECT_TRUE(waitUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }, 3000));
        // The newline ends a message, so a payload must not contain a raw one. Compact JSON has
        // none.
        for (const QByteArray& line : lines) socket.write(line + '\n');
        socket.flush();
        QStringList replies;
        // Ends when there is a reply for each line, when the other side closes the connection, or
        // after five seconds. Complete lines are drained before the state is looked at, so a final
        // error sent just before the close is still returned.
        waitUntil([&] {
            while (socket.canReadLine()) replies << QString::fromUtf8(socket.readLine()).trimmed();
            return replies.size() >= lines.size() || socket.state() != QLocalSocket::ConnectedState;
        }, 5000);
        // The condition is false throughout, so this uses up the full 300 ms. Checks that nothing
        // happened depend on this pause.
        waitUntil([] { return false; }, 300);  // the handler's own requests and events
        return replies;
    }

    QStringList seen;
    QDateTime lastActivated;
};

TEST_F(PushTest, ASessionRegistersTheStableTokenOnceAndAgainAfterADeregistration) {
    // Created before the session opens, so that the log check at the end also covers the first
    // registration.
    support::RecordingTarget log;
    openSession();
    ASSERT_TRUE(waitUntil([&] { return !primary.requestsTo(QStringLiteral("pushnotifications/register")).isEmpty(); }));
    const auto sent = primary.requestsTo(QStringLiteral("pushnotifications/register"));
    ASSERT_EQ(sent.size(), 1);
    const QByteArray body = sent[0].body;
    const QString token = QJsonDocument::fromJson(body).object().value(QStringLiteral("Token")).toString();
    EXPECT_EQ(token.size(), 64);
    EXPECT_EQ(QString::fromLatin1(platform::EncryptedLocalStore::getItem(HostPushNotifications::TOKEN_ITEM)), token);
    // Compared as raw bytes because the order of the fields matters here, and parsing into a
    // QJsonObject would lose it.
    const QByteArray head = QByteArray("{\"Token\":\"") + token.toLatin1() +
                            QByteArray("\",\"ClientFramework\":1,\"MessageFormat\":2,\"DeliveryService\":1,\"DeviceIdentifier\":");
    EXPECT_TRUE(body.startsWith(head)) << body.toStdString();
    EXPECT_TRUE(body.contains("\"AppID\":"));
    EXPECT_EQ(NotificationHandler::Instance().service()->value(QStringLiteral("channels")).toArray().size(), 8);
    EXPECT_EQ(NotificationHandler::Instance().service()->value(QStringLiteral("senderId")).toString(),
              primary.session().gcmProjectId);

    // A second session in the same run changes nothing.
    wcf().CreateSession();
    ASSERT_TRUE(waitUntil([&] { return primary.sessionsCreated() == 2; }));
    waitUntil([] { return false; }, 300);
    // The count is still one after the pause, so the second session sent no registration of its
    // own.
    EXPECT_EQ(primary.requestsTo(QStringLiteral("pushnotifications/register")).size(), 1);

    // A change of server user: unregistered, and the next session registers the same token.
    NotificationHandler::Instance().deRegister();
    waitUntil([] { return false; }, 100);
    wcf().CreateSession();
    // The request log was not cleared, so the total goes from one to two and index 1 is the new
    // registration.
    ASSERT_TRUE(waitUntil([&] { return primary.requestsTo(QStringLiteral("pushnotifications/register")).size() == 2; }));
    EXPECT_EQ(QJsonDocument::fromJson(primary.requestsTo(QStringLiteral("pushnotifications/register"))[1].body)
                  .object().value(QStringLiteral("Token")).toString(), token);

    for (const auto& e : log.entries) EXPECT_FALSE(e.message.contains(token)) << e.message.toStdString();
}

TEST_F(PushTest, ATokenRenewalUnregistersAndRegistersAgain) {
    // Has to be set before openSession(), since it is the session being opened that must carry the
    // flag.
    primary.session().requiresGcmTokenUpdate = true;
    openSession();
    ASSERT_TRUE(waitUntil([&] { return !primary.requestsTo(QStringLiteral("pushnotifications/register")).isEmpty(); }));
    waitUntil([] { return false; }, 200);
    // The pause gives a surplus second request time to show up before the count is checked.
    EXPECT_EQ(primary.requestsTo(QStringLiteral("pushnotifications/register")).size(), 1);
    ASSERT_NE(NotificationHandler::Instance().sessionData(), nullptr);
    EXPECT_FALSE(NotificationHandler::Instance().sessionData()->RequiresGcmTokenUpdate());
}

TEST_F(PushTest, EachMessageTypeReachesWhatItDrives) {
    signIn();
    prefsNow().IsSoftphoneEnabled = true;
    // The older form keeps a JSON array as a string in data.values. The payload is the `scheme` of
    // the first parameter of the "touchAction" entry, and its message count is the string "5"
    // where the newer form has the number 4.
    const QString older = jsonText({{"data", QJsonObject{{"values", QStringLiteral(
        R"([{"name":"touchAction","params":[[{"scheme":{"__type":"Voicemail","messages":"5"}}]]}])")}}}});
    // `expected` is the whole content of `seen`, in order, so an extra effect fails a row as much
    // as an absent one. `alerts` is the number of alerts shown.
    struct Case {
        const char* name;
        QString message;
        bool justActivated;
        QStringList expected;
        int alerts;
    };
    // Rows with the same kind of message differ by `justActivated`: a chat message raises an event
    // and sets badges while the app runs, but opens the conversation if the app was just
    // activated. The presence text ends in a space because its payload carries no profile id.
    const QList<Case> cases = {
        {"presence", androidMessage({{"__type", "PresenceProfilesChangedNotification"}, {"Info", "In a meeting"}}), false,
         {QStringLiteral("presenceChanged ")}, 0},
        {"voicemail, more than known", androidMessage({{"__type", "VMPushNotification"}, {"messages", 4}}), false,
         {QStringLiteral("voicemail prompt"), QStringLiteral("badges 1 2 3")}, 0},
        {"voicemail, older form", older, false, {QStringLiteral("voicemail prompt"), QStringLiteral("badges 1 2 3")}, 0},
        {"missed call while running", androidMessage({{"__type", "MissedCallNotification"}}), false, {QStringLiteral("badges 1 2 3")}, 0},
        {"missed call that brought the app up", androidMessage({{"__type", "MissedCall"}}), true,
         {QStringLiteral("history tab"), QStringLiteral("badges 1 2 3")}, 0},
        {"chat while running", androidMessage({{"__type", "ChatPushNotification"}, {"ChatID", "c-42"}}), false,
         {QStringLiteral("chatMessage c-42"), QStringLiteral("badges 1 2 3")}, 0},
        {"chat that brought the app up", androidMessage({{"__type", "Chat"}, {"ChatID", "c-42"}}), true, {QStringLiteral("chat tab c-42")}, 0},
        {"chat without id", androidMessage({{"__type", "Chat"}, {"ChatID", ""}}), false, {}, 0},
        {"incoming softphone call", androidMessage({{"__type", "VoipCallNotification"}}), false, {QStringLiteral("softphone 1")}, 0},
        {"call routing", androidMessage({{"__type", "CallRoutingNotification"}}, {{"alert", "Calls go to your mobile"}}), false, {}, 1},
        {"call routing on the silent channel",
         androidMessage({{"__type", "CallRouting"}}, {{"alert", "x"}, {"channel", "silent_channel"}}), false, {}, 0},
        {"unknown type", androidMessage({{"__type", "Weather"}}), false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        shell->alerts.clear();
        // Starts each row from zero known voicemails, so 4 and 5 are both more than known whatever
        // an earlier row left behind.
        User::CurrentUser()->setVoicemailCount(0);
        lastActivated = c.justActivated ? platform::Clock::now().addMSecs(-100) : QDateTime();
        // The reply acknowledges the line, not its effect: the unknown type and the chat without
        // an id get "OK" too.
        EXPECT_EQ(deliver({c.message.toUtf8()}), QStringList{QStringLiteral("OK")});
        // With nothing expected this returns at once, as 0 >= 0. For those rows the pause inside
        // deliver() is what lets an unwanted effect appear.
        waitUntil([&] { return seen.size() >= c.expected.size(); }, 3000);
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(int(shell->alerts.size()), c.alerts);
    }
    // Holds because the last row shows no alert; a row with an alert added at the end would break
    // it.
    EXPECT_EQ(shell->alerts.size(), 0u);
}

TEST_F(PushTest, ACallRoutingAlertShowsItsTextForFiveSeconds) {
    signIn();
    // The alert is an empty object instead of a string, so the text shown has to come from the
    // payload's contentText.
    deliver({androidMessage({{"__type", "CallRouting"}, {"contentText", "Routed to voicemail"}}, {{"alert", QJsonObject{}}}).toUtf8()});
    ASSERT_EQ(shell->alerts.size(), 1u);
    EXPECT_EQ(shell->alerts[0].message, QStringLiteral("Routed to voicemail"));
    EXPECT_EQ(shell->alerts[0].autoCloseDelayMs, 5000);
}

TEST_F(PushTest, TheAppWasBroughtUpOnlyWithinASecondOfActivation) {
    signIn();
    // Pins the edge as strictly less than 1000 ms: 999 opens the history tab, 1000 does not.
    for (const auto& [ms, opens] : QList<QPair<int, bool>>{{999, true}, {1000, false}}) {
        seen.clear();
        lastActivated = platform::Clock::now().addMSecs(-ms);
        // Called directly, without the socket and its waits, so little time passes between setting
        // `lastActivated` and the handler reading the clock.
        NotificationHandler::Instance().onNotification(androidMessage({{"__type", "MissedCall"}}));
        EXPECT_EQ(seen.contains(QStringLiteral("history tab")), opens) << ms;
    }
}

TEST_F(PushTest, HostileMessagesAreDroppedAndChangeNothing) {
    signIn();
    support::RecordingTarget log;
    // 307200 bytes, which the endpoint refuses. The 200 KiB id in the list below still gets an
    // ordinary reply, so the limit on a line lies between the two.
    const QByteArray huge(300 * 1024, 'a');
    const QList<QByteArray> bad = {
        "not json",
        "[1,2,3]",
        R"({"nodata":1})",
        R"({"data":{"user_custom":"{\"__type\":\"Chat\",\"ChatID\":\"c1\"}"}})",   // no notification part
        R"({"data":{"user_custom":"{broken","notification":"{}"}})",
        R"({"data":{"values":"[{\"name\":\"other\"}]"}})",                       // no touchAction
        R"({"data":{"values":"{\"name\":\"touchAction\"}"}})",                     // wrong shape
        R"({"data":{"values":"[{\"name\":\"touchAction\",\"params\":[[{\"scheme\":{\"__type\":6.6e98}}]]}]"}})",  // a number as type
        R"({"data":{"user_custom":"{\"__type\":{\"forged\":true},\"ChatID\":\"c1\"}","notification":"{}"}})",
        QByteArray("{\"data\":{\"user_custom\":\"{\\\"__type\\\":\\\"Chat\\\",\\\"ChatID\\\":\\\"") + QByteArray(200 * 1024, 'x') + "\\\"}\"}}",
        "\xff\xfe",
    };
    const QStringList replies = deliver(bad);
    // One reply per line shows that the connection survives all of these; a close partway would
    // leave the list short.
    EXPECT_EQ(replies.size(), bad.size());
    EXPECT_EQ(replies.last(), QStringLiteral("ERROR not-utf8"));
    EXPECT_TRUE(seen.isEmpty()) << seen.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(shell->alerts.empty());
    EXPECT_EQ(User::CurrentUser()->VoicemailCount(), 0);
    // Meaningful because signIn() cleared the log after the registration.
    EXPECT_TRUE(primary.requests().isEmpty());

    // A line longer than the endpoint takes ends the connection.
    EXPECT_EQ(deliver({huge}), QStringList{QStringLiteral("ERROR too-long")});
    // The run of x comes from the oversized chat id, so this checks that message content is not
    // copied into the log.
    for (const auto& e : log.entries) EXPECT_FALSE(e.message.contains(QStringLiteral("xxxxxxxxxx")));
}

TEST_F(PushTest, TheIosFormAndPermissionPaths) {
    platform::PlatformProfile::set(platform::PlatformProfile::Kind::IOS);
    // Set before the session opens, so that the refusal is in force when registration would take
    // place.
    HostPushNotifications::setAuthorisation(QStringLiteral("denied"), QStringLiteral("denied"));
    openSession();
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(primary.requestsTo(QStringLiteral("pushnotifications/register")).isEmpty());
    EXPECT_EQ(HostPushNotifications::settingsOpened(), 1);
    // signIn() cannot be used here: it waits for a registration request, and with permission
    // denied none is sent.
    User::setCurrentUser(User::FromJSON(QStringLiteral(R"({"ID":"u1"})")));
    // In this form the type sits at the top level beside `aps`, with no string encoded inside
    // another, and the alert text is taken from aps.alert.
    NotificationHandler::Instance().onNotification(
        jsonText({{"aps", QJsonObject{{"alert", "Your calls now ring your mobile"}}}, {"__type", "CallRoutingNotification"}}));
    ASSERT_EQ(shell->alerts.size(), 1u);
    EXPECT_EQ(shell->alerts[0].message, QStringLiteral("Your calls now ring your mobile"));
    NotificationHandler::Instance().onNotification(jsonText({{"__type", "CallRouting"}}));  // no aps
    // The count stays at one, so the message without `aps` added no alert.
    EXPECT_EQ(shell->alerts.size(), 1u);
}

} // namespace
