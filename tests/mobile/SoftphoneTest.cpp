/*
 * Drives the softphone facade through its public methods and the events it listens to, then
 * compares the lines its recording doubles wrote. A typical test starts the facade, gives the call
 * handler double a call, clears the log so that start-up lines do not count, performs one action
 * and checks the exact result. Call states and the call list are set by hand before an event is
 * raised, because the double does not change them in response to commands. The cellular state
 * comes from the fake native side's replies, and delays pass by advancing the test clock.
 */
#include "mobile/SoftphoneFixture.h"

#include "AndroidCallHandler.h"
#include "WCF.h"
#include "audioManager/AudioManagerEvent.h"
#include "events/CallDirection.h"
#include "events/TransferStates.h"
#include "mediaGateway/CallState.h"
#include "platform/runtime/RunningMode.h"
#include "platform/ui/ResourceManager.h"

using namespace softphone_test;
using platform::Clock;

TEST_F(SoftphoneTest, IsInitialisedNeverMakesTheFacadeAndInstanceStartsEmpty) {
    EXPECT_FALSE(Softphone::IsInitialised());
    // Asked twice because the first query would make this one true if it created the facade.
    EXPECT_FALSE(Softphone::IsInitialised());
    Softphone& s = Softphone::Instance();
    EXPECT_TRUE(Softphone::IsInitialised());
    EXPECT_EQ(&Softphone::Instance(), &s);
    EXPECT_EQ(ISoftphone::Instance(), &s);
    EXPECT_TRUE(s.StatusText().isEmpty());
    EXPECT_EQ(s.SIPHandler(), nullptr);
    EXPECT_EQ(s.AudioHandler(), nullptr);
    EXPECT_FALSE(s.IsHandlingCall());
    // The dispatcher is the facade itself, so listeners added through either name end up on the
    // same object.
    EXPECT_EQ(&s.SoftphoneEventDispatcher(), static_cast<platform::EventDispatcher*>(&s));
}

TEST_F(SoftphoneTest, SessionCreatedMakesTheHandlersOnceAndConnectsNothing) {
    Softphone& s = Softphone::Instance();
    // The facade has to exist by now: it is the listener that turns this event into handlers.
    WCF::Instance().dispatchEvent(platform::Event(QString::fromLatin1(WCF::SESSION_CREATED)));
    ASSERT_NE(s.SIPHandler(), nullptr);
    ASSERT_NE(s.AudioHandler(), nullptr);
    auto* firstSip = s.SIPHandler();
    EXPECT_TRUE(made.sip->log.isEmpty());
    // A repeated event must keep the call handler, since a replacement would start without the
    // calls the first one holds.
    WCF::Instance().dispatchEvent(platform::Event(QString::fromLatin1(WCF::SESSION_CREATED)));
    EXPECT_EQ(s.SIPHandler(), firstSip);
    EXPECT_EQ(made.notifications, nullptr);  // only initialise sets up the notification
}

TEST_F(SoftphoneTest, DisabledFirstInitialiseSetsUpTheNotificationAndResetsTheCallHandler) {
    prefs().IsSoftphoneEnabled = false;
    Softphone& s = Softphone::Instance();
    int dataSetUps = 0;
    Softphone::hooks().initialiseData = [&] { ++dataSetUps; };
    s.initialise(true);
    EXPECT_EQ(dataSetUps, 1);
    ASSERT_NE(made.notifications, nullptr);
    EXPECT_EQ(made.notifications->log, QStringList{QStringLiteral("initialise")});
    // The mark stays false after a disabled start, which is what lets the later enabled one do the
    // full set-up instead of a restore.
    EXPECT_FALSE(s.initialisedMark());
    EXPECT_EQ(made.sip->log, QStringList{QStringLiteral("reset")});
    // The double starts with "unset" here, so an empty value proves that the facade cleared the ID
    // explicitly.
    EXPECT_EQ(made.sip->audioCallId, QString());
    EXPECT_EQ(s.CallHandler(), nullptr);

    // Enabled later: the call handler starts, the display handler and the audio are set up once.
    prefs().IsSoftphoneEnabled = true;
    // Set ahead of initialise, which is where the running mode is taken from the preferences.
    prefs().UseBackgroundRunningMode = true;
    s.initialise(true);
    EXPECT_TRUE(s.initialisedMark());
    EXPECT_EQ(made.sip->log.last(), QStringLiteral("initialise prefs forced"));
    EXPECT_EQ(made.displayHandlers, 1);
    EXPECT_NE(dynamic_cast<AndroidCallHandler*>(s.CallHandler()), nullptr);
    EXPECT_TRUE(platform::RunningMode::executeInBackground());
    // Still the single "initialise" line from the disabled start: the notification is not set up
    // again.
    EXPECT_EQ(made.notifications->log.size(), 1);

    // From now on every initialise only restores, forced or not, whatever the preferences say.
    prefs().IsSoftphoneEnabled = false;
    s.initialise(false);
    s.initialise(true);
    // Skips the first two lines, "reset" and "initialise prefs forced", and leaves those of the
    // last two calls.
    EXPECT_EQ(made.sip->log.mid(2), (QStringList{QStringLiteral("restore"), QStringLiteral("restore")}));
    EXPECT_EQ(made.displayHandlers, 1);
    // Two of the four initialise calls ran the data hook, the disabled and the enabled set-up; the
    // two restores did not.
    EXPECT_EQ(dataSetUps, 2);
}

TEST_F(SoftphoneTest, StatusTextShowsOnlyWhileTheSoftphoneIsEnabled) {
    Softphone& s = Softphone::Instance();
    s.setStatusText(QStringLiteral("Connected"));
    EXPECT_TRUE(s.StatusText().isEmpty());  // nothing applied yet
    started();
    s.setStatusText(QStringLiteral("Connected"));
    EXPECT_EQ(s.StatusText(), QStringLiteral("Connected"));
}

TEST_F(SoftphoneTest, ApplySettingsDuringACallChangesOnlyTheAudioSettings) {
    Softphone& s = started();
    made.sip->addRinging(QStringLiteral("7"), CallDirection::Outbound, CallState::IN_CALL);
    s.setStatusText(QStringLiteral("Connected"));
    const int before = made.sip->log.size();
    // An edited copy, so the new gain can reach the facade only through the argument and not
    // through the shared preferences.
    Preferences edited = prefs();
    edited.MicrophoneGain = 70;
    s.applySettings(edited);
    EXPECT_EQ(made.sip->log.size(), before);  // no restore while a call exists
    EXPECT_EQ(s.CurrentPreferences()->MicrophoneGain, 70);
    // The copy still has the softphone enabled, yet the text set earlier is gone once the settings
    // are applied.
    EXPECT_TRUE(s.StatusText().isEmpty());

    // No call: the settings go through initialise, which restores the connection.
    made.sip->calls.clear();
    prefs().IsSoftphoneEnabled = false;
    // The softphone is now disabled, but the facade was initialised before, so this restores where
    // a first start would have reset.
    s.applySettings(prefs());
    EXPECT_EQ(made.sip->log.last(), QStringLiteral("restore"));
    EXPECT_TRUE(s.StatusText().isEmpty());
}

TEST_F(SoftphoneTest, CallIsRefusedDuringACellularCallAndToTheUsersOwnExtension) {
    Softphone& s = started();
    struct Case {
        QString phoneState;
        bool placed;
    };
    // The host has no cellular radio: only a state naming a call holds the softphone back.
    const Case cases[] = {{QStringLiteral("CALL_STATE_IDLE"), true},
                          {QString(), true},
                          {QStringLiteral("SOMETHING_ELSE"), true},
                          {QStringLiteral("CALL_STATE_OFFHOOK"), false},
                          {QStringLiteral("CALL_STATE_RINGING"), false}};
    for (const Case& c : cases) {
        // The phone state is asked for anew on each attempt, so a changed reply works without
        // restarting the facade.
        native->replies.insert(QStringLiteral("getPhoneState"), c.phoneState);
        made.sip->log.clear();
        s.call(QStringLiteral("01234"), QStringLiteral("55"));
        EXPECT_EQ(made.sip->log, c.placed ? QStringList{QStringLiteral("call 01234 55")} : QStringList())
            << c.phoneState.toStdString();
        EXPECT_EQ(s.mobileCallActive(), !c.placed) << c.phoneState.toStdString();
    }
    native->replies.insert(QStringLiteral("getPhoneState"), QStringLiteral("CALL_STATE_IDLE"));
    made.sip->log.clear();
    // 2001 is the double's own extension, so the user would be calling themselves.
    s.call(QStringLiteral("2001"));
    EXPECT_TRUE(made.sip->log.isEmpty());
    // This is the only alert of the whole test, so the refusals during a cellular call above were
    // silent.
    ASSERT_EQ(shell.alerts.size(), 1u);
    EXPECT_EQ(shell.alerts[0].autoCloseDelayMs, 5000);
    EXPECT_FALSE(shell.alerts[0].message.isEmpty());
}

TEST_F(SoftphoneTest, ACallPlacedWithoutMicrophoneOrSpeakerGoesOutWithTheAudioError) {
    Softphone& s = started();
    native->replies.insert(QStringLiteral("getPhoneState"), QStringLiteral("CALL_STATE_IDLE"));
    const QString text = platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("SoftphoneAudioError"));
    // Without this check a missing resource would let two empty texts match further down.
    ASSERT_FALSE(text.isEmpty());
    for (const bool devices : {true, false}) {
        shell.alerts.clear();
        made.sip->log.clear();
        made.audio->devices = devices;
        s.call(QStringLiteral("01234"));
        // The command is the same with and without devices: a missing microphone or speaker brings
        // a warning but does not stop the call.
        EXPECT_EQ(made.sip->log, QStringList{QStringLiteral("call 01234")}) << devices;
        if (devices) {
            EXPECT_TRUE(shell.alerts.empty());
            continue;
        }
        ASSERT_EQ(shell.alerts.size(), 1u);
        EXPECT_EQ(shell.alerts[0].message, text);
        EXPECT_EQ(shell.alerts[0].autoCloseDelayMs, 5000);
    }
}

TEST_F(SoftphoneTest, HoldAndRetrieveFollowTheCellularCall) {
    Softphone& s = started();
    made.sip->addRinging(QStringLiteral("7"), CallDirection::Outbound, CallState::IN_CALL);
    made.sip->log.clear();

    s.holdActiveCall();  // phone idle: nothing to hold for
    EXPECT_TRUE(made.sip->log.isEmpty());
    native->replies.insert(QStringLiteral("getPhoneState"), QStringLiteral("CALL_STATE_OFFHOOK"));
    s.holdActiveCall();
    EXPECT_EQ(made.sip->log, QStringList{QStringLiteral("hold 7")});
    s.retrieveActiveCall();  // still on the cellular call
    EXPECT_EQ(made.sip->log.size(), 1);

    native->replies.insert(QStringLiteral("getPhoneState"), QStringLiteral("CALL_STATE_IDLE"));
    made.sip->log.clear();
    s.retrieveActiveCall();  // in call: only reconnects
    // Goes 10 ms past the delay, so a retrieve scheduled by mistake for the connected call would
    // show up in the log.
    Clock::advance(Softphone::RETRIEVE_DELAY_MS + 10);
    EXPECT_EQ(made.sip->log, QStringList{QStringLiteral("connect")});

    made.sip->log.clear();
    made.sip->currentCall->setState(CallState::LOCAL_HELD);
    s.retrieveActiveCall();
    // One millisecond short of the delay: the reconnect has been sent at once, while the retrieve
    // is still waiting.
    Clock::advance(Softphone::RETRIEVE_DELAY_MS - 1);
    EXPECT_EQ(made.sip->log, QStringList{QStringLiteral("connect")});
    // The retrieve goes to whichever call is current when the delay ends.
    made.sip->addRinging(QStringLiteral("8"), CallDirection::Inbound, CallState::LOCAL_HELD);
    // Completes the delay. Call 8 became current during the wait, so the log gains "retrieve 8"
    // and not "retrieve 7".
    Clock::advance(1);
    EXPECT_EQ(made.sip->log, (QStringList{QStringLiteral("connect"), QStringLiteral("retrieve 8")}));
}

TEST_F(SoftphoneTest, UnpluggingTheHeadsetEndsOrAnswersTheCurrentCall) {
    struct Case {
        int state;
        int direction;
        QString expected;
    };
    // Direction matters only while plain ringing: there an inbound call is answered and an
    // outbound one ended. The connected, held and early-media cases all end the call.
    const Case cases[] = {{CallState::IN_CALL, CallDirection::Outbound, QStringLiteral("endCall 7")},
                          {CallState::LOCAL_HELD, CallDirection::Inbound, QStringLiteral("endCall 7")},
                          {CallState::RINGING_WITH_EARLY_MEDIA, CallDirection::Outbound, QStringLiteral("endCall 7")},
                          {CallState::RINGING, CallDirection::Outbound, QStringLiteral("endCall 7")},
                          {CallState::RINGING, CallDirection::Inbound, QStringLiteral("answer 7")}};
    Softphone& s = started();
    for (const Case& c : cases) {
        // Each round reuses ID 7, and a lookup by ID would find the previous round's call if it
        // stayed in the list.
        made.sip->calls.clear();
        made.sip->addRinging(QStringLiteral("7"), c.direction, c.state);
        made.sip->log.clear();
        AudioManagerEvent unplugged(AudioManagerEvent::AudioManagerDeviceStatus, QStringLiteral("DEVICE_HEADSET_DISCONNECTED"));
        shell.NativeAudioManager().dispatchEvent(unplugged);
        // Plugging a headset in is sent as well, so the single expected line also proves that this
        // event does nothing.
        AudioManagerEvent other(AudioManagerEvent::AudioManagerDeviceStatus, QStringLiteral("DEVICE_HEADSET_CONNECTED"));
        shell.NativeAudioManager().dispatchEvent(other);
        EXPECT_EQ(made.sip->log, QStringList{c.expected}) << c.state;
    }
    (void)s;
}

TEST_F(SoftphoneTest, EnableDialingOnlyWithoutAPendingTransfer) {
    Softphone& s = Softphone::Instance();
    EXPECT_TRUE(s.enableDialing());  // no call handler
    started();
    for (const auto& [state, enabled] : {std::pair{TransferStates::None, true}, std::pair{TransferStates::AwaitingBlindTransfer, false},
                                         std::pair{TransferStates::AwaitingAnnouncedTransfer, false}}) {
        // The transfer state is read at each query, so changing the field is enough and no event
        // is needed.
        made.sip->transfer = state;
        EXPECT_EQ(s.enableDialing(), enabled) << state;
    }
}

TEST_F(SoftphoneTest, AlertUserVibratesNotifiesAndRingsForAnInboundCallOnly) {
    Softphone& s = started();
    prefs().UseVibration = true;
    // The facade is already initialised, so this goes down the restore path, which still picks up
    // the changed preference.
    s.initialise();  // takes the preference
    const SipCallPtr in = made.sip->addRinging(QStringLiteral("7"), CallDirection::Inbound, CallState::RINGING);
    s.alertUser(in);
    EXPECT_EQ(nativeCalls(QStringLiteral("onCallVibrateStart")), QStringList{QStringLiteral("1000")});
    // Leaves out the "initialise" line written when the facade started.
    EXPECT_EQ(made.notifications->log.mid(1), QStringList{QStringLiteral("send 7")});
    // The number is the call's direction, 0 for inbound; the outbound call below gives 1.
    EXPECT_EQ(made.audio->log.filter(QStringLiteral("playRingtone")), QStringList{QStringLiteral("playRingtone 0")});

    // Never added to the double's list: alertUser works from the call it is handed.
    const auto out = std::make_shared<SipCall>();
    out->setCallID(QStringLiteral("8"));
    out->setDirection(CallDirection::Outbound);
    s.alertUser(out);
    EXPECT_EQ(nativeCalls(QStringLiteral("onCallVibrateStart")).size(), 1);
    // The two lines are "initialise" and "send 7", so the outbound call brought a tone but no
    // notification.
    EXPECT_EQ(made.notifications->log.size(), 2);
    EXPECT_EQ(made.audio->log.filter(QStringLiteral("playRingtone")).last(), QStringLiteral("playRingtone 1"));

    // A call in progress: the caller's tone is not played over it.
    made.sip->inProgress = true;
    s.alertUser(out);
    EXPECT_EQ(made.audio->log.filter(QStringLiteral("playRingtone")).size(), 2);
}

TEST_F(SoftphoneTest, TheToneAndTheNotificationEndWithTheRingingWhicheverWayItEnds) {
    Softphone& s = started();
    const SipCallPtr first = made.sip->addRinging(QStringLiteral("7"), CallDirection::Inbound, CallState::RINGING);
    s.alertUser(first);
    // A second call rings in while the first rings: both stay until neither rings.
    const SipCallPtr second = made.sip->addRinging(QStringLiteral("8"), CallDirection::Inbound, CallState::RINGING);
    s.alertUser(second);
    // State and list are brought up to date before the event, because the facade judges from the
    // remaining calls whether anything still rings.
    first->setState(CallState::REJECTED);
    made.sip->calls.removeFirst();
    raiseCallState(s, QStringLiteral("7"), CallState::REJECTED);
    EXPECT_FALSE(made.notifications->log.contains(QStringLiteral("cancel")));
    EXPECT_FALSE(made.audio->log.contains(QStringLiteral("stopRingTone")));

    // Call 8 stays in the list, but it no longer rings and neither does any other, so this event
    // withdraws both alerts.
    second->setState(CallState::ANSWERED);
    raiseCallState(s, QStringLiteral("8"), CallState::ANSWERED);
    EXPECT_EQ(made.notifications->log.filter(QStringLiteral("cancel")).size(), 1);
    EXPECT_EQ(made.audio->log.filter(QStringLiteral("stopRingTone")).size(), 1);
    raiseCallState(s, QStringLiteral("8"), CallState::IN_CALL);  // nothing left to withdraw
    EXPECT_EQ(made.notifications->log.filter(QStringLiteral("cancel")).size(), 1);
    EXPECT_EQ(made.audio->log.filter(QStringLiteral("stopRingTone")).size(), 1);

    // An outbound call's ring-back ends when the call leaves the list (ended locally).
    const SipCallPtr out = made.sip->addRinging(QStringLiteral("9"), CallDirection::Outbound, CallState::RINGING);
    s.alertUser(out);
    // The call object itself still says RINGING; its absence from the list is what ends the tone.
    made.sip->calls.clear();
    raiseCallState(s, QStringLiteral("9"), CallState::CANCELLED);
    // One stop from the inbound calls earlier and one for this ring-back.
    EXPECT_EQ(made.audio->log.filter(QStringLiteral("stopRingTone")).size(), 2);
}

TEST_F(SoftphoneTest, StartAnnouncedTransferHoldsAndOpensTheContactList) {
    Softphone& s = started();
    QStringList shown;
    Softphone::hooks().popActiveTabView = [&] { shown << QStringLiteral("pop"); };
    Softphone::hooks().showContactList = [&] { shown << QStringLiteral("contacts"); };
    s.startAnnouncedTransfer(QStringLiteral("7"));
    EXPECT_EQ(made.sip->log.last(), QStringLiteral("startAnnouncedTransfer 7"));
    // The order counts: the active view is popped before the contact list is shown.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("pop"), QStringLiteral("contacts")}));
}

TEST_F(SoftphoneTest, ShowAudioErrorOnlyDuringAConnectedCall) {
    Softphone& s = started();
    made.sip->addRinging(QStringLiteral("7"), CallDirection::Outbound, CallState::RINGING);
    // Dropped, not queued: the count of one further down would be two if this message appeared
    // once the call connects.
    s.showAudioError(QStringLiteral("no audio"));
    EXPECT_TRUE(shell.alerts.empty());
    made.sip->currentCall->setState(CallState::IN_CALL);
    s.showAudioError(QStringLiteral("no audio"));
    ASSERT_EQ(shell.alerts.size(), 1u);
    EXPECT_EQ(shell.alerts[0].autoCloseDelayMs, 5000);
}

TEST_F(SoftphoneTest, ProximityFollowsItsPreference) {
    Softphone& s = started();
    s.toggleProximity(true);
    s.toggleProximity(false);
    // Both directions go through the same native function: switching on gives an empty entry here,
    // switching off gives "1".
    EXPECT_EQ(nativeCalls(QStringLiteral("onProximityStart")), (QStringList{QString(), QStringLiteral("1")}));
    prefs().UseProximity = false;
    // The preference is taken over here; the count of two below shows that the next toggle no
    // longer reaches the native side.
    s.initialise();
    s.toggleProximity(true);
    EXPECT_EQ(nativeCalls(QStringLiteral("onProximityStart")).size(), 2);
}
