/*
 * Checks how the handler makes, loses, retries and gives up its gateway connection, and what
 * becomes of the calls meanwhile. Tests settle an attempt with succeed() or fail(), break a
 * connection with drop(), and move the virtual clock with advance(). A drop with calls starts both
 * quick retries and a retention period, and the calls survive if a retry succeeds before the
 * period ends. The expected numbers of attempts include the first one, made by start() or
 * initialise().
 */
#include "CallHandlerFixture.h"

#include "logging/FileTarget.h"
#include "logging/LogHelper.h"
#include "mediaGateway/ConnectionEvent.h"
#include "mediaGateway/ConnectionState.h"
#include "mediaGateway/PhoneState.h"
#include "platform/runtime/Storage.h"

#include <QFile>

namespace {

using Connection = CallHandlerFixture;

TEST_F(Connection, InitialiseConnectsToTheGatewayWithSessionAndExtensionThenRegistersTheFailoverDevice) {
    LogHelper::resetForTesting();
    handler->initialise(&prefs());
    ASSERT_EQ(gateway.configurations.size(), 1);
    EXPECT_EQ(gateway.configurations[0].server, "pbx.example:8190/SIPGateway");
    EXPECT_EQ(gateway.configurations[0].keepAlivePeriod, 10000);
    // The handler plays both parts: it is the client the gateway reports to and the source of the
    // active calls.
    EXPECT_EQ(gateway.configurations[0].activeCalls, handler.get());
    EXPECT_EQ(gateway.configurations[0].client, handler.get());
    ASSERT_EQ(gateway.connects.size(), 1);
    EXPECT_EQ(gateway.connects[0].sessionId, kSession);
    EXPECT_EQ(gateway.connects[0].sipExtension, "4455");
    EXPECT_EQ(softphone.statusTexts, QStringList{text("Softphone_Connecting")});
    // Initialising only begins the attempt; the handler counts as connected once the gateway
    // reports success.
    EXPECT_FALSE(handler->isConnected());
    EXPECT_FALSE(handler->UseWcfCallControl());  // no session data: the gateway carries the commands

    gateway.succeed();
    EXPECT_TRUE(handler->isConnected());
    EXPECT_TRUE(handler->softphoneRunning());
    EXPECT_EQ(softphone.StatusText(), text("Softphone_Connected"));
    EXPECT_EQ(stateEvents, 1);
    EXPECT_TRUE(audio.log.contains("sipConnected"));
    // The device is sent on success, not with the attempt, and is the only command of a fresh
    // connection.
    EXPECT_EQ(gateway.commands, (QList<Command>{{"SetFailOverDevice", {"2040"}}}));

    QFile log(platform::Storage::resolve(FileTarget::CurrentLogPath()));
    // Asserted, because with a log that cannot be opened the check for the session id would pass
    // on empty content.
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(log.readAll().contains(kSession.toUtf8()));  // the session id is never logged
    LogHelper::resetForTesting();
}

TEST_F(Connection, GatewayAddressAndExtensionComeFromTheSettingsOrTheUser) {
    // The override replaces the host alone; the port and path stay as in the default address.
    prefs().SipHostOverride = QStringLiteral("gw.example");
    // With no endpoint set, the extension is looked up among the user's numbers: 2040 is passed
    // over as a desk phone, and 4460 comes before 4470.
    prefs().SoftphoneEndpoint = QString();
    user->setNumbers({ownNumber("2040", DestinationTypes::Desk), ownNumber("4460", DestinationTypes::Softphone2),
                      ownNumber("4470", DestinationTypes::Softphone)});
    handler->initialise(&prefs());
    EXPECT_EQ(gateway.configurations.last().server, "gw.example:8190/SIPGateway");
    EXPECT_EQ(gateway.connects.last().sipExtension, "4460");  // the first of a softphone kind
    EXPECT_EQ(handler->getSipExtension(), "4460");
}

TEST_F(Connection, NoAttemptWithoutExtensionOrSessionOrWhenNeverStarted) {
    handler->connect();  // no preferences applied yet
    EXPECT_TRUE(gateway.connects.isEmpty());

    // The extension and the session are checked separately, each with its own status text. The
    // endpoint is put back below before the session is cleared, so that the second text can only
    // come from the missing session.
    prefs().SoftphoneEndpoint = QString();
    handler->initialise(&prefs());
    EXPECT_EQ(softphone.StatusText(), text("Softphone_NoEndpoint"));
    prefs().SoftphoneEndpoint = QStringLiteral("4455");
    WCF::Instance().setSessionID(QString());
    handler->connect();
    EXPECT_EQ(softphone.StatusText(), text("SessionNotInitialised"));
    EXPECT_TRUE(gateway.connects.isEmpty());
}

TEST_F(Connection, FailoverDeviceIsSentOnlyWhenThereIsOneOtherThanTheSoftphone) {
    // "(primary)" stands for the desk phone, so it gives 2040 or, without one, nothing. 4455 is
    // the softphone's own extension and cannot be its own failover. A plain number is sent only
    // while it is among the user's numbers, and an empty setting sends nothing.
    struct Case {
        QString device;
        bool hasDesk;
        QVariantList sent;
    };
    // The user's mobile is theirs; 07700900002 was once theirs and is no more.
    const std::vector<Case> cases{{"(primary)", true, {"2040"}},
                                  {"(primary)", false, {}},
                                  {"4455", true, {}},
                                  {"07700900001", true, {"07700900001"}},
                                  {"07700900002", true, {}},
                                  {"", true, {}}};
    for (const Case& c : cases) {
        prefs().SoftphoneFailoverDevice = c.device;
        QList<ContactNumber*> numbers{ownNumber("07700900001", DestinationTypes::Mobile)};
        if (c.hasDesk) numbers.prepend(ownNumber("2040", DestinationTypes::Desk));
        user->setNumbers(numbers);
        gateway.commands.clear();
        // From the second row on, the connection of the row before is still up. The device goes
        // out when a connection succeeds, so each row needs a fresh attempt.
        handler->initialise(&prefs(), true);
        gateway.succeed();
        // An empty list means no command at all, not a command without arguments, so that case is
        // checked apart.
        EXPECT_EQ(gateway.commands.isEmpty(), c.sent.isEmpty()) << c.device.toStdString();
        if (!c.sent.isEmpty()) {
            EXPECT_EQ(gateway.commands, (QList<Command>{{"SetFailOverDevice", c.sent}}));
        }
    }
}

TEST_F(Connection, ConnectWhileConnectedWaitsUnlessForcedThenStartsAfresh) {
    start();
    // Not forced, so the working connection is left alone: no attempt and no change of status.
    handler->connect();
    EXPECT_EQ(gateway.connects.size(), 1);
    EXPECT_TRUE(softphone.statusTexts.isEmpty());

    handler->connect(true);
    // The old connection is closed before the new attempt begins, which is also why the two status
    // texts come in that order.
    EXPECT_EQ(gateway.disconnects, 1);
    EXPECT_EQ(softphone.statusTexts, (QStringList{text("Softphone_Disconnected"), text("Softphone_Connecting")}));
    EXPECT_TRUE(audio.log.contains("callStopped"));
    EXPECT_EQ(gateway.connects.size(), 2);
    // The suppress flag is clear again: a drop with a call now reconnects.
    gateway.succeed();
    // The call is needed for the check: a drop without calls is not followed by a quick reconnect.
    handler->OnCallRequest(QStringLiteral("c1"), QStringLiteral("2050"));
    gateway.drop();
    EXPECT_EQ(softphone.StatusText(), text("Softphone_Reconnecting"));
}

TEST_F(Connection, ADropWithCallsReconnectsQuicklyAndKeepsTheCalls) {
    start();
    incomingInCall(QStringLiteral("c1"));
    incomingInCall(QStringLiteral("c2"), QStringLiteral("2050"));
    clearRecords();
    gateway.drop();
    EXPECT_EQ(softphone.StatusText(), text("Softphone_Reconnecting"));
    // The calls are kept through the drop, but none of them counts as having the audio any more.
    EXPECT_TRUE(handler->CurrentAudioCallId().isEmpty());
    // Attempt 1 was made by start(). Each failure sets up the next try 100 ms later, so attempts
    // 2, 3 and 4 come at 100, 200 and 300 ms. The last is left open for succeed() to settle.
    for (int attempt = 2; attempt <= 4; ++attempt) {
        advance(100);
        ASSERT_EQ(gateway.connects.size(), attempt);
        EXPECT_EQ(gateway.configurations.last().keepAlivePeriod, 3000);  // asked for while calls wait
        if (attempt < 4) gateway.fail();
    }
    gateway.succeed();
    EXPECT_EQ(calls(), (QStringList{"c1:120", "c2:120"}));
    EXPECT_EQ(softphone.StatusText(), text("Softphone_Connected"));
    EXPECT_EQ(gateway.commands, (QList<Command>{{"SetFailOverDevice", {"2040"}}}));
    // The calls kept their states across the gap, so listeners hear nothing about them.
    EXPECT_TRUE(events.isEmpty());

    // Count and delay start again: the next drop is retried after 100 ms, and the connection
    // object keeps the period it was made with.
    gateway.drop();
    advance(99);
    EXPECT_EQ(gateway.connects.size(), 4);
    advance(1);
    EXPECT_EQ(gateway.connects.size(), 5);
    EXPECT_EQ(gateway.keepAlivePeriod, 10000);
}

TEST_F(Connection, AttemptsBackOffAfterFiftyQuickOnes) {
    // The 62 gaps add up to 5000 + 510000 + 1024000 = 1539000 ms, far beyond the 10000 ms after
    // which the retention test below sees its calls dropped. Without this setting the call would
    // be gone long before the longest gaps.
    prefs().SoftphoneCallRetentionMilliseconds = 100000000;
    start();
    incomingInCall(QStringLiteral("c1"));
    gateway.autoFail = true;
    gateway.drop();
    // The first gap is measured from the drop, the later ones from the attempt before.
    qint64 last = platform::Clock::nowMs();
    QList<qint64> gaps;
    while (gaps.size() < 62) {
        advance(100);
        // The attempt of start() is no retry, hence the -1 here and the +1 in the index below. The
        // inner loop takes in every attempt made since the last step.
        while (gateway.connects.size() - 1 > gaps.size()) {
            const qint64 at = gateway.connects.at(gaps.size() + 1).atMs;
            gaps << at - last;
            last = at;
        }
    }
    QList<qint64> expected;
    for (int i = 0; i < 50; ++i) expected << 100;
    // Doubling from 2000 to 256000 gives 8 gaps, 58 with the 50 quick ones; the remaining 4 stay
    // at the ceiling of 256000.
    for (qint64 d = 2000; d <= 256000; d *= 2) expected << d;
    while (expected.size() < 62) expected << 256000;
    // The timer runs on the virtual clock: each gap is exact, up to the 100 ms steps of the loop.
    for (qsizetype i = 0; i < expected.size(); ++i) EXPECT_LE(qAbs(gaps[i] - expected[i]), 100) << i;
    EXPECT_EQ(calls(), QStringList{"c1:120"});
}

TEST_F(Connection, CallsAreDroppedAfterTheRetentionWithTheirAudioAndAnnouncedAsEnded) {
    start();
    incomingInCall(QStringLiteral("c1"));
    // Gives the first call running audio, so that dropping the calls has something to stop.
    handler->OnInCall(QStringLiteral("mic-1"), QStringLiteral("spk-1"));
    incomingInCall(QStringLiteral("c2"));
    // The list will be empty by the time of the checks; these pointers keep the dropped calls
    // readable.
    const QList<SipCallPtr> before = handler->CallList();
    int errors = 0;
    QString errorText;
    // A copy of the events as they stood when the error arrived. It must be empty afterwards,
    // which proves that the error came before the calls were announced as ended.
    QStringList eventsAtError;
    QStringList callsSeenByEvents;
    softphone.addEventListener(QString::fromLatin1(SIPCallHandler::CONNECTION_ERROR), [&](platform::Event& e) {
        ++errors;
        errorText = static_cast<ErrorEvent&>(e).text();
        eventsAtError = events;
    });
    // Records how many calls a listener finds during each event: "0" both times shows that the
    // whole list was emptied before the first announcement.
    softphone.addEventListener(QString::fromLatin1(SipCallEvent::CALL_STATE_CHANGED),
                               [&](platform::Event&) { callsSeenByEvents << QString::number(handler->CallCount()); });
    events.clear();
    audio.log.clear();
    gateway.autoFail = true;
    gateway.drop();
    advance(5000);
    gateway.drop();  // a further drop does not restart the retention
    const int attemptsBefore = int(gateway.connects.size());
    // The period runs from the first drop: 5000 + 4999 = 9999 ms leaves the calls in place and one
    // more millisecond ends them. Had the second drop restarted it, they would last until 15000
    // ms.
    advance(4999);
    EXPECT_EQ(calls(), (QStringList{"c1:120", "c2:120"}));
    EXPECT_TRUE(events.isEmpty());
    advance(1);
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_EQ(handler->CurrentCall(), nullptr);
    // Each dropped call is announced once as ended from here, after the list is empty and after
    // the connection error (the call screen shows its message on that error).
    EXPECT_EQ(events, (QStringList{"c1:150", "c2:150"}));
    EXPECT_EQ(callsSeenByEvents, (QStringList{"0", "0"}));
    EXPECT_TRUE(eventsAtError.isEmpty());
    for (const SipCallPtr& c : before) {
        EXPECT_EQ(c->PhoneState(), QString::fromLatin1(PhoneState::READY));
        EXPECT_EQ(c->CallEndState(), CallState::CANCELLED);
    }
    EXPECT_TRUE(audio.log.contains("callStopped"));
    EXPECT_GE(softphone.runningModeResets, 1);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(errorText, text("SoftphoneConnectionFailed"));
    EXPECT_GT(gateway.connects.size(), attemptsBefore);  // one more attempt went with the event
    // Retries and timers get another minute, in which the same calls must not be announced again.
    advance(60000);
    EXPECT_EQ(events, (QStringList{"c1:150", "c2:150"}));  // announced once
}

TEST_F(Connection, ADropWithoutCallsWaitsForTheNextConnect) {
    start();
    gateway.drop();
    EXPECT_NE(softphone.StatusText(), text("Softphone_Reconnecting"));
    advance(20000);
    EXPECT_EQ(gateway.connects.size(), 1);  // nobody listens for the connection error: no attempt

    int errors = 0;
    // The attempt at the end of the retention depends on somebody listening for the error. With
    // this listener, 10000 ms after a drop are enough, where 20000 ms without one brought nothing.
    softphone.addEventListener(QString::fromLatin1(SIPCallHandler::CONNECTION_ERROR), [&](platform::Event&) { ++errors; });
    handler->connect();
    gateway.drop();
    advance(10000);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(gateway.connects.size(), 3);  // the connect above and the one attempt of the retention
}

TEST_F(Connection, ARequestedDisconnectKeepsTheCallsAndMakesNoAttempt) {
    start();
    incomingInCall(QStringLiteral("c1"));
    handler->disconnect();
    EXPECT_FALSE(handler->isReady());
    EXPECT_EQ(softphone.StatusText(), text("Softphone_Disconnected"));
    // Six times the retention period passes. A requested disconnect starts neither the retries nor
    // the period, so the call is still listed.
    advance(60000);
    EXPECT_EQ(calls(), QStringList{"c1:120"});
    EXPECT_EQ(gateway.connects.size(), 1);
    handler->disconnect();  // not connected: nothing
    EXPECT_EQ(gateway.disconnects, 1);
}

TEST_F(Connection, TheRestClientsHostSwitchReconnects) {
    start();
    // Only a change of host matters here; a plain success of the REST client leaves the gateway
    // connection as it is.
    WCF::Instance().dispatchEvent(ConnectionEvent(QString::fromLatin1(ConnectionState::SUCCESS)));
    EXPECT_EQ(gateway.connects.size(), 1);
    WCF::Instance().dispatchEvent(ConnectionEvent(QString::fromLatin1(ConnectionState::CHANGED)));
    EXPECT_EQ(gateway.disconnects, 1);
    EXPECT_EQ(gateway.connects.size(), 2);
    handler->initialise(&prefs());  // listens once, however often it is initialised
    EXPECT_EQ(gateway.connects.size(), 3);
    // Brings the connection up first, so that the change replaces a working one. A single listener
    // makes attempt 4; a second registration would show up as a fifth.
    gateway.succeed();
    WCF::Instance().dispatchEvent(ConnectionEvent(QString::fromLatin1(ConnectionState::CHANGED)));
    EXPECT_EQ(gateway.connects.size(), 4);
}

TEST_F(Connection, RestoreResetAndADisabledSoftphone) {
    prefs().IsSoftphoneEnabled = false;
    handler->initialise(&prefs());
    handler->restore();
    EXPECT_TRUE(gateway.connects.isEmpty());

    prefs().IsSoftphoneEnabled = true;
    handler->initialise(&prefs());
    gateway.succeed();
    handler->restore();  // connected: a fresh connection
    EXPECT_EQ(gateway.connects.size(), 2);
    gateway.succeed();
    // No initialise() follows, so restore() has to look at the setting as it is now, not as it was
    // when the handler was set up.
    prefs().IsSoftphoneEnabled = false;  // turned off in the settings since
    handler->restore();
    EXPECT_EQ(gateway.connects.size(), 2);

    // The new connection has sent its failover device, which would otherwise stand before the
    // Close.
    gateway.commands.clear();
    handler->reset();
    EXPECT_EQ(gateway.commands, (QList<Command>{{"Close", {}}}));
    gateway.drop();
    handler->reset();  // down: nothing goes
    EXPECT_EQ(gateway.commands.size(), 1);
}

TEST_F(Connection, CallListInvariantsAndLookups) {
    // Builds a call with nothing but an id, as the list rules below depend on ids alone.
    auto make = [](const char* id) {
        auto c = std::make_shared<SipCall>();
        c->setCallID(QString::fromLatin1(id));
        return c;
    };
    handler->addCall(make("a"));
    EXPECT_FALSE(handler->HasMultipleCalls());
    handler->addCall(make("b"));
    handler->addCall(make("c"));
    EXPECT_TRUE(handler->HasMultipleCalls());
    // The newest call becomes the current one.
    EXPECT_EQ(handler->CurrentCallId(), "c");
    handler->removeCall(QStringLiteral("c"));
    // When the current call goes, the first in the list takes over, not the one added just before:
    // with a and b left it is a.
    EXPECT_EQ(handler->CurrentCallId(), "a");  // the first remaining
    EXPECT_EQ(handler->CurrentCall()->CallID(), "a");
    handler->removeCall(QStringLiteral("zzz"));
    EXPECT_TRUE(handler->HasMultipleCalls());
    // An id held twice is ambiguous, so findCall returns null rather than pick one, even when it
    // may adopt. The count below goes by entries, not ids: a, b and a make 3.
    handler->addCall(make("a"));  // two calls under one id: neither is found
    EXPECT_EQ(handler->findCall(QStringLiteral("a")), nullptr);
    EXPECT_EQ(handler->findCall(QStringLiteral("a"), true), nullptr);
    EXPECT_EQ(handler->NumberOfActiveCalls(), 3);

    handler->resetCallState();
    handler->addCall(make("new"));
    EXPECT_EQ(handler->findCall(QStringLiteral("new"), true)->CallID(), "new");  // never adopts itself
    // With true as second argument, an unknown id is given to the waiting placeholder: "new"
    // becomes g1, and the current id follows, so it does not point at a name that is gone.
    SipCallPtr adopted = handler->findCall(QStringLiteral("g1"), true);
    ASSERT_NE(adopted, nullptr);
    EXPECT_EQ(adopted->CallID(), "g1");
    EXPECT_EQ(handler->CurrentCallId(), "g1");
    // Removing g1 leaves the list empty, which shows that the adoption renamed the placeholder and
    // did not add a second call. The current id and call are cleared with it.
    handler->removeCall(QStringLiteral("g1"));
    EXPECT_FALSE(handler->HasCall());
    EXPECT_TRUE(handler->CurrentCallId().isEmpty());
    EXPECT_EQ(handler->CurrentCall(), nullptr);
}

} // namespace
