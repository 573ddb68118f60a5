/*
 * Drives the handler's call commands against a recording gateway, audio device and shell, and
 * checks what was sent, in which order, and what state is left. A test starts the connection,
 * plays the gateway's part by feeding in reports through OnCallRequest and OnCallStateChanged,
 * clears the recorded commands and then makes the request under test. Command lists are compared
 * whole, so an extra command or a changed order fails just as a missing one does. Local changes
 * and gateway reports are checked apart, because some states change when a command is sent and
 * others wait for the report.
 */
#include "CallHandlerFixture.h"

#include "events/TransferStates.h"
#include "mediaGateway/PhoneState.h"

#include <stdexcept>

namespace {

using CallControl = CallHandlerFixture;

TEST_F(CallControl, PlacingACallHoldsTheOthersAndRefusesASecondUnnamedCall) {
    start();
    incomingInCall(QStringLiteral("c1"));
    incomingInCall(QStringLiteral("c2"), QStringLiteral("2050"));
    handler->hold(QStringLiteral("c1"));
    handler->OnCallStateChanged(QStringLiteral("c1"), CallState::LOCAL_HELD, QString());
    // Drops what the setup and the hold recorded, so the list compared below starts with what
    // call() sends.
    gateway.commands.clear();

    ContactSummary contact;
    contact.setName(QStringLiteral("Sam Example"));
    SipCallPtr placed = handler->call(QStringLiteral("2060"), QString(), &contact);
    ASSERT_NE(placed, nullptr);
    // The gateway has not named the call yet, so it is listed under the placeholder id "new" until
    // a report brings the real one.
    EXPECT_EQ(placed->CallID(), "new");
    EXPECT_EQ(placed->DisplayName(), "Sam Example");
    EXPECT_EQ(placed->PhoneState(), PhoneState::OUTRINGING);
    EXPECT_EQ(placed->State(), CallState::CREATED);
    EXPECT_EQ(handler->CurrentCall(), placed);
    EXPECT_EQ(handler->CallCount(), 3);
    // The holds follow the order of the call list and all go before the Call.
    EXPECT_EQ(gateway.commands,
              (QList<Command>{{"Hold", {"c1"}}, {"Hold", {"c2"}}, {"Call", {"2060"}}}));  // also the held one
    EXPECT_FALSE(handler->DialingVoicemail());

    // The placeholder id is still taken by the first call, so this request returns null before any
    // Hold is sent: commands and calls both stay at three.
    EXPECT_EQ(handler->call(QStringLiteral("2070")), nullptr);
    EXPECT_EQ(gateway.commands.size(), 3);
    EXPECT_EQ(handler->CallCount(), 3);
}

TEST_F(CallControl, ACallPlacedWhileTheGatewayIsDownGoesLaterOrIsWithdrawn) {
    start();
    gateway.drop();
    // A filled second argument is what turns DialingVoicemail on; with the empty one in the test
    // above it stayed false.
    SipCallPtr placed = handler->call(QStringLiteral("2060"), QStringLiteral("*4455"));
    EXPECT_TRUE(handler->DialingVoicemail());
    // The call is listed at once, shown as id and state number, although nothing could be sent for
    // it.
    EXPECT_EQ(calls(), QStringList{"new:0"});
    EXPECT_TRUE(gateway.commands.isEmpty());
    advance(100);  // the quick reconnect for the call
    gateway.succeed();
    // The request waits for its own delay: 100 ms to the reconnect and 1000 ms more make 1100 ms
    // since call(). The check looks at the last command because a new connection also sends the
    // failover device.
    advance(1000);
    EXPECT_EQ(gateway.commands.last(), (Command{"Call", {"2060"}}));

    // Still down when the delayed request is due: the placeholder goes, with the user told.
    handler->endCall(QStringLiteral("new"));
    // The attempts now fail without a fail() from the test, so the gateway is still down when the
    // request falls due within 1100 ms.
    gateway.autoFail = true;
    gateway.drop();
    handler->call(QStringLiteral("2061"));
    events.clear();
    advance(1100);
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_EQ(events, QStringList{"new:150"});
    ASSERT_FALSE(shell.alerts.empty());
    EXPECT_EQ(shell.alerts.back().message, text("SoftphoneNotConnected"));
    EXPECT_NE(handler->call(QStringLiteral("2062")), nullptr);  // nothing blocks the next call
}

TEST_F(CallControl, RejectAndEndSendOrReportLocally) {
    start();
    handler->OnCallRequest(QStringLiteral("c1"), QStringLiteral("2050"));
    handler->reject(QStringLiteral("c1"));
    EXPECT_EQ(gateway.commands, (QList<Command>{{"Reject", {"c1"}}}));
    // The rejected call leaves the list at once, without waiting for a report from the gateway.
    EXPECT_TRUE(calls().isEmpty());

    handler->OnCallRequest(QStringLiteral("c2"), QStringLiteral("2050"));
    gateway.drop();
    events.clear();
    handler->reject(QStringLiteral("c2"));
    // With the gateway down no Reject can go and no report will come, so the handler announces the
    // end itself. The command count of 1 is still the Reject of c1.
    EXPECT_EQ(events, QStringList{"c2:140"});
    EXPECT_EQ(gateway.commands.size(), 1);

    gateway.succeed();
    incomingInCall(QStringLiteral("c3"));
    // Taken before endCall, so the end state can be read whether or not the list still holds the
    // call.
    SipCallPtr c3 = handler->findCall(QStringLiteral("c3"));
    gateway.commands.clear();
    events.clear();
    const int homepageBefore = shell.homepageShown;
    handler->endCall(QStringLiteral("c3"));
    EXPECT_EQ(gateway.commands, (QList<Command>{{"HangUp", {"c3"}}}));
    // The end state is set as soon as the HangUp goes, while the state event is left to the
    // gateway's report.
    EXPECT_EQ(c3->CallEndState(), CallState::CANCELLED);
    EXPECT_TRUE(events.isEmpty());  // the gateway reports the end
    EXPECT_TRUE(audio.log.contains("reset c3"));
    EXPECT_EQ(shell.homepageShown, homepageBefore + 1);  // the last call ended

    // After the gateway said "Hung up" nothing more goes; the end is reported here.
    incomingInCall(QStringLiteral("c4"));
    // The state is still IN_CALL; it is the text that tells the handler the gateway is done with
    // the call.
    handler->OnCallStateChanged(QStringLiteral("c4"), CallState::IN_CALL, QStringLiteral("Hung up"));
    gateway.commands.clear();
    events.clear();
    handler->endCall(QStringLiteral("c4"));
    EXPECT_TRUE(gateway.commands.isEmpty());
    EXPECT_EQ(events, QStringList{"c4:150"});
    handler->endCall(QStringLiteral("c4"));  // unknown now: nothing at all
    EXPECT_EQ(events.size(), 1);
}

TEST_F(CallControl, AnsweringHoldsTheActiveCallFirst) {
    start();
    incomingInCall(QStringLiteral("c1"));
    handler->OnCallRequest(QStringLiteral("c2"), QStringLiteral("2050"));
    gateway.commands.clear();
    handler->answer(QStringLiteral("c2"));
    // The active call must be put on hold before the other is accepted, so the order of the two
    // commands matters.
    EXPECT_EQ(gateway.commands, (QList<Command>{{"Hold", {"c1"}}, {"Accept", {"c2"}}}));
    EXPECT_EQ(handler->CurrentCallId(), "c2");
    // The flag goes up when the Hold is sent and comes down with the LOCAL_HELD report, so it
    // covers the time in between.
    EXPECT_TRUE(handler->findCall(QStringLiteral("c1"))->HoldInProgress());
    handler->OnCallStateChanged(QStringLiteral("c1"), CallState::LOCAL_HELD, QString());
    EXPECT_FALSE(handler->findCall(QStringLiteral("c1"))->HoldInProgress());
    gateway.commands.clear();
    handler->answer(QStringLiteral("zz"));  // unknown: nothing goes
    EXPECT_TRUE(gateway.commands.isEmpty());
}

TEST_F(CallControl, SwitchingHoldsTheOtherActiveCallAndRetrievesTheTarget) {
    struct Case {
        const char* name;
        // Position gives the id: the first state belongs to o0, the second to o1.
        QList<int> otherStates;  // states of the calls other than the target
        int targetState;
        QList<Command> sent;
    };
    // Two independent rules are crossed here. Hold goes only when exactly one other call is
    // IN_CALL: with two, neither is held, and an other call that is already held gets nothing.
    // Retrieve goes only when the target is LOCAL_HELD, whatever the others do.
    const std::vector<Case> cases{
        {"one other in call", {CallState::IN_CALL}, CallState::LOCAL_HELD, {{"Hold", {"o0"}}, {"Retrieve", {"t"}}}},
        {"no other, target held", {CallState::LOCAL_HELD}, CallState::LOCAL_HELD, {{"Retrieve", {"t"}}}},
        {"no other, target not held", {}, CallState::IN_CALL, {}},
        {"two others in call, target held", {CallState::IN_CALL, CallState::IN_CALL}, CallState::LOCAL_HELD,
         {{"Retrieve", {"t"}}}},
        {"two others in call, target ringing", {CallState::IN_CALL, CallState::IN_CALL}, CallState::RINGING, {}},
    };
    start();
    for (const Case& c : cases) {
        // The rows share one handler and reuse the ids. Calls left from the row before would give
        // two under one id, and findCall returns neither of such a pair.
        handler->resetCallState();
        for (int i = 0; i < c.otherStates.size(); ++i) {
            handler->OnCallRequest(QStringLiteral("o%1").arg(i), QStringLiteral("2050"));
            handler->OnCallStateChanged(QStringLiteral("o%1").arg(i), c.otherStates[i], QString());
        }
        handler->OnCallRequest(QStringLiteral("t"), QStringLiteral("2051"));
        handler->OnCallStateChanged(QStringLiteral("t"), c.targetState, QString());
        // The target became known last, so another id is made current to make the switch a real
        // one. The transfer gives the switch something to clear, and as starting it can send a
        // Hold, the commands are cleared after it.
        handler->setCurrentCallId(QStringLiteral("o0"));
        handler->startAnnouncedTransfer(QStringLiteral("o0"));
        gateway.commands.clear();
        handler->switchToCall(QStringLiteral("t"));
        EXPECT_EQ(gateway.commands, c.sent) << c.name;
        EXPECT_EQ(handler->CurrentCallId(), "t") << c.name;
        EXPECT_EQ(handler->TransferState(), TransferStates::None) << c.name;
        gateway.commands.clear();
        handler->switchToCall(QStringLiteral("t"));  // already current: nothing
        EXPECT_TRUE(gateway.commands.isEmpty()) << c.name;
    }
}

TEST_F(CallControl, AnnouncedTransferCompletesOrIsCancelled) {
    start();
    incomingInCall(QStringLiteral("c1"));
    handler->completeTransfer();  // nothing pending
    handler->cancelTransfer();
    gateway.commands.clear();
    EXPECT_EQ(handler->TransferState(), TransferStates::None);

    handler->startAnnouncedTransfer(QStringLiteral("c1"));
    EXPECT_EQ(handler->TransferState(), TransferStates::AwaitingAnnouncedTransfer);
    handler->cancelTransfer();  // before the enquiry call: only the held call comes back
    // The Hold comes from starting the transfer, the Retrieve from cancelling it.
    EXPECT_EQ(gateway.commands, (QList<Command>{{"Hold", {"c1"}}, {"Retrieve", {"c1"}}}));
    EXPECT_EQ(handler->TransferState(), TransferStates::None);

    handler->startAnnouncedTransfer(QStringLiteral("c1"));
    handler->call(QStringLiteral("2050"));
    // The first report under an unknown id names the placeholder, so SETUP turns the call placed
    // as "new" into c2. Without that there would be no second id to transfer to.
    handler->OnCallStateChanged(QStringLiteral("c2"), CallState::SETUP, QString());
    handler->OnCallStateChanged(QStringLiteral("c2"), CallState::IN_CALL, QString());
    gateway.commands.clear();
    audio.log.clear();
    handler->completeTransfer();
    EXPECT_EQ(gateway.commands, (QList<Command>{{"TransferAnnounced", {"c1", "c2"}}}));
    EXPECT_TRUE(audio.log.contains("callStopped"));  // two calls: stopped as for the last one
    // Sending the command does not finish the transfer; the state stays until the gateway reports
    // on it below.
    EXPECT_EQ(handler->TransferState(), TransferStates::AwaitingAnnouncedTransfer);
    handler->OnTransferStateChanged(QStringLiteral("c1"), 202);
    EXPECT_EQ(handler->TransferState(), TransferStates::None);
    EXPECT_TRUE(shell.alerts.empty());

    // Cancelled with the enquiry call up: it is ended and the held call retrieved.
    handler->startAnnouncedTransfer(QStringLiteral("c1"));
    // No report has ended either call, so c2 can serve as the enquiry call again. Unlike the first
    // cancel, a HangUp now goes before the Retrieve.
    handler->setCurrentCallId(QStringLiteral("c2"));
    gateway.commands.clear();
    handler->cancelTransfer();
    EXPECT_EQ(gateway.commands, (QList<Command>{{"HangUp", {"c2"}}, {"Retrieve", {"c1"}}}));

    handler->startBlindTransfer(QStringLiteral("c1"));
    gateway.commands.clear();
    // A blind transfer has no enquiry call, so the target is the number passed in rather than a
    // second call id.
    handler->completeTransfer(QStringLiteral("2099"));
    EXPECT_EQ(gateway.commands, (QList<Command>{{"TransferBlind", {"c1", "2099"}}}));
}

TEST_F(CallControl, HandOffNeedsADeskPhoneAndEndsWithItsMessage) {
    start();
    incomingInCall(QStringLiteral("c1"));
    // Without numbers there is no desk phone to hand off to, and handoff() throws with the text
    // meant for the user instead of sending a command.
    user->setNumbers({});
    try {
        handler->handoff();
        ADD_FAILURE() << "no desk phone, yet no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromStdString(e.what()), text("PrimaryDeviceNotConfigured"));
    }
    // The setup may have left commands of its own, so the check is that the last one is not a
    // HandOff.
    EXPECT_TRUE(gateway.commands.isEmpty() || gateway.commands.last().method != "HandOff");

    user->setNumbers({ownNumber("2040", DestinationTypes::Desk)});
    gateway.commands.clear();
    handler->handoff();
    EXPECT_EQ(gateway.commands, (QList<Command>{{"HandOff", {"2040"}}}));
    handler->OnCallStateChanged(QStringLiteral("c1"), CallState::COMPLETED, QStringLiteral("Hung up"));
    // The message waits for the end of the call, not for the command. The assertion stops the test
    // here if there is no alert, as the lines below index the list.
    ASSERT_EQ(shell.alerts.size(), 1u);
    EXPECT_EQ(shell.alerts[0].message, text("SoftphoneHandoffMessage"));
    EXPECT_EQ(shell.alerts[0].autoCloseDelayMs, 5000);

    // Any report in between clears the pending hand-off.
    incomingInCall(QStringLiteral("c2"));
    handler->handoff();
    handler->OnTransferStateChanged(QStringLiteral("c2"), 100);
    handler->OnCallStateChanged(QStringLiteral("c2"), CallState::COMPLETED, QString());
    // Still the one alert of the first hand-off: c2 completed without adding its own.
    EXPECT_EQ(shell.alerts.size(), 1u);
}

TEST_F(CallControl, MuteStaysOnTheDeviceAndDigitsGoToTheGateway) {
    start();
    handler->mute(true);
    EXPECT_TRUE(audio.muted);
    EXPECT_TRUE(gateway.commands.isEmpty());
    handler->dialDigits(QStringLiteral("1#"));
    EXPECT_EQ(gateway.commands, (QList<Command>{{"SendDigits", {"1#"}}}));
}

} // namespace
