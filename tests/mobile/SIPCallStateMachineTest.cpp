/*
 * Plays gateway reports and user actions into a SIPCallHandler and checks what comes out: the call
 * list, the raised state events, the commands sent to the gateway, and the effects on shell,
 * display, softphone and audio. The first test runs a table of sequences against one started
 * handler, clearing it between rows; the other tests each take one behaviour with its timing. Time
 * is virtual: nothing that waits for a delay happens until a test calls advance(), so limits can
 * be checked to the millisecond. Each test calls start() before it gives the handler any work.
 */
#include "CallHandlerFixture.h"

#include "WCF.h"
#include "logging/FileTarget.h"
#include "logging/LogHelper.h"
#include "mediaGateway/PhoneState.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/runtime/RunningMode.h"
#include "platform/runtime/Storage.h"

#include <QFile>
#include <functional>

namespace {

using StateMachine = CallHandlerFixture;

// One gateway report or user action of a sequence.
struct Step {
    // Run against the handler at once. Anything the step sets off with a delay stays pending until
    // time is advanced, by this step or a later one.
    std::function<void(SIPCallHandler&)> run;
    qint64 afterMs = 0;  // virtual time to let pass after it
};
// The id and reason are copied into QStrings that the lambda holds by value, so the step can be
// run long after the table was built. Leaving the reason out passes a null QString.
Step report(const char* id, int state, const char* reason = nullptr) {
    const QString callId = QString::fromLatin1(id);
    const QString why = reason ? QString::fromLatin1(reason) : QString();
    return {[callId, state, why](SIPCallHandler& h) { h.OnCallStateChanged(callId, state, why); }};
}
// An incoming call offered by the gateway. It goes through OnCallRequest and not
// OnCallStateChanged, which is why an offer adds nothing to a sequence's expected events.
Step offer(const char* id, const char* from) {
    const QString callId = QString::fromLatin1(id), party = QString::fromLatin1(from);
    return {[callId, party](SIPCallHandler& h) { h.OnCallRequest(callId, party); }};
}
// An outgoing call has no gateway id at first and is listed as "new". A later report brings the
// real id, as with "g1" after set-up.
Step dial(const char* number) {
    const QString n = QString::fromLatin1(number);
    return {[n](SIPCallHandler& h) { h.call(n); }};
}
// For handler calls without a helper of their own. It is also the one helper that can let time
// pass, so a sequence that needs a delay ends with an empty action such as act(..., 250).
Step act(std::function<void(SIPCallHandler&)> fn, qint64 afterMs = 0) { return {std::move(fn), afterMs}; }

// One table row: the steps to play and the exact lists expected afterwards. An empty list means
// that nothing may be there, not that the check is left out.
struct Sequence {
    const char* name;
    std::vector<Step> steps;
    QStringList calls;     // id:state of what is left, in list order
    QStringList events;    // every callStateChanged raised, id:state
    QStringList commands;  // gateway methods sent
};

// Compares the end state of each sequence with its row, then checks rules that hold for any
// sequence. A new case needs only a new row.
TEST_F(StateMachine, SequencesOfReportsLeaveTheListConsistent) {
    // Reading a row: in the first, dial() lists "new" and sends "Call", set-up renames the call to
    // g1 and raises "g1:10", and states 30, 70 and 120 follow. State 130 ends the call, so the
    // list is empty while the events keep all five entries. Events and list are independent: a
    // report for the unknown id x9 still raises "x9:120" without adding a call. In the row with
    // the unnamed placeholder the second dial sends nothing, so "Call" appears once.
    const std::vector<Sequence> sequences{
        {"outgoing, answered, ended by the far end",
         {dial("2050"), report("g1", CallState::SETUP), report("g1", CallState::RINGING), report("g1", CallState::ANSWERED),
          report("g1", CallState::IN_CALL), report("g1", CallState::COMPLETED, "Hung up")},
         {},
         {"g1:10", "g1:30", "g1:70", "g1:120", "g1:130"},
         {"Call"}},
        {"incoming, answered, held, retrieved, rejected at the end",
         {offer("c1", " 01632960123 "), act([](SIPCallHandler& h) { h.answer("c1"); }),
          report("c1", CallState::ANSWERED), report("c1", CallState::IN_CALL),
          act([](SIPCallHandler& h) { h.hold("c1"); }), report("c1", CallState::LOCAL_HELD),
          act([](SIPCallHandler& h) { h.retrieve("c1"); }), report("c1", CallState::IN_CALL),
          report("c1", CallState::REJECTED)},
         {},
         {"c1:70", "c1:120", "c1:80", "c1:120", "c1:140"},
         {"Accept", "Hold", "Retrieve"}},
        {"reports for unknown ids, twice and after the end change no call",
         {report("x9", CallState::IN_CALL), offer("c1", "2050"), report("c1", CallState::IN_CALL),
          report("c1", CallState::COMPLETED), report("c1", CallState::COMPLETED), report("c1", CallState::RINGING),
          report("c1", CallState::IN_CALL)},
         {},
         {"x9:120", "c1:120", "c1:130", "c1:130", "c1:30", "c1:120"},
         {}},
        {"a first report other than set-up leaves the placeholder unnamed",
         {dial("2050"), report("g2", CallState::ERROR, "Failed"), dial("2051")},
         {"new:0"},
         {"g2:20"},
         {"Call"}},
        {"do-not-disturb names the placeholder and ends it",
         {dial("2050"), report("g3", CallState::DND, "Away until 3pm")},
         {},
         {"g3:1001"},
         {"Call"}},
        {"busy outgoing call",
         {dial("2050"), report("g4", CallState::SETUP), report("g4", CallState::BUSY)},
         {},
         {"g4:10", "g4:160"},
         {"Call"}},
        {"states that only record themselves",
         {offer("c1", "2050"), report("c1", CallState::QUEUED), report("c1", CallState::FORWARDING),
          report("c1", CallState::TRANSFERING), report("c1", CallState::FORWARDED), report("c1", CallState::REMOTE_HELD),
          report("c1", CallState::INACTIVE_HELD), report("c1", CallState::CREATED)},
         {"c1:0"},
         {"c1:40", "c1:60", "c1:110", "c1:170", "c1:90", "c1:100", "c1:0"},
         {}},
        {"a state code the gateway does not have is ignored",
         {offer("c1", "2050"), report("c1", 555), report("c1", -10), report("c1", 1000)},
         {"c1:30"},
         {},
         {}},
        {"an empty or placeholder id is no call request",
         {offer("", "2050"), offer("new", "2050")},
         {},
         {},
         {}},
        {"a call offered again after a reconnection is accepted again; a ringing one is left",
         {offer("c1", "2050"), report("c1", CallState::IN_CALL), offer("c2", "2051"), offer("c1", "2050"),
          offer("c2", "2051"), act([](SIPCallHandler&) {}, 250)},
         {"c1:120", "c2:30"},
         {"c1:120"},
         {"Accept"}},
        {"transferred call: enquiry placed, transfer completed, both ended",
         {offer("c1", "2050"), report("c1", CallState::IN_CALL),
          act([](SIPCallHandler& h) { h.startAnnouncedTransfer("c1"); }), report("c1", CallState::LOCAL_HELD),
          dial("2060"), report("c2", CallState::SETUP), report("c2", CallState::IN_CALL),
          act([](SIPCallHandler& h) { h.completeTransfer(); }),
          act([](SIPCallHandler& h) { h.OnTransferStateChanged("c1", 200); }), report("c1", CallState::TRANSFERING),
          report("c1", CallState::COMPLETED), report("c2", CallState::COMPLETED)},
         {},
         {"c1:120", "c1:80", "c2:10", "c2:120", "c1:110", "c1:130", "c2:130"},
         {"Hold", "Hold", "Call", "TransferAnnounced"}},
        {"handed-off call",
         {offer("c1", "2050"), report("c1", CallState::IN_CALL), act([](SIPCallHandler& h) { h.handoff(); }),
          report("c1", CallState::COMPLETED)},
         {},
         {"c1:120", "c1:130"},
         {"HandOff"}},
    };
    // Started once for the whole table, so the rows share one handler and one connection.
    start();
    for (const Sequence& s : sequences) {
        // The rows reuse ids such as c1, and the comparisons below are exact. Calls or records
        // left from the row before would make the next one fail for the wrong reason.
        handler->resetCallState();
        clearRecords();
        for (const Step& step : s.steps) {
            step.run(*handler);
            // Time passes only after the step has run, so a delay started by that step or an
            // earlier one can expire here. The offer repeated for a call in progress needs its 250
            // ms for the "Accept" to be sent.
            if (step.afterMs) advance(step.afterMs);
        }
        // Order counts in all three lists, and the row's name in the message tells which sequence
        // failed.
        EXPECT_EQ(calls(), s.calls) << s.name;
        EXPECT_EQ(events, s.events) << s.name;
        EXPECT_EQ(gateway.methods(), s.commands) << s.name;
        // Invariants whatever the gateway said.
        EXPECT_EQ(handler->HasMultipleCalls(), handler->CallCount() > 1) << s.name;
        // A current call exists exactly when the list has one. Together with the next check this
        // catches a current call that was ended but not replaced or cleared.
        EXPECT_EQ(handler->CurrentCall() == nullptr, !handler->HasCall()) << s.name;
        if (handler->CurrentCall()) {
            EXPECT_TRUE(handler->CallList().contains(handler->CurrentCall())) << s.name;
        }
        // A listed call must not have the phone state READY, whatever reports it received.
        for (const SipCallPtr& c : handler->CallList()) EXPECT_NE(c->PhoneState(), PhoneState::READY) << s.name;
    }
}

// Follows one offer from the gateway to the screen, then the ringing report that comes after it.
TEST_F(StateMachine, IncomingCallRingsAndShowsTheCallScreen) {
    start();
    // The spaces around the number are deliberate: the caller id must come out trimmed. With no
    // contact matched yet, the display name is the same number.
    handler->OnCallRequest(QStringLiteral("c1"), QStringLiteral("  01632960123 "));
    SipCallPtr c = handler->findCall(QStringLiteral("c1"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->CallerID(), "01632960123");
    EXPECT_EQ(c->DisplayName(), "01632960123");
    EXPECT_EQ(c->State(), CallState::RINGING);
    EXPECT_EQ(c->PhoneState(), PhoneState::INRINGING);
    // Direction 0 is an incoming call.
    EXPECT_EQ(c->Direction(), 0);
    EXPECT_EQ(handler->CurrentCall(), c);
    EXPECT_EQ(shell.callTabShown, 1);
    EXPECT_TRUE(events.isEmpty());  // the offer is no state report

    // The offer has already put the call into RINGING. This report must still reach the display
    // handler, although the state does not change.
    handler->OnCallStateChanged(QStringLiteral("c1"), CallState::RINGING, QString());
    EXPECT_EQ(display.connecting, QStringList{"c1"});
    EXPECT_TRUE(softphone.alerted.isEmpty());  // an incoming call rings through the display handler
}

// Covers the digits that call() takes as its second argument. They are sent 2000 ms after the
// first answer, once, and not at all if the call ends before that.
TEST_F(StateMachine, OutgoingCallAlertsAndAnswersWithItsDigits) {
    start();
    // The log is read back further down, so logging is reset before the digits are first used and
    // again after the check.
    LogHelper::resetForTesting();
    handler->call(QStringLiteral("7999"), QStringLiteral("*4455,2468#"));
    handler->OnCallStateChanged(QStringLiteral("g1"), CallState::SETUP, QString());
    EXPECT_EQ(handler->CurrentCallId(), "g1");
    EXPECT_EQ(shell.callTabShown, 1);
    handler->OnCallStateChanged(QStringLiteral("g1"), CallState::RINGING, QString());
    EXPECT_EQ(display.connecting, QStringList{"g1"});
    EXPECT_EQ(softphone.alerted, QStringList{"g1"});  // and once more directly

    // Taken from the virtual clock just before the report, so the answer time can be compared
    // exactly and not within a tolerance.
    const qint64 answeredAt = platform::Clock::nowMs();
    handler->OnCallStateChanged(QStringLiteral("g1"), CallState::ANSWERED, QString());
    // The repeated report comes 1000 ms after the first. It informs the display again but must
    // move neither the answer time nor the moment the digits are sent.
    advance(1000);
    handler->OnCallStateChanged(QStringLiteral("g1"), CallState::ANSWERED, QString());
    SipCallPtr c = handler->findCall(QStringLiteral("g1"));
    EXPECT_EQ(c->CallAnswered().toMSecsSinceEpoch(), answeredAt);  // never moved
    EXPECT_TRUE(c->isAnswered());
    EXPECT_EQ(display.connected, (QStringList{"g1", "g1"}));
    gateway.commands.clear();
    // 1000 + 999 = 1999 ms after the first answer: still nothing. One more millisecond makes 2000
    // and the digits go out as a single command, comma and hash included.
    advance(999);
    EXPECT_TRUE(gateway.commands.isEmpty());
    advance(1);
    EXPECT_EQ(gateway.commands, (QList<Command>{{"SendDigits", {"*4455,2468#"}}}));
    // Reaches 3000 ms, which is 2000 ms after the repeated report. A second send started by that
    // report would show up here.
    advance(1000);
    EXPECT_EQ(gateway.commands.size(), 1);  // once only
    EXPECT_FALSE(handler->DialingVoicemail());
    // The digits are dropped from the call once sent, so a later answered report finds none to
    // send.
    EXPECT_TRUE(c->DialOnAnswer().isNull());

    QFile log(platform::Storage::resolve(FileTarget::CurrentLogPath()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(log.readAll().contains("2468"));  // the voicemail code never reaches the log
    LogHelper::resetForTesting();

    // Ended within the two seconds: no digits follow.
    handler->call(QStringLiteral("7999"), QStringLiteral("*4455"));
    handler->OnCallStateChanged(QStringLiteral("g2"), CallState::SETUP, QString());
    handler->OnCallStateChanged(QStringLiteral("g2"), CallState::ANSWERED, QString());
    advance(1000);
    handler->OnCallStateChanged(QStringLiteral("g2"), CallState::COMPLETED, QString());
    gateway.commands.clear();
    // 3000 ms after the answer in all, well past the point where the digits would have been sent
    // had the call still been there.
    advance(2000);
    EXPECT_TRUE(gateway.commands.isEmpty());
}

// The same early media report is played for two outgoing calls. The eleven-digit number stays
// silent and the six-digit one alerts.
TEST_F(StateMachine, EarlyMediaAlertsOnlyForInternalOutgoingCalls) {
    start();
    handler->call(QStringLiteral("01632960123"));
    handler->OnCallStateChanged(QStringLiteral("g1"), CallState::SETUP, QString());
    // Removes the set-up event, so that the empty list below speaks for the early media report
    // alone.
    events.clear();
    handler->OnCallStateChanged(QStringLiteral("g1"), CallState::RINGING_WITH_EARLY_MEDIA, QString());
    EXPECT_TRUE(softphone.alerted.isEmpty());
    EXPECT_TRUE(events.isEmpty());  // no event either
    // Ends the first call before the second is dialled, so that g2 starts from a new placeholder
    // and not beside a call in progress.
    handler->endCall(QStringLiteral("g1"));

    handler->call(QStringLiteral("205060"));
    handler->OnCallStateChanged(QStringLiteral("g2"), CallState::SETUP, QString());
    handler->OnCallStateChanged(QStringLiteral("g2"), CallState::RINGING_WITH_EARLY_MEDIA, QString());
    EXPECT_EQ(softphone.alerted, QStringList{"g2"});
    EXPECT_EQ(events.last(), "g2:50");
}

// An ERROR report does not always end a call. With the reason "Decline" during a call, the call
// stays, shows a text for 5000 ms and goes back to IN_CALL; with another reason it is removed.
TEST_F(StateMachine, ADeclinedFeatureShowsItsTextThenReturnsToTheCall) {
    start();
    incomingInCall(QStringLiteral("c1"));
    events.clear();
    handler->OnCallStateChanged(QStringLiteral("c1"), CallState::ERROR, QStringLiteral("Decline"));
    SipCallPtr c = handler->findCall(QStringLiteral("c1"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->StatusText(), text("CannotAccessFeature"));
    advance(5000);
    EXPECT_EQ(c->State(), CallState::IN_CALL);
    EXPECT_EQ(c->StatusText(), "");
    // One event for two state changes: listeners of callStateChanged hear of the error but not of
    // the return, which the handler makes by itself.
    EXPECT_EQ(events, QStringList{"c1:20"});  // the return raises nothing

    handler->OnCallStateChanged(QStringLiteral("c1"), CallState::ERROR, QStringLiteral("Server error"));
    EXPECT_TRUE(calls().isEmpty());
}

// While a cellular call is active, an offer is notified and turned down without the call screen
// being shown.
TEST_F(StateMachine, ACellularCallRejectsTheOfferAfterNotifying) {
    start();
    softphone.cellularCallActive = true;
    handler->OnCallRequest(QStringLiteral("c1"), QStringLiteral("2050"));
    EXPECT_EQ(softphone.notified, QStringList{"c1"});
    EXPECT_EQ(gateway.commands, (QList<Command>{{"Reject", {"c1"}}}));
    EXPECT_EQ(shell.callTabShown, 0);
    // With the gateway dropped no "Reject" can be sent. The second offer is ended locally instead,
    // which raises state 140. The first raised no event, so c2's is the only one.
    gateway.drop();
    handler->OnCallRequest(QStringLiteral("c2"), QStringLiteral("2050"));
    EXPECT_EQ(events, QStringList{"c2:140"});
}

// Each setting is used up by one offer: c1 takes the automatic answer, c2 the automatic rejection,
// and c3 gets neither.
TEST_F(StateMachine, AutoAnswerAndAutoRejectTakeTheNextCallOnly) {
    start();
    handler->autoAnswer();
    handler->OnCallRequest(QStringLiteral("c1"), QStringLiteral("2050"));
    // 249 ms is one short of the delay, so a reply sent at once or too early fails here.
    advance(249);
    EXPECT_TRUE(gateway.commands.isEmpty());
    advance(1);
    EXPECT_EQ(gateway.commands, (QList<Command>{{"Accept", {"c1"}}}));
    handler->autoReject();
    handler->OnCallRequest(QStringLiteral("c2"), QStringLiteral("2051"));
    advance(250);
    EXPECT_EQ(gateway.commands.last(), (Command{"Reject", {"c2"}}));
    handler->OnCallRequest(QStringLiteral("c3"), QStringLiteral("2052"));
    advance(250);
    // Still the "Accept" for c1 and the "Reject" for c2. A setting that outlived its call would
    // have added a third command for c3.
    EXPECT_EQ(gateway.commands.size(), 2);
    EXPECT_EQ(shell.callTabShown, 1);
}

// Follows the audio streams of one call: start, repeated report, change of devices, call error,
// and a stream report while no call is current.
TEST_F(StateMachine, AudioStreamsStartOnceAndKeepTheDeviceAwake) {
    start();
    handler->OnInCall(QStringLiteral("mic-1"), QStringLiteral("spk-1"));  // no call: nothing
    EXPECT_TRUE(audio.log.isEmpty());
    incomingInCall(QStringLiteral("c1"));
    // Drops what setting up the call logged, so the exact comparison below covers the stream
    // report only.
    audio.log.clear();
    // The handler is given microphone then speaker, while the audio log names the speaker first.
    handler->OnInCall(QStringLiteral("mic-1"), QStringLiteral("spk-1"));
    EXPECT_EQ(audio.log, (QStringList{"stopRingTone", "callStarted spk-1 mic-1"}));
    EXPECT_EQ(handler->CurrentAudioCallId(), "c1");
    EXPECT_TRUE(platform::RunningMode::keepAwake());
    EXPECT_TRUE(platform::RunningMode::executeInBackground());
    // The same pair of devices for the same call must not start the audio again; the count stays
    // at one. The pair after it differs and does start it.
    handler->OnConnectAudioStream(QStringLiteral("c1"), QStringLiteral("mic-1"), QStringLiteral("spk-1"));
    EXPECT_EQ(audio.log.count("callStarted spk-1 mic-1"), 1);
    handler->OnConnectAudioStream(QStringLiteral("c1"), QStringLiteral("mic-2"), QStringLiteral("spk-2"));
    EXPECT_EQ(audio.log.last(), "callStarted spk-2 mic-2");

    // A call error lets the audio binding go; the call waits for its own end.
    handler->OnCallErrorOccurred(404);
    EXPECT_TRUE(handler->CurrentAudioCallId().isEmpty());
    EXPECT_EQ(softphone.StatusText(), text("Softphone_NotFound"));
    // Code 404 has a text of its own and 0 gives the unknown error. 486 falls into the general
    // text, with the number filled in.
    handler->OnCallErrorOccurred(0);
    EXPECT_EQ(softphone.StatusText(), text("Softphone_UnknownError"));
    handler->OnCallErrorOccurred(486);
    EXPECT_EQ(softphone.StatusText(), text("Softphone_CallErrorX", {"486"}));
    EXPECT_EQ(calls(), QStringList{"c1:120"});

    // With a current call id but no call, the stream report retrieves it.
    handler->setCurrentCall(nullptr);
    // Only the "Retrieve" caused by the stream report should be left to compare.
    gateway.commands.clear();
    handler->OnInCall(QStringLiteral("mic-1"), QStringLiteral("spk-1"));
    EXPECT_EQ(gateway.commands, (QList<Command>{{"Retrieve", {"c1"}}}));
}

// Covers two late sources of detail: call info, which can also name a placeholder, and a contact
// match, which changes the shown name and renews the notification.
TEST_F(StateMachine, CallInfoAndContactMatchesUpdateTheCall) {
    start();
    handler->call(QStringLiteral("2050"));
    int refreshed = 0;
    // Connected after call(), so the signal raised by dialling is not counted and the one refresh
    // expected below belongs to the call info.
    QObject::connect(handler.get(), &SIPCallHandler::CurrentCallChanged, [&] { ++refreshed; });
    handler->OnCallInfo(QStringLiteral(R"({"CallID":"g7","CanHoldTransferCall":false})"));
    SipCallPtr c = handler->findCall(QStringLiteral("g7"));
    ASSERT_NE(c, nullptr);  // named by its call info
    EXPECT_FALSE(c->CanHoldOrTransfer());
    EXPECT_EQ(refreshed, 1);
    // Broken JSON, an empty string and an id that matches no call are all passed over; the values
    // set before must stay.
    handler->OnCallInfo(QStringLiteral("{broken"));
    handler->OnCallInfo(QString());
    handler->OnCallInfo(QStringLiteral(R"({"CallID":"zz"})"));
    EXPECT_FALSE(c->CanHoldOrTransfer());

    handler->OnCallRequest(QStringLiteral("c1"), QStringLiteral("2051"));
    QVariantMap contact{{"Name", "Kim Example"}, {"ID", "k-1"}};
    handler->OnContactMatch(QStringLiteral("c1"), contact);
    SipCallPtr c1 = handler->findCall(QStringLiteral("c1"));
    EXPECT_EQ(c1->DisplayName(), "Kim Example");
    ASSERT_NE(c1->Contact(), nullptr);
    EXPECT_EQ(c1->Contact()->Type(), 6);
    EXPECT_TRUE(c1->Contact()->HasProfileImage());
    // The new name reaches the notification by cancelling the old one and notifying again, which
    // is why both counters move by one.
    EXPECT_EQ(softphone.notificationsCancelled, 1);
    EXPECT_EQ(softphone.notified, QStringList{"c1"});
    handler->OnContactMatch(QStringLiteral("c1"), contact);  // the same name: nothing again
    handler->OnContactMatch(QStringLiteral("c1"), QVariant(QStringLiteral("not an object")));
    handler->OnContactMatch(QStringLiteral("zz"), contact);
    EXPECT_EQ(softphone.notified.size(), 1);
}

// A lost registration is shown in the status at once, but in the error strip only if it lasts 3000
// ms.
TEST_F(StateMachine, RegistrationReportsReachTheStatusAndTheErrorStrip) {
    start();
    handler->OnSetReadyStatus(false, QStringLiteral("4455"));
    EXPECT_FALSE(handler->isReady());
    EXPECT_EQ(softphone.StatusText(), text("Softphone_Offline"));
    advance(1000);
    handler->OnSetReadyStatus(true, QStringLiteral("4455"));
    // Ready came back after 1000 ms. Waiting 5000 ms more passes the 3000 ms limit, so an error
    // that had not been called off would appear.
    advance(5000);
    EXPECT_TRUE(WCF::Instance().LastError().isEmpty());  // ready in time: no error
    EXPECT_TRUE(handler->isReady());
    EXPECT_EQ(stateEvents, 3);  // the connection, then both reports

    handler->OnSetReadyStatus(false, QStringLiteral("4455"));
    advance(3000);
    EXPECT_EQ(WCF::Instance().LastError(), text("Softphone_RegistrationError"));

    handler->OnRegistrationStateChanged(QString());  // no error: nothing
    EXPECT_TRUE(handler->isConnected());
    // A registration report with a text takes the connection down and puts that text in both the
    // status and the error strip.
    handler->OnRegistrationStateChanged(QStringLiteral("403 Forbidden"));
    EXPECT_FALSE(handler->isConnected());
    EXPECT_EQ(softphone.StatusText(), "Error: 403 Forbidden");
    EXPECT_EQ(WCF::Instance().LastError(), text("Softphone_RegistrationError") + ": \n403 Forbidden");
    handler->OnCallRequest(QStringLiteral("c1"), QStringLiteral("2050"));
    // A minute is allowed for a reconnection attempt. The one connect on record is that of
    // start().
    advance(60000);
    EXPECT_EQ(gateway.connects.size(), 1);  // no reconnection after a registration error
}

// Only some result codes of a transfer alert the user, but each of those tried here puts the
// transfer state back to 0.
TEST_F(StateMachine, TransferResultsAlertByCode) {
    // A null key means that the code must raise no alert.
    struct Case {
        int code;
        const char* key;
    };
    start();
    for (const Case& c : {Case{486, "Softphone_UserBusy"}, Case{403, "Softphone_TransferFailed"},
                          Case{405, "Softphone_TransferFailed"}, Case{404, nullptr}, Case{100, nullptr},
                          Case{202, nullptr}}) {
        shell.alerts.clear();
        // Builds a new call for each code, since the loop ends by resetting the handler.
        incomingInCall(QStringLiteral("c1"));
        handler->startAnnouncedTransfer(QStringLiteral("c1"));
        handler->OnTransferStateChanged(QStringLiteral("c1"), c.code);
        EXPECT_EQ(handler->TransferState(), 0) << c.code;
        ASSERT_EQ(shell.alerts.size(), c.key ? 1u : 0u) << c.code;
        if (c.key) {
            EXPECT_EQ(shell.alerts[0].message, text(c.key));
            EXPECT_EQ(shell.alerts[0].autoCloseDelayMs, 5000);
        }
        // The state is still 120 because no LOCAL_HELD report is played here; what matters is that
        // the call is kept.
        EXPECT_EQ(calls(), QStringList{"c1:120"}) << c.code;  // the held call stays
        handler->resetCallState();
    }
}

// The profile is chosen before start(), so the handler runs as on Android from its first step.
TEST_F(StateMachine, AndroidRoutesTheAudioOnRingingAndInCall) {
    platform::PlatformProfile::set(platform::PlatformProfile::Kind::Android);
    start();
    incomingInCall(QStringLiteral("c1"));
    EXPECT_TRUE(audio.log.contains("requestAudioFocus"));
    // The answered report must leave the proximity handling switched on; the last recorded value
    // decides.
    handler->OnCallStateChanged(QStringLiteral("c1"), CallState::ANSWERED, QString());
    EXPECT_FALSE(softphone.proximity.empty());
    EXPECT_TRUE(softphone.proximity.back());
}

} // namespace
