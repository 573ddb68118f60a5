/*
 * Exercises the softphone's audio: which ring tone plays and how, where a call's sound goes, and
 * what the user is told when there is no sound device. The audio object sits between a recording
 * owner, a recording call handler and a real ConnectionManager, while calls to the native side are
 * logged by name. Tests trigger a call event, then read that log, the owner's messages or the
 * mixer. Mixer and platform settings are process-wide, so the fixture puts them back after every
 * test. The case without a sound server runs in a child process.
 */
#include "Audio.h"
#include "RingToneTypes.h"
#include "mobile/SoftphoneFixture.h"
#include "eRingToneMapper.h"

#include "support/PrivatePulse.h"
#include "support/RecordingSoftphone.h"
#include "platform/media/Microphone.h"
#include "platform/media/SpeexPlayer.h"
#include "mediaGateway/CallState.h"
#include "mediaGateway/SpeakerReceiver.h"
#include "mediaGateway/RecordingGatewayClient.h"
#include "platform/rtmp/NginxRtmp.h"
#include "platform/rtmp/RtmpTestServer.h"
#include "platform/ui/ResourceManager.h"
#include "events/CallDirection.h"
#include "mediaGateway/ConnectionManager.h"
#include "platform/media/SoundMixer.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/runtime/Storage.h"

#include <QSignalSpy>

using namespace softphone_test;
using platform::PlatformProfile;
using platform::media::SoundMixer;

namespace {

// audio is built on owner and connection and is given sip, so it is declared after them and reset
// first in TearDown().
class AudioTest : public SoftphoneTest {
protected:
    void SetUp() override {
        SoftphoneTest::SetUp();
        // The mixer is static and would otherwise carry the mode or volume of an earlier test into
        // this one.
        SoundMixer::reset();
        owner.preferences = &prefs();
        owner.handler = &sip;
        audio = std::make_unique<CultureAudio>(owner, &connection);
        audio->setSip(&sip);
    }
    void TearDown() override {
        audio.reset();
        // Some tests switch to iOS; without this the next test would start on the wrong platform.
        PlatformProfile::set(PlatformProfile::Kind::Android);
        SoundMixer::reset();
        SoftphoneTest::TearDown();
    }

    support::RecordingSoftphone owner;
    RecordingCallHandler sip;
    ConnectionManager connection;
    std::unique_ptr<CultureAudio> audio;
};

} // namespace

TEST_F(AudioTest, TheRingToneSuitsTheCall) {
    struct Case {
        int direction;
        bool otherCalls;
        QString culture;
        QString file;
        bool loudspeaker;
        int mode;
    };
    // An inbound call rings on the loudspeaker unless another call exists, when a quieter waiting
    // tone is used. For outbound calls the other call makes no difference and the culture picks
    // the tone. The match is exact, so "en-gb" gets the US ringback just as a missing culture
    // does.
    const Case cases[] = {
        {CallDirection::Inbound, false, QStringLiteral("en-US"), QStringLiteral("callAlert_loop.mp3"), true, 7},
        {CallDirection::Inbound, true, QStringLiteral("en-US"), QStringLiteral("callWaiting.mp3"), false, 3},
        {CallDirection::Outbound, false, QStringLiteral("en-GB"), QStringLiteral("ringback-UK.mp3"), false, 2},
        {CallDirection::Outbound, true, QStringLiteral("en-US"), QStringLiteral("ringback-US.mp3"), false, 2},
        {CallDirection::Outbound, false, QStringLiteral("en-gb"), QStringLiteral("ringback-US.mp3"), false, 2},
        {CallDirection::Outbound, false, QString(), QStringLiteral("ringback-US.mp3"), false, 2},
    };
    for (const Case& c : cases) {
        native->calls.clear();
        sip.multiple = c.otherCalls;
        audio->culture = c.culture;
        audio->playRingtone(c.direction);
        const QStringList played = nativeCalls(QStringLiteral("playAudio"));
        ASSERT_EQ(played.size(), 1) << c.file.toStdString();
        // The line holds the native arguments in order: the path, two fixed ones, the loudspeaker
        // flag and the mode. The file is played from private storage, not from the application's
        // resources.
        EXPECT_EQ(played[0], QStringLiteral("%1 0 true %2 %3")
                                 .arg(platform::Storage::privateDir() + QStringLiteral("/audio/") + c.file,
                                      c.loudspeaker ? QStringLiteral("true") : QStringLiteral("false"))
                                 .arg(c.mode));
        EXPECT_EQ(nativeCalls(QStringLiteral("requestAudioFocus")).size(), 1);
        // A ring tone plays in media mode; only a started call switches to voice.
        EXPECT_EQ(SoundMixer::audioPlaybackMode(), QStringLiteral("media"));
    }
}

TEST_F(AudioTest, SoundPathsByPlatform) {
    eRingToneMapper mapper;
    EXPECT_EQ(mapper.getSoundPath(RingToneTypes::CALLALERT), platform::Storage::privateDir() + QStringLiteral("/audio/callAlert_loop.mp3"));
    // Tones run from 0 to 3. Outside that range Android answers with the text "notFound" but iOS
    // with no value at all, so a caller has to be ready for both.
    EXPECT_EQ(mapper.getSoundPath(4), QStringLiteral("notFound"));
    EXPECT_EQ(mapper.getSoundPath(-1), QStringLiteral("notFound"));
    PlatformProfile::set(PlatformProfile::Kind::IOS);
    EXPECT_EQ(mapper.getSoundPath(RingToneTypes::CALLALERT), QStringLiteral("/assets/Sounds/callAlert.mp3"));
    EXPECT_EQ(mapper.getSoundPath(RingToneTypes::RINGBACKUK), QStringLiteral("/assets/Sounds/ringback-UK.mp3"));
    EXPECT_EQ(mapper.getSoundPath(4), std::nullopt);
    // Every tone's file ships with the application, and so does the notification's silence.
    for (int tone = 0; tone <= 3; ++tone) {
        EXPECT_TRUE(QFile::exists(mapper.getSoundAsset(tone))) << tone;
        // The platform is still iOS here, so the path starts with "/assets" and the colon in front
        // turns it into a Qt resource path, for example ":/assets/Sounds/callAlert.mp3".
        EXPECT_TRUE(QFile::exists(QLatin1Char(':') + *mapper.getSoundPath(tone))) << tone;
    }
    // An unknown tone falls back to the waiting tone's file here, whereas getSoundPath() reports
    // it as not found.
    EXPECT_EQ(mapper.getSoundAsset(9), mapper.getSoundAsset(RingToneTypes::CALLWAITING));
    for (const char* name : {"callAlert_double.mp3", "callAlert_loop.mp3", "silence.mp3"})
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/assets/Sounds/") + QLatin1String(name))) << name;
}

TEST_F(AudioTest, TheToneStopsOnEveryPlatform) {
    for (auto kind : {PlatformProfile::Kind::Android, PlatformProfile::Kind::IOS}) {
        PlatformProfile::set(kind);
        native->calls.clear();
        audio->playRingtone(CallDirection::Inbound);
        audio->stopRingTone();
        EXPECT_EQ(nativeCalls(QStringLiteral("stopAudio")).size(), 1);
        audio->callStopped();
        EXPECT_EQ(nativeCalls(QStringLiteral("disconnectFromDevice")).size(), 1);
        // The total for this platform: one stop from stopRingTone() and one from callStopped(),
        // which stops the tone even if it is already silent.
        EXPECT_EQ(nativeCalls(QStringLiteral("stopAudio")).size(), 2);
    }
}

TEST_F(AudioTest, ACallsAudioStartsOnTheEarpieceInVoiceMode) {
    QSignalSpy changes(audio.get(), &Audio::UseSpeakerChanged);
    audio->setUseSpeaker(true);
    EXPECT_TRUE(audio->UseSpeaker());
    EXPECT_TRUE(SoundMixer::speakerphoneForVoice());
    audio->setUseSpeaker(true);  // no change, no notice
    ASSERT_EQ(changes.size(), 1);

    // callStarted() is not told a call id, so the handler has to know a call before audio can
    // start for it.
    sip.addRinging(QStringLiteral("7"), CallDirection::Outbound, 120);
    audio->callStarted(nullptr, QStringLiteral("spk"), QStringLiteral("mic"));
    EXPECT_FALSE(audio->UseSpeaker());
    EXPECT_EQ(changes.size(), 2);
    // The signal carries the old value and then the new one: the loudspeaker chosen before the
    // call is switched off as it starts.
    EXPECT_EQ(changes.last(), (QList<QVariant>{true, false}));
    EXPECT_EQ(audio->speakerStreamId(), QStringLiteral("spk"));
    EXPECT_EQ(audio->microphoneStreamId(), QStringLiteral("mic"));
    EXPECT_EQ(nativeCalls(QStringLiteral("connectToDevice")).size(), 1);
    EXPECT_EQ(SoundMixer::audioPlaybackMode(), QStringLiteral("voice"));
    EXPECT_EQ(SoundMixer::volume(), 1);

    // On Android the speaker button hears "off" even when it was already off.
    audio->callStarted(nullptr, QStringLiteral("spk"), QStringLiteral("mic"));
    // The value did not change, yet a third notice comes, and it still claims a change from true
    // to false.
    EXPECT_EQ(changes.size(), 3);
    EXPECT_EQ(changes.last(), (QList<QVariant>{true, false}));

    audio->toggleSpeakerMode();
    EXPECT_TRUE(audio->UseSpeaker());
    // Resetting a call's audio takes the loudspeaker choice with it, so the next call does not
    // inherit it.
    EXPECT_TRUE(audio->reset(QStringLiteral("7")));
    EXPECT_FALSE(audio->UseSpeaker());
}

TEST_F(AudioTest, WithoutAMicrophoneMuteDoesNothingAndTheCallGoesOn) {
    // The result depends on the hardware: with a microphone present, muting would have something
    // to act on and the expectations below would not hold.
    if (!platform::media::Microphone::names().isEmpty()) GTEST_SKIP() << "this machine has a microphone";
    audio->initialise();
    EXPECT_EQ(audio->Mic(), nullptr);
    audio->mute(true);
    EXPECT_FALSE(audio->IsMuted());
    EXPECT_TRUE(audio->MicEnabled());  // the far end is still heard
}

// With no sound server there is neither microphone nor speaker: enabling the softphone and a
// call that connects each tell the user, where before only the sound library wrote to stderr.
// Qt finds its sound server once per process, so this runs in a child pointed at none.
TEST(AudioWithoutASoundServer, EnablingTheSoftphoneAndACallShowTheAudioError) {
    const support::PrivatePulse none;  // never started: its socket is nowhere
    // The filter picks the DISABLED_ test below, which an ordinary run leaves out. The extra
    // environment entry names a socket path that does not exist, so the child finds no server even
    // where the machine has one.
    const support::PrivatePulse::ChildRun run =
        none.runChild(QStringLiteral("AudioTest.DISABLED_NoSoundServer*"), 60000, false,
                      {QStringLiteral("PULSE_SERVER=unix:/nonexistent/pulse/native")});
    EXPECT_TRUE(run.passed(1)) << run.output.toStdString();
}

TEST_F(AudioTest, DISABLED_NoSoundServerEnablingAndACallShowTheAudioError) {
    // Stops at once if a microphone is found after all, since everything below assumes that there
    // is none.
    ASSERT_TRUE(platform::media::Microphone::names().isEmpty());
    const QString text = platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("SoftphoneAudioError"));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_FALSE(audio->devicesPresent());
    audio->initialise();
    EXPECT_EQ(audio->Mic(), nullptr);
    // Enabling reports through an alert, while trouble during a call goes to audioErrors; the two
    // lists are checked apart so that neither message takes the other's way.
    EXPECT_EQ(owner.alertMessages, QStringList{text}) << "enabling the softphone";
    EXPECT_TRUE(owner.audioErrors.isEmpty());

    // Nor is there a speaker: a player asked to start says so each time.
    platform::media::SpeexPlayer player;
    QSignalSpy lost(&player, &platform::media::SpeexPlayer::outputFailed);
    player.start();
    player.start();
    EXPECT_FALSE(player.playing());
    // The player repeats its signal for each failed start. Telling the user only once is left to
    // the audio object, as the call below shows.
    EXPECT_EQ(lost.count(), 2) << "each start that finds no output";

    // A call on the gateway: its speaker stream finds no output and there is no microphone;
    // the user is told once.
    RtmpTestServer gateway;
    RecordingGatewayClient client;
    connection.configureConnection(nullptr, &client, gateway.address(), 10000);
    connection.connect(QStringLiteral("s"), QStringLiteral("201"));
    ASSERT_TRUE(pumpUntil([&] { return connection.isConnected(); }, 5000));
    sip.addRinging(QStringLiteral("7"), CallDirection::Outbound, 120);
    QSignalSpy unheard(&audio->speakerReceiver(), &SpeakerReceiver::outputFailed);
    audio->callStarted(nullptr, QStringLiteral("spk"), QStringLiteral("mic"));
    // The missing speaker gives one signal and the missing microphone is a second cause, yet the
    // owner below gets a single error.
    EXPECT_EQ(unheard.count(), 1);
    EXPECT_EQ(owner.audioErrors, QStringList{text}) << "the call, once connected";
    // The id "7" was never passed to callStarted(); it comes from the call the handler holds. The
    // stream stays registered although nothing can be heard.
    EXPECT_EQ(audio->speakerReceiver().publishedName(QStringLiteral("7")), QStringLiteral("spk")) << "played all the same";
    EXPECT_TRUE(audio->MicEnabled()) << "the far end is still heard";
    audio->reset(QStringLiteral("7"));
    connection.disconnect();
}

TEST_F(AudioTest, AStreamThatFailsDuringACallTellsTheUserOnceForThatCall) {
    const QString text = platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("SoftphoneAudioError"));
    SpeakerReceiver& speaker = audio->speakerReceiver();
    sip.addRinging(QStringLiteral("7"), CallDirection::Outbound, CallState::IN_CALL);
    // Raising the receiver's signal by hand tests the reporting alone, with no gateway or sound
    // server needed.
    emit speaker.outputFailed(QStringLiteral("7"));
    // A sound server that goes takes the other stream of the same call with it.
    emit speaker.outputFailed(QStringLiteral("7"));
    EXPECT_EQ(owner.audioErrors, QStringList{text});
    EXPECT_TRUE(owner.alertMessages.isEmpty());
    sip.addRinging(QStringLiteral("8"), CallDirection::Outbound, CallState::IN_CALL);
    emit speaker.outputFailed(QStringLiteral("8"));
    // What has been reported is remembered by call: "7" failing twice gives one message, and "8"
    // failing once adds the second.
    EXPECT_EQ(owner.audioErrors, (QStringList{text, text})) << "the next call is told again";
}

TEST_F(AudioTest, TheOutputChooserAndTheExternalDeviceGoToTheAudioManager) {
    // Replies are looked up by the native method's name, so the key has to match it letter for
    // letter.
    native->replies.insert(QStringLiteral("hasExtenalDevice"), true);
    EXPECT_TRUE(audio->isDeviceConnected());
    audio->openAudioSelector();
    EXPECT_EQ(nativeCalls(QStringLiteral("outputDeviceSelection")).size(), 1);
}

TEST(AudioManagerBridge, EveryServiceReachesOneBridge) {
    // Several shells may be installed over a test's life; each restores the one before it.
    support::RecordingShell plain;  // a shell without a bridge of its own
    AudioManager& shared = plain.NativeAudioManager();
    // A shell without its own bridge hands out the process-wide one, which serves as the reference
    // for all comparisons below.
    EXPECT_EQ(&AppShell::audioManager(), &shared);
    {
        // The inner scope matters: when this shell is destroyed at its end, the plain one becomes
        // current again.
        BridgeShell own;
        EXPECT_EQ(&AppShell::audioManager(), &own.NativeAudioManager());
        EXPECT_NE(&AppShell::audioManager(), &shared);
    }
    AppShell::setCurrent(nullptr);  // before there is a shell: still the one process-wide bridge
    EXPECT_EQ(&AppShell::audioManager(), &shared);
    // Puts the plain shell back as current before it is destroyed and restores the one before it.
    AppShell::setCurrent(&plain);
}
