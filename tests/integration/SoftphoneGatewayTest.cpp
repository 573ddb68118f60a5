/*
 * Runs a softphone against a simulated gateway and checks both what the user would meet (alerts,
 * tones, notifications) and the commands the gateway received. The first test follows one outgoing
 * call through hold, retrieve and hang-up. The parameterized test takes short call sequences from
 * a table, runs each on a new fixture, and then applies one shared set of end checks. Because
 * events arrive asynchronously, a change that should happen is polled for with waitUntil, while a
 * change that must not happen is given a fixed pump before it is checked.
 */
#include "support/SoftphoneOnGateway.h"

#include "SIPCallHandler.h"
#include "Softphone.h"
#include "events/TransferStates.h"
#include "mediaGateway/CallState.h"
#include "platform/ui/ResourceManager.h"
#include "support/RecordingAudio.h"
#include "support/RecordingShell.h"
#include "support/ScreenActions.h"

#include <cctype>
#include <gtest/gtest.h>
#include <string>

// The softphone facade, its call handler and the incoming-call notification against the
// simulator's gateway over loopback RTMP; the audio handler records (the real audio is tested on
// a private sound server elsewhere).

namespace {

using support::text;

using support::SoftphoneOnGateway;

// Whether the recording audio was last asked to play a tone rather than stop one.
bool toneLeft(const support::RecordingAudio& audio) {
    // Both indexes start at -1, so a log with neither entry compares equal and counts as no tone.
    // The last entry of each kind decides: play at 0 and stop at 3 gives false, and a further play
    // at 5 gives true.
    qsizetype played = -1, stopped = -1;
    for (qsizetype i = 0; i < audio.log.size(); ++i) {
        // Playing is matched by prefix, so text after the name does not matter, while stopping
        // must match the whole entry. Both matches are case-sensitive and the two names capitalise
        // "tone" differently, so they must follow the recorder's spelling exactly.
        if (audio.log[i].startsWith(QLatin1String("playRingtone"))) played = i;
        if (audio.log[i] == QLatin1String("stopRingTone")) stopped = i;
    }
    return played > stopped;
}

// Counts whole, case-sensitive matches. The cast gives EXPECT_EQ an int on both sides.
int count(const QStringList& names, const char* name) { return int(names.count(QString::fromLatin1(name))); }

} // namespace

TEST(SoftphoneGateway, ACallThroughTheFacadeIsHeldForACellularCallAndRetrievedAfterIt) {
    SoftphoneOnGateway fx;
    fx.gateway.answerDelayMs = 50;
    QString why;
    // Everything below needs a started softphone, so a failed start ends the test here and prints
    // the reason.
    ASSERT_TRUE(fx.start(&why)) << why.toStdString();
    Softphone& softphone = fx.softphone();
    EXPECT_EQ(fx.gateway.lastExtension(), QStringLiteral("4455"));

    // Calling one's own extension is refused with the facade's alert.
    softphone.call(QStringLiteral("4455"));
    // The size is asserted because the next line indexes the first alert; an expectation would
    // carry on into an empty list.
    ASSERT_EQ(fx.shell()->alerts.size(), 1u);
    EXPECT_EQ(fx.shell()->alerts[0].message, text("CannotCallYourself"));

    // This is the first call to reach the gateway, so it gets the id g1. The refused call above
    // must not have used up an id, or the waits below would look for the wrong call.
    softphone.call(QStringLiteral("2001"));
    ASSERT_TRUE(fx.waitUntil([&] { return fx.stateOf(QStringLiteral("g1")) == CallState::IN_CALL; }));
    // The log entry must name the speaker stream first and the microphone stream second, as the
    // gateway assigned them to this call. Swapped streams would fail here although the call state
    // looks right.
    EXPECT_TRUE(fx.recordingAudio()->log.contains(QStringLiteral("callStarted ") + fx.gateway.calls()["g1"].speakerStream +
                                                  QLatin1Char(' ') + fx.gateway.calls()["g1"].microphoneStream));

    // A cellular call: the softphone's call is held, and no new call can be placed.
    fx.setPhoneState(QStringLiteral("CALL_STATE_OFFHOOK"));
    softphone.holdActiveCall();
    // The hold has to be complete before the next two requests, so that they are tried against a
    // held call and not one still changing state.
    ASSERT_TRUE(fx.waitUntil([&] { return fx.stateOf(QStringLiteral("g1")) == CallState::LOCAL_HELD; }));
    softphone.call(QStringLiteral("2001"));
    softphone.retrieveActiveCall();  // still on the cellular call: stays held
    // A command that must not be sent cannot be waited for, so the loop runs for 300 ms to let a
    // wrong one reach the gateway before the counts are read.
    fx.pump(300);
    // The one Call is the earlier one to 2001; a count of 2 would mean the attempt during the
    // cellular call got through.
    EXPECT_EQ(count(fx.gateway.commandNames(), "Call"), 1);
    EXPECT_EQ(count(fx.gateway.commandNames(), "Retrieve"), 0);

    // The cellular call ends: retrieved after the facade's delay, not before.
    fx.setPhoneState(QStringLiteral("CALL_STATE_IDLE"));
    softphone.retrieveActiveCall();
    // Stops 500 ms short of the delay, so that a slightly late pump does not run past the
    // retrieval and break the check that the call is still held. The 3000 ms wait after it covers
    // the remaining half second and the gateway's answer.
    fx.pump(Softphone::RETRIEVE_DELAY_MS - 500);
    EXPECT_EQ(fx.stateOf(QStringLiteral("g1")), CallState::LOCAL_HELD);
    ASSERT_TRUE(fx.waitUntil([&] { return fx.stateOf(QStringLiteral("g1")) == CallState::IN_CALL; }, 3000));

    fx.handler().endCall(QStringLiteral("g1"));
    // The call's own event is awaited first, because HasCall is read just once on the next line.
    ASSERT_TRUE(fx.waitUntil([&] { return fx.events.contains(QStringLiteral("g1:130")); }));
    EXPECT_FALSE(fx.handler().HasCall());
    // Comparing the whole list also proves the order and that neither refused call left a command
    // behind. The extra parentheses keep the commas inside the braces from being read as macro
    // arguments.
    EXPECT_EQ(fx.gateway.commandNames(), (QStringList{"SetFailOverDevice", "Call", "Hold", "Retrieve", "HangUp"}));
}

// Each sequence runs from a registered softphone with the notification on a private D-Bus;
// afterwards no call rings, no tone is left playing and no notification is left shown.
namespace {

// One row of the table. The function is a plain pointer, so the lambdas cannot capture and must
// take all they use from the fixture passed in. It returns void because the ASSERT macros inside
// it leave with a bare return.
struct Sequence {
    const char* name;
    void (*run)(SoftphoneOnGateway&);
};

// Both conditions must hold in the same poll, since the ringing state and the notification need
// not appear together. Once this returns true, callers may index the first shown notification; on
// a timeout it returns false.
bool ringingAndNotified(SoftphoneOnGateway& fx, const QString& id) {
    return fx.waitUntil([&] { return fx.stateOf(id) == CallState::RINGING && !fx.notificationServer()->shown.isEmpty(); });
}

// Each row may leave its call still ending, because the test body waits for that. The names become
// test names once their punctuation is dropped, so they must still differ without it.
const Sequence kSequences[] = {
    {"answered from the notification, then ended",
     [](SoftphoneOnGateway& fx) {
         const QString id = fx.gateway.callUser(QStringLiteral("2001"));
         ASSERT_TRUE(ringingAndNotified(fx, id));
         EXPECT_TRUE(toneLeft(*fx.recordingAudio()));
         fx.notificationServer()->invokeAction(fx.notificationServer()->shown[0].id, QStringLiteral("ACCEPT_CALL"));
         ASSERT_TRUE(fx.waitUntil([&] { return fx.stateOf(id) == CallState::IN_CALL; }));
         // Checked while the call is still up. After the hang-up below, the end of the call could
         // have removed the notification and hidden a failure to remove it on answering.
         EXPECT_TRUE(fx.waitUntil([&] { return fx.notificationServer()->shown.isEmpty(); }, 2000));
         EXPECT_FALSE(toneLeft(*fx.recordingAudio()));
         fx.gateway.hangUp(id);
     }},
    {"rejected from the notification",
     [](SoftphoneOnGateway& fx) {
         const QString id = fx.gateway.callUser(QStringLiteral("2001"));
         ASSERT_TRUE(ringingAndNotified(fx, id));
         fx.notificationServer()->invokeAction(fx.notificationServer()->shown[0].id, QStringLiteral("REJECT_CALL"));
         // Waits just until the gateway has received the rejection; that the call then goes away
         // is left to the shared checks.
         ASSERT_TRUE(fx.waitUntil([&] { return fx.gateway.commandNames().contains(QStringLiteral("Reject")); }));
     }},
    {"answer and reject at once",
     [](SoftphoneOnGateway& fx) {
         const QString id = fx.gateway.callUser(QStringLiteral("2001"));
         ASSERT_TRUE(ringingAndNotified(fx, id));
         // Nothing is pumped between the two requests here. Which of them wins is not asserted,
         // just that the shared end state is reached.
         fx.handler().answer(id);
         fx.handler().reject(id);
     }},
    {"hold during ringing, then the caller gives up",
     [](SoftphoneOnGateway& fx) {
         const QString id = fx.gateway.callUser(QStringLiteral("2001"));
         ASSERT_TRUE(ringingAndNotified(fx, id));
         // Tried both on the handler by id and through the facade, because the two are separate
         // ways to ask for a hold.
         fx.handler().hold(id);
         fx.softphone().holdActiveCall();
         fx.pump(200);
         EXPECT_EQ(fx.stateOf(id), CallState::RINGING);  // a ringing call is not held
         fx.gateway.hangUp(id);
     }},
    {"a second call rings while the first rings; both given up",
     [](SoftphoneOnGateway& fx) {
         const QString first = fx.gateway.callUser(QStringLiteral("2001"));
         const QString second = fx.gateway.callUser(QStringLiteral("2002"));
         ASSERT_TRUE(ringingAndNotified(fx, first));
         ASSERT_TRUE(fx.waitUntil([&] { return fx.stateOf(second) == CallState::RINGING; }));
         fx.gateway.hangUp(first);
         // The first call must be gone before the notification is looked at. Otherwise the check
         // could be met by the notification that was already showing while both rang.
         ASSERT_TRUE(fx.waitUntil([&] { return fx.stateOf(first) == -1; }));
         // The second still rings: still notified.
         EXPECT_TRUE(fx.waitUntil([&] { return !fx.notificationServer()->shown.isEmpty(); }, 2000));
         fx.gateway.hangUp(second);
     }},
    {"ended during a transfer",
     [](SoftphoneOnGateway& fx) {
         fx.softphone().call(QStringLiteral("2001"));
         ASSERT_TRUE(fx.waitUntil([&] { return fx.stateOf(QStringLiteral("g1")) == CallState::IN_CALL; }));
         fx.softphone().startAnnouncedTransfer(QStringLiteral("g1"));
         // Read straight after the request, with no wait, so the transfer state has to be set
         // before startAnnouncedTransfer returns. The same holds for its reset by endCall below.
         EXPECT_NE(fx.handler().TransferState(), TransferStates::None);
         fx.handler().endCall(QStringLiteral("g1"));
         EXPECT_EQ(fx.handler().TransferState(), TransferStates::None);
     }},
};

} // namespace

// Adds nothing to the base; TEST_P needs a fixture type that carries the parameter.
class SoftphoneRapidSequence : public ::testing::TestWithParam<Sequence> {};

TEST_P(SoftphoneRapidSequence, LeavesNoToneAndNoNotification) {
    SoftphoneOnGateway::Options options;
    // Must be set before the fixture is built, since the constructor takes the options.
    options.notifications = true;
    SoftphoneOnGateway fx(options);
    fx.gateway.answerDelayMs = 50;
    QString why;
    ASSERT_TRUE(fx.start(&why)) << why.toStdString();
    GetParam().run(fx);
    // A failed ASSERT inside the sequence leaves just that function, so the test has to stop
    // itself before it waits on a call in an unknown state.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(fx.waitUntil([&] { return !fx.handler().HasCall(); })) << fx.events.join(' ').toStdString();
    // Leaves time for a tone or notification that starts late, after the call has already ended,
    // to show up in the checks below.
    fx.pump(300);
    EXPECT_FALSE(toneLeft(*fx.recordingAudio())) << fx.recordingAudio()->log.join(", ").toStdString();
    EXPECT_TRUE(fx.notificationServer()->shown.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(SoftphoneGateway, SoftphoneRapidSequence, ::testing::ValuesIn(kSequences),
                         [](const ::testing::TestParamInfo<Sequence>& info) {
                             // Test names may hold no spaces or punctuation, so each word is
                             // joined on with a capital: "rejected from the notification" becomes
                             // "RejectedFromTheNotification".
                             std::string name;
                             bool upper = true;
                             for (const char* c = info.param.name; *c; ++c) {
                                 // The cast matters because passing a negative char to isalnum is
                                 // undefined. A comma followed by a space just sets the flag
                                 // twice, so a run of separators still yields one capital.
                                 if (!std::isalnum(static_cast<unsigned char>(*c))) {
                                     upper = true;
                                     continue;
                                 }
                                 name += upper ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
                                 upper = false;
                             }
                             return name;
                         });
