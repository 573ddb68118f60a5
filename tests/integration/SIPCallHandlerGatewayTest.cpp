/*
 * Runs a SIPCallHandler and a real ConnectionManager against a simulated media gateway, and checks
 * what a user of the softphone would see. Commands leave through the handler, and the gateway's
 * reports come back later, so the tests poll for a state and then compare the records: the
 * gateway's command names, the "id:state" strings in events, and the logs of the audio, shell,
 * display and softphone doubles. Settings go into the shared Preferences before the handler is
 * initialised. The clock, the keep-awake flag, the WCF instance, the current user and the
 * preferences are shared by the whole process, so the fixture sets up or resets what it touches
 * around a test.
 */
#include "SIPCallHandler.h"

#include "SimulatorProcess.h"

#include "Preferences.h"
#include "User.h"
#include "UserCredentials.h"
#include "WCF.h"
#include "dto/ContactNumber.h"
#include "enums/DestinationTypes.h"
#include "events/ErrorEvent.h"
#include "events/SipCallEvent.h"
#include "events/TransferStates.h"
#include "mediaGateway/CallState.h"
#include "mediaGateway/ConnectionManager.h"
#include "mediaGateway/MediaConnection.h"
#include "platform/net/HttpService.h"
#include "platform/rtmp/AudioPacketSource.h"
#include "platform/rtmp/NetStream.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunningMode.h"
#include "platform/ui/ResourceManager.h"
#include "support/FakeGateway.h"
#include "support/FakeQsvServer.h"
#include "support/RecordingAudio.h"
#include "support/RecordingDisplayHandler.h"
#include "support/RecordingShell.h"
#include "support/RecordingSoftphone.h"
#include "support/DeskPhoneUser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Packets of a made-up codec, numbered, standing for the microphone.
class NumberedPackets : public platform::rtmp::AudioPacketSource {
public:
    // The same byte opens the payloads that send builds, so the header and the packets agree.
    quint8 audioTagHeader() const override { return 0xB2; }
    void attached() override {}
    void detached() override {}
    // The payload is the header byte followed by the number in decimal digits: send(7) gives the
    // byte and "7", send(20) the byte and "20". A receiver can therefore tell from the ending
    // which packet it got.
    void send(int n) { emit packetReady(QByteArray(1, char(0xB2)) + QByteArray::number(n), 20, 0); }
};

// Gives the keep-awake back as the facade does, so that a test sees it released.
class KeepAwakeSoftphone : public support::RecordingSoftphone {
public:
    void resetRunningMode() override {
        support::RecordingSoftphone::resetRunningMode();
        platform::RunningMode::setKeepAwake(false);
    }
};

// The call handler and the client's real media-gateway connection against the simulator's
// gateway over loopback RTMP; the facade, the audio and the shell are recording doubles.
class SIPCallHandlerGatewayTest : public ::testing::Test {
protected:
    // The order matters: the gateway has to be listening before its address is copied into the
    // preferences, and the connection has to exist before the handler that is built on it.
    void SetUp() override {
        platform::Clock::useReal();
        // A fatal failure here skips the test body, but TearDown still runs; resetting the empty
        // handler and connection pointers then does nothing.
        ASSERT_TRUE(gateway.started);
        // Short delays keep an answer (50 ms) and a ring-out (300 ms) far inside the 8 s that a
        // wait allows.
        gateway.answerDelayMs = 50;
        gateway.ringOutMs = 300;
        WCF::resetInstance();
        WCF::Instance().initialise(QStringLiteral("127.0.0.1"));
        WCF::Instance().setSessionID(QStringLiteral("sess-rtmp-1"));
        Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
        p.IsSoftphoneEnabled = true;
        p.SoftphoneEndpoint = QStringLiteral("4455");
        p.SipPort = gateway.sipPort();
        support::installDeskPhoneUser(false);
        connection = std::make_unique<ConnectionManager>();
        handler = std::make_unique<SIPCallHandler>(softphone, audio, *connection);
        softphone.handler = handler.get();
        softphone.display = &display;
        // Keeps the state reports in the order they arrive, as in "g1:120" for call g1 in state
        // 120, so that a test can compare the whole history and not just the last state.
        softphone.addEventListener(QString::fromLatin1(SipCallEvent::CALL_STATE_CHANGED), [this](platform::Event& e) {
            auto& call = static_cast<SipCallEvent&>(e);
            events << call.CallID + QLatin1Char(':') + QString::number(call.State);
        });
    }
    // The handler goes before the connection it was built on. The posted deferred deletes are
    // delivered by hand at the end, so that objects released with deleteLater during the teardown
    // do not live on into the next test.
    void TearDown() override {
        platform::Clock::useReal();
        platform::RunningMode::setKeepAwake(false);
        handler.reset();
        connection.reset();
        User::setCurrentUser(nullptr);
        WCF::resetInstance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The result has to be checked by the caller, which the tests do with ASSERT_TRUE, so that a
    // condition not met within ms milliseconds ends the test there.
    static bool waitUntil(const std::function<bool()>& done, int ms = 8000) {
        return support::FakeQsvServer::waitUntil(done, ms);
    }
    // Tests that need other settings, such as a retention time or the virtual clock, set them
    // before calling this. The ASSERT inside leaves this helper alone, not the test that called
    // it.
    void startRegistered() {
        handler->initialise(&Preferences::GetCurrentPreferences(QStringLiteral("test")));
        ASSERT_TRUE(waitUntil([&] { return handler->isConnected() && handler->isReady(); }));
    }
    static Preferences& prefs() { return Preferences::GetCurrentPreferences(QStringLiteral("test")); }
    static QString text(const char* key) {
        return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
    }
    // An unknown call gives -1, which matches none of the states awaited here, so a wait can poll
    // for a call that does not exist yet or is already gone.
    int stateOf(const QString& id) {
        SipCallPtr c = handler->findCall(id);
        return c ? c->State() : -1;
    }

    // Members are destroyed from last to first, so the doubles and the gateway outlive the handler
    // and the connection even without the resets in TearDown.
    support::FakeGateway gateway;
    support::RecordingShell shell;
    KeepAwakeSoftphone softphone;
    support::RecordingAudio audio;
    support::RecordingDisplayHandler display;
    std::unique_ptr<ConnectionManager> connection;
    std::unique_ptr<SIPCallHandler> handler;
    QStringList events;
};

TEST_F(SIPCallHandlerGatewayTest, RegistersWithSessionAndExtensionAndTheFailoverDevice) {
    startRegistered();
    EXPECT_EQ(gateway.lastExtension(), "4455");
    EXPECT_EQ(gateway.lastSessionId(), "sess-rtmp-1");
    // Being ready does not mean that this command has already arrived, so it is awaited; front()
    // below needs a list that is not empty.
    ASSERT_TRUE(waitUntil([&] { return gateway.commandNames().contains("SetFailOverDevice"); }));
    EXPECT_EQ(gateway.commands().front().args, QVariantList{"2040"});
    EXPECT_EQ(softphone.StatusText(),
              platform::ResourceManager::Instance().getString("resources", "Softphone_Connected"));
}

// Follows one outgoing call through its whole life. In the history compared at the end, 80 is the
// hold, the second 120 the retrieve and 130 the gateway's report of the end.
TEST_F(SIPCallHandlerGatewayTest, AColleagueAnswersThenTheCallIsHeldRetrievedAndEnded) {
    startRegistered();
    ASSERT_NE(handler->call(QStringLiteral("2001")), nullptr);
    ASSERT_TRUE(waitUntil([&] { return stateOf("g1") == CallState::IN_CALL; }));
    EXPECT_EQ(handler->CurrentCallId(), "g1");
    EXPECT_TRUE(audio.log.contains("callStarted spk-g1 mic-g1"));
    EXPECT_EQ(display.connected, QStringList{"g1"});

    handler->hold(QStringLiteral("g1"));
    ASSERT_TRUE(waitUntil([&] { return stateOf("g1") == CallState::LOCAL_HELD; }));
    // The held state is the gateway's confirmation, so the mark of a hold under way must be gone
    // by the time it shows.
    EXPECT_FALSE(handler->findCall("g1")->HoldInProgress());
    handler->retrieve(QStringLiteral("g1"));
    ASSERT_TRUE(waitUntil([&] { return stateOf("g1") == CallState::IN_CALL; }));
    handler->endCall(QStringLiteral("g1"));
    // endCall drops the call at once, so no wait is needed here. The gateway's 130 comes later,
    // for an id the handler no longer holds, and still reaches the listeners.
    EXPECT_FALSE(handler->HasCall());
    ASSERT_TRUE(waitUntil([&] { return events.contains("g1:130"); }));  // the gateway's own end report
    EXPECT_EQ(events, (QStringList{"g1:10", "g1:30", "g1:70", "g1:120", "g1:80", "g1:120", "g1:130"}));
    EXPECT_EQ(gateway.commandNames(), (QStringList{"SetFailOverDevice", "Call", "Hold", "Retrieve", "HangUp"}));
}

// The busy extension ends g1 with state 160. The one that is not answered ends g2 with 150 after
// the gateway's 300 ms of ringing. Only g2 was alerted, since a busy call does not ring.
TEST_F(SIPCallHandlerGatewayTest, BusyAndRingingOutEndTheCall) {
    startRegistered();
    handler->call(QStringLiteral("2003"));
    ASSERT_TRUE(waitUntil([&] { return events.contains("g1:160"); }));
    EXPECT_FALSE(handler->HasCall());
    handler->call(QStringLiteral("2002"));
    ASSERT_TRUE(waitUntil([&] { return events.contains("g2:150"); }));
    EXPECT_FALSE(handler->HasCall());
    EXPECT_EQ(softphone.alerted, QStringList{"g2"});  // it rang
}

TEST_F(SIPCallHandlerGatewayTest, AColleagueCallsAndTheUserAnswers) {
    startRegistered();
    const QString id = gateway.callUser(QStringLiteral("2001"));
    // Waits for the caller's name as well as for the call, so that the checks below do not run on
    // a call that is still without its name.
    ASSERT_TRUE(waitUntil([&] {
        SipCallPtr c = handler->findCall(id);
        return c && c->DisplayName() == QLatin1String("Alex Morgan");
    }));
    EXPECT_EQ(shell.callTabShown, 1);
    EXPECT_EQ(display.connecting, QStringList{id});
    handler->answer(id);
    ASSERT_TRUE(waitUntil([&] { return stateOf(id) == CallState::IN_CALL; }));
    // This time the far end hangs up: the handler has to drop the call on the gateway's report
    // alone, without an endCall of its own.
    gateway.hangUp(id);
    ASSERT_TRUE(waitUntil([&] { return !handler->HasCall(); }));
}

TEST_F(SIPCallHandlerGatewayTest, CallsAreKeptThroughAShortOutage) {
    startRegistered();
    handler->call(QStringLiteral("2001"));
    ASSERT_TRUE(waitUntil([&] { return stateOf("g1") == CallState::IN_CALL; }));
    // Cuts the link while the gateway goes on listening. The test never calls connect, so the
    // return of the connection is the handler's own doing.
    gateway.dropLinks();
    ASSERT_TRUE(waitUntil([&] { return !handler->isConnected(); }));
    EXPECT_EQ(handler->CallCount(), 1);
    // Asks both ends, so that the check does not pass on a link that one side alone takes for
    // open.
    ASSERT_TRUE(waitUntil([&] { return handler->isConnected() && gateway.connectedClients() == 1; }));
    EXPECT_EQ(handler->CallCount(), 1);
    EXPECT_EQ(gateway.commandNames().count("SetFailOverDevice"), 2);  // registered again
    handler->endCall(QStringLiteral("g1"));
    // The hang-up arriving at the gateway shows that the kept call can still be controlled over
    // the new link.
    ASSERT_TRUE(waitUntil([&] { return gateway.commandNames().contains("HangUp"); }));
}

// Three ways of giving a call away, one after the other on the same handler, so each also shows
// that the one before left no transfer state behind.
TEST_F(SIPCallHandlerGatewayTest, TransfersAndHandOffReportBack) {
    startRegistered();
    handler->call(QStringLiteral("2001"));
    ASSERT_TRUE(waitUntil([&] { return stateOf("g1") == CallState::IN_CALL; }));
    // g1 is marked for transfer first and g2 is the enquiry call to the colleague.
    // completeTransfer without a number then joins the two, and both leave the handler.
    handler->startAnnouncedTransfer(QStringLiteral("g1"));
    handler->call(QStringLiteral("2001"));
    ASSERT_TRUE(waitUntil([&] { return stateOf("g2") == CallState::IN_CALL; }));
    handler->completeTransfer();
    ASSERT_TRUE(waitUntil([&] { return !handler->HasCall(); }));
    EXPECT_EQ(handler->TransferState(), TransferStates::None);

    handler->call(QStringLiteral("2001"));
    ASSERT_TRUE(waitUntil([&] { return stateOf("g3") == CallState::IN_CALL; }));
    handler->startBlindTransfer(QStringLiteral("g3"));
    handler->completeTransfer(QStringLiteral("2003"));  // busy
    // This wait counts on the announced transfer above having raised no alert; an older alert
    // would satisfy it at once.
    ASSERT_TRUE(waitUntil([&] { return !shell.alerts.empty(); }));
    EXPECT_EQ(shell.alerts.back().message,
              platform::ResourceManager::Instance().getString("resources", "Softphone_UserBusy"));
    EXPECT_EQ(handler->TransferState(), TransferStates::None);
    // A failed blind transfer does not lose the call: g3 is left on hold, and it has to be
    // retrieved before it can be handed off.
    ASSERT_TRUE(waitUntil([&] { return stateOf("g3") == CallState::LOCAL_HELD; }));
    handler->retrieve(QStringLiteral("g3"));
    ASSERT_TRUE(waitUntil([&] { return stateOf("g3") == CallState::IN_CALL; }));
    handler->handoff();  // any call report in between would clear the pending hand-off
    ASSERT_TRUE(waitUntil([&] { return !handler->HasCall(); }));
    // The busy alert is still in the list, so the hand-off message is looked for at the end.
    EXPECT_EQ(shell.alerts.back().message,
              platform::ResourceManager::Instance().getString("resources", "SoftphoneHandoffMessage"));
}

// Sends malformed callbacks on a live link while g1 is in a call. Several would change g1 if they
// were taken at face value: the 130 with extra arguments would end it, and "hold" would hold it if
// callbacks could reach the handler's commands by name.
TEST_F(SIPCallHandlerGatewayTest, MangledCallbacksOverTheWireLeaveTheHandlerConsistent) {
    startRegistered();
    handler->call(QStringLiteral("2001"));
    ASSERT_TRUE(waitUntil([&] { return stateOf("g1") == CallState::IN_CALL; }));
    gateway.sendCallback(QStringLiteral("OnCallStateChanged"), {"g1"});                       // too few
    gateway.sendCallback(QStringLiteral("OnCallStateChanged"), {"g1", 130, "x", "extra"});    // too many
    gateway.sendCallback(QStringLiteral("OnCallStateChanged"), {QVariantMap{}, "abc"});       // mistyped
    gateway.sendCallback(QStringLiteral("OnCallRequest"), {});
    gateway.sendCallback(QStringLiteral("OnContactMatch"), {"g1", "not an object"});
    gateway.sendCallback(QStringLiteral("OnCallInfo"), {"{not json"});
    gateway.sendCallback(QStringLiteral("hold"), {"g1"});                                     // a command's name
    gateway.sendCallback(QStringLiteral("OnTransferStateChanged"), {"g1", 404});
    gateway.sendCallback(QStringLiteral("OnCallStateChanged"), {"zz", 120});                  // unknown call
    // The last callback serves as the marker: callbacks on one link arrive in order, so once
    // "zz:120" is seen, the ones before it have been dealt with. The report for the unknown id is
    // passed to the listeners but creates no call, hence the count of 1.
    ASSERT_TRUE(waitUntil([&] { return events.contains("zz:120"); }));
    EXPECT_EQ(handler->CallCount(), 1);
    EXPECT_EQ(stateOf("g1"), CallState::IN_CALL);
    EXPECT_TRUE(handler->isConnected());
    handler->endCall(QStringLiteral("g1"));
    EXPECT_FALSE(handler->HasCall());
}

TEST_F(SIPCallHandlerGatewayTest, TheEchoExtensionPlaysTheUsersOwnStreamBack) {
    startRegistered();
    handler->call(QStringLiteral("2999"));
    ASSERT_TRUE(waitUntil([&] { return stateOf("g1") == CallState::IN_CALL; }));
    ASSERT_TRUE(audio.log.contains("callStarted spk-g1 mic-g1"));
    // The streams the gateway named, as the audio part opens them.
    platform::rtmp::NetConnection* link = connection->NetworkConnection().netConnection();
    ASSERT_NE(link, nullptr);
    platform::rtmp::NetStream speaker(link), microphone(link);
    QList<QByteArray> heard;
    // Collects the payloads in order of arrival; the receiver is set before play so that no early
    // packet is missed.
    speaker.setAudioReceiver([&](const QByteArray& payload, quint32) { heard << payload; });
    speaker.play(QStringLiteral("spk-g1"));
    NumberedPackets source;
    microphone.attachAudio(&source);
    microphone.publish(QStringLiteral("mic-g1"));
    // Sending starts after the gateway has accepted the stream, because the test expects all 20
    // packets back.
    ASSERT_TRUE(waitUntil([&] { return microphone.publishing(); }));
    QTest::qWait(100);  // the play request is in as well
    for (int n = 1; n <= 20; ++n) source.send(n);
    ASSERT_TRUE(waitUntil([&] { return heard.size() >= 20; }));
    // With 20 packets sent and 20 echoed, a first one ending in "1" and a last one ending in "20"
    // show that none was lost at either end.
    EXPECT_TRUE(heard.first().endsWith("1"));
    EXPECT_TRUE(heard.last().endsWith("20"));
    EXPECT_EQ(gateway.echoedPackets(), 20);
    // source is declared after microphone and so is destroyed before it; detaching it here keeps
    // the stream from holding a pointer to a source that is gone.
    microphone.attachAudio(nullptr);
}

TEST_F(SIPCallHandlerGatewayTest, TheGatewayKeepAliveFollowsTheConfiguredPeriod) {
    // The virtual clock is set before the handler starts, so that its keep-alive timer runs on it
    // from the beginning.
    platform::Clock::useVirtual();
    startRegistered();
    // These 100 ms are real time, in which the virtual clock stands still, so no keep-alive may
    // come.
    QTest::qWait(100);
    EXPECT_EQ(gateway.keepAlives(), 0);
    // One period is 10000 ms of virtual time: the first step yields one keep-alive and the second
    // step the other. The waits cover the real time the message needs to reach the gateway.
    platform::Clock::advance(10000);
    ASSERT_TRUE(waitUntil([&] { return gateway.keepAlives() == 1; }));
    platform::Clock::advance(10000);
    ASSERT_TRUE(waitUntil([&] { return gateway.keepAlives() == 2; }));
    platform::Clock::useReal();
}

// How the gateway stays away: it stops listening, or it takes connections and rejects every
// softphone's connect.
enum class Outage { Down, Refusing };

// Adds a parameter to the fixture, so that the same test body runs once for each way of staying
// away.
class GatewayOutage : public SIPCallHandlerGatewayTest, public ::testing::WithParamInterface<Outage> {};

TEST_P(GatewayOutage, CallsAreDroppedAfterTheRetentionWithTheirAudioAndAnnouncedAsEnded) {
    // Long enough for a good number of the 100 ms attempts, and short enough to wait out in real
    // time.
    prefs().SoftphoneCallRetentionMilliseconds = 1500;
    startRegistered();
    handler->call(QStringLiteral("2999"));
    ASSERT_TRUE(waitUntil([&] { return stateOf("g1") == CallState::IN_CALL && audio.log.contains("callStarted spk-g1 mic-g1"); }));
    EXPECT_TRUE(platform::RunningMode::keepAwake());
    int errors = 0;
    softphone.addEventListener(QString::fromLatin1(SIPCallHandler::CONNECTION_ERROR), [&](platform::Event&) { ++errors; });
    // Forgets the reports and the audio log of the call's start, so that what is found later comes
    // from the outage.
    events.clear();
    audio.log.clear();
    const qsizetype attemptsBefore = gateway.connectAttempts().size();

    QElapsedTimer outage;
    // Started before the link is cut, so the time measured covers at least the whole retention.
    outage.start();
    if (GetParam() == Outage::Down) {
        gateway.stop();
    } else {
        // Refusing comes before the cut; the other way round, a quick reconnect could slip in and
        // end the outage.
        gateway.setRefusing(true);
        gateway.dropLinks();
    }
    ASSERT_TRUE(waitUntil([&] { return !handler->isConnected(); }));
    EXPECT_EQ(handler->CallCount(), 1);  // kept while it reconnects
    // Keep-awake is already released when the link is lost, although the call itself is still
    // kept.
    EXPECT_FALSE(platform::RunningMode::keepAwake());

    ASSERT_TRUE(waitUntil([&] { return !handler->HasCall(); }, 6000));
    // Taken right after the drop, so that later attempts do not count towards the outage.
    const qsizetype attemptsAtDrop = gateway.connectAttempts().size();
    EXPECT_GE(outage.elapsed(), 1500);
    EXPECT_EQ(events, QStringList{"g1:150"});  // announced once as ended
    EXPECT_TRUE(audio.log.contains("callStopped"));
    EXPECT_FALSE(platform::RunningMode::keepAwake());
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(gateway.connectedClients(), 0);

    if (GetParam() == Outage::Refusing) {
        // The quick attempts of the outage reached the gateway, never closer than their 100 ms
        // (real time: the later steps of the back-off are checked on the virtual clock below).
        // The last one may be the retention's own attempt, which keeps no spacing.
        const QList<qint64> attempts = gateway.connectAttempts().mid(attemptsBefore, attemptsAtDrop - attemptsBefore);
        // 1500 ms at one attempt per 100 ms gives 15, and the retention's own attempt makes 16.
        // The lower bound of 5 leaves room for a slow machine.
        EXPECT_GE(attempts.size(), 5);
        EXPECT_LE(attempts.size(), 16);
        // The loop stops short of the last gap: with 16 attempts it checks i = 1 to 14 and leaves
        // out i = 15, which may belong to the retention's attempt. 95 instead of 100 allows for
        // the rounding of real timers.
        for (qsizetype i = 1; i + 1 < attempts.size(); ++i) EXPECT_GE(attempts[i] - attempts[i - 1], 95) << i;
        gateway.setRefusing(false);
    } else {
        QString error;
        // The preferences are not written again, so the gateway has to come back at the address
        // the handler already has.
        ASSERT_TRUE(gateway.restart(&error)) << error.toStdString();
    }
    // The gateway back: the next connect registers again, with no call left over.
    handler->connect();
    ASSERT_TRUE(waitUntil([&] { return handler->isConnected() && handler->isReady(); }));
    EXPECT_FALSE(handler->HasCall());
    // The new registration must not report the old call a second time.
    EXPECT_EQ(events, QStringList{"g1:150"});
}

// The names end up as the suffix of the test names, so a failure shows which kind of outage it
// was.
INSTANTIATE_TEST_SUITE_P(Stays, GatewayOutage, ::testing::Values(Outage::Down, Outage::Refusing),
                         [](const ::testing::TestParamInfo<Outage>& info) {
                             return info.param == Outage::Down ? std::string("Down") : std::string("Refusing");
                         });

TEST_F(SIPCallHandlerGatewayTest, ReconnectAttemptsReachTheGatewayOnTheBackOffSchedule) {
    // The attempts travel over real loopback RTMP; the handler's timers run on the virtual clock,
    // which stands still while an attempt travels, so the moments the gateway reads show the
    // schedule itself, to its last 256 s steps, in a second or two of real time.
    platform::Clock::useVirtual();
    // The whole schedule adds up to 5000 + 510000 + 512000 = 1027000 ms, far below this retention,
    // so the call is not dropped midway.
    prefs().SoftphoneCallRetentionMilliseconds = 100000000;
    startRegistered();
    handler->call(QStringLiteral("2999"));
    ASSERT_TRUE(waitUntil([&] { return stateOf("g1") == CallState::IN_CALL; }));
    gateway.setRefusing(true);
    gateway.dropLinks();
    const QString reconnecting = text("Softphone_Reconnecting");
    ASSERT_TRUE(waitUntil([&] { return !handler->isConnected() && softphone.StatusText() == reconnecting; }));

    // The expected waits: 50 of 100 ms, then eight that double from 2000 to 256000 ms, then two
    // more at 256000 ms to show that the growth stops there. That makes 60 attempts.
    QList<qint64> expected;
    for (int i = 0; i < 50; ++i) expected << 100;
    for (qint64 d = 2000; d <= 256000; d *= 2) expected << d;
    expected << 256000 << 256000;
    QList<qint64> gaps;
    qsizetype seen = gateway.connectAttempts().size();
    // The virtual clock has not moved since the link was cut, so this is also the moment of the
    // cut and the first gap comes out as 100.
    qint64 last = platform::Clock::nowMs();
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // Stops 1 ms before the attempt is due, for example at 1999 of 2000 ms, checks that
        // nothing has started, and then adds the last millisecond.
        platform::Clock::advance(expected[i] - 1);
        // An attempt sets "connecting" the moment it starts.
        ASSERT_EQ(softphone.StatusText(), reconnecting) << "attempt " << i << " started early";
        platform::Clock::advance(1);
        // Waits for the status to return to "reconnecting" as well, which shows that the refusal
        // has been handled. Moving the clock on before that would shift the next gap.
        ASSERT_TRUE(waitUntil([&] { return gateway.connectAttempts().size() == seen + 1 && softphone.StatusText() == reconnecting; }))
            << "attempt " << i << " never reached the gateway";
        ++seen;
        gaps << gateway.connectAttempts().last() - last;
        last = gateway.connectAttempts().last();
    }
    EXPECT_EQ(gaps, expected);
    EXPECT_EQ(handler->CallCount(), 1);
    EXPECT_EQ(gateway.connectedClients(), 0);
}

TEST_F(SIPCallHandlerGatewayTest, TheSimulatorsControlLinesDriveItsColleagues) {
    // The qsv-sim program itself, its gateway on a free port of its own.
    SimulatorProcess sim;
    QString error;
    ASSERT_TRUE(sim.start({}, &error)) << error.toStdString();
    ASSERT_NE(sim.gatewayPort(), 0);
    EXPECT_EQ(sim.command(QStringLiteral("call 2001")), "error no softphone is registered");
    // Its gateway lets in only a softphone of a session it opened: the demo user signs in and
    // registers as their own softphone extension.
    platform::net::HttpService::setTrustedCaCertificates(support::FakeQsvServer::testAuthority());
    // A destructor does the cleaning up, so that the certificates and the login are also removed
    // when an ASSERT leaves the test early.
    struct Forget {
        ~Forget() {
            platform::net::HttpService::setTrustedCaCertificates({});
            platform::net::HttpService::clearLoginCredentials();
        }
    } forget;
    prefs().Host = QStringLiteral("127.0.0.1");
    prefs().WcfPort = QString::number(sim.port());
    UserCredentials::Current().QsvUsername = QStringLiteral("demo");
    UserCredentials::Current().QsvPassword = QStringLiteral("demo");
    WCF::Instance().initialise();
    // Takes the place of the session id that SetUp put in by hand, which this simulator did not
    // open.
    WCF::Instance().CreateSession();
    ASSERT_TRUE(waitUntil([] { return !WCF::Instance().SessionID().isEmpty(); }));
    prefs().SoftphoneEndpoint = QStringLiteral("2190");
    prefs().SipPort = QStringLiteral("%1/SIPGateway").arg(sim.gatewayPort());
    startRegistered();

    // The ids share one counter and the letter gives the direction: i1 is the first call, coming
    // in, then g2 goes out and i3 comes in again.
    EXPECT_EQ(sim.command(QStringLiteral("call 2001")), "ok call i1");
    ASSERT_TRUE(waitUntil([&] {
        SipCallPtr c = handler->findCall(QStringLiteral("i1"));
        return c && c->State() == CallState::RINGING && c->DisplayName() == QLatin1String("Alex Morgan");
    }));
    // A call is listed as id:state:number, so the state can be compared with what the handler
    // shows: 30 while ringing, 120 once answered.
    EXPECT_EQ(sim.command(QStringLiteral("calls")), "ok i1:30:2001");
    handler->answer(QStringLiteral("i1"));
    ASSERT_TRUE(waitUntil([&] { return stateOf("i1") == CallState::IN_CALL; }));
    EXPECT_EQ(sim.command(QStringLiteral("calls")), "ok i1:120:2001");
    // Without an id the command ends i1, the one call there is; further down the id is given.
    EXPECT_EQ(sim.command(QStringLiteral("hangup")), "ok hangup i1");
    ASSERT_TRUE(waitUntil([&] { return !handler->HasCall() && events.contains("i1:130"); }));

    EXPECT_EQ(sim.command(QStringLiteral("colleague 2001 busy")), "ok");
    handler->call(QStringLiteral("2001"));
    ASSERT_TRUE(waitUntil([&] { return events.contains("g2:160"); }));
    EXPECT_FALSE(handler->HasCall());

    EXPECT_EQ(sim.command(QStringLiteral("call 2999")), "ok call i3");
    ASSERT_TRUE(waitUntil([&] { return stateOf("i3") == CallState::RINGING; }));
    EXPECT_EQ(sim.command(QStringLiteral("hangup i3")), "ok hangup i3");
    ASSERT_TRUE(waitUntil([&] { return !handler->HasCall() && events.contains("i3:130"); }));
    EXPECT_EQ(sim.command(QStringLiteral("hangup i3")), "error no call i3");

    // The gateway away and back, on the same port.
    const QString status = QStringLiteral("ok gateway port=%1 %2").arg(sim.gatewayPort());
    EXPECT_TRUE(sim.command(QStringLiteral("gateway down")).startsWith(status.arg(QStringLiteral("down"))));
    ASSERT_TRUE(waitUntil([&] { return !handler->isConnected(); }));
    EXPECT_TRUE(sim.command(QStringLiteral("gateway up")).startsWith(status.arg(QStringLiteral("up"))));
    handler->connect();
    ASSERT_TRUE(waitUntil([&] { return handler->isConnected() && handler->isReady(); }));
    // The two connects are the registration at the start and the one after the gateway came back.
    EXPECT_EQ(sim.command(QStringLiteral("gateway")), status.arg(QStringLiteral("up")) + " softphones=1 calls=0 connects=2");
}

} // namespace
