#include "mobile/SoftphoneFixture.h"
#include "platform/media/ToneAnalysis.h"
#include "support/PrivatePulse.h"
#include "support/PulseRecorder.h"
#include "support/RecordingSoftphone.h"

#include "Audio.h"
#include "RingToneTypes.h"
#include "enums/DiallingModes.h"
#include "events/CallDirection.h"
#include "mediaGateway/ConnectionManager.h"
#include "platform/ane/host/HostAudioManager.h"
#include "platform/media/Microphone.h"
#include "platform/media/SoundMixer.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <iostream>

// The softphone's tones and microphone on a real sound server. The parent starts a private
// PulseAudio and runs the child tests in a fresh process pointed at it (Qt picks its audio server
// once per process). The child rings through the audio handler, the audio-manager bridge and the
// host's tone player, records the null sink's monitor with parec and finds each tone by
// frequency: the right tone, still sounding after its file has ended (looping), and silent once
// stopped.

using platform::ane::host::HostAudioManager;
using softphone_test::RecordingCallHandler;
using support::PrivatePulse;
using support::PulseRecorder;
using support::levels;
using support::onset;
using support::slice;

namespace {

constexpr int RATE = PrivatePulse::Rate;

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

void pump(int ms) { waitFor([] { return false; }, ms); }

class SoftphoneAudioChild : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) GTEST_SKIP() << "run by SoftphoneAudioOnPulse";
        platform::ane::ExtensionRegistry::registerNativeSide(HostAudioManager::ExtensionId, [this](const QString&) {
            auto made = std::make_unique<HostAudioManager>();
            side = made.get();
            return made;
        });
        // What start-up does on Android: the tones copied into private storage.
        QDir().mkpath(platform::Storage::privateDir() + QStringLiteral("/audio"));
        for (const QString& name : QDir(QStringLiteral(":/assets/Sounds")).entryList({QStringLiteral("*.mp3")}))
            QFile::copy(QStringLiteral(":/assets/Sounds/") + name, audioFile(name));
        prefs().MicrophoneGain = 35;
        owner.preferences = &prefs();
        owner.handler = &sip;
        audio = std::make_unique<softphone_test::CultureAudio>(owner, &connection);
        audio->setSip(&sip);
        shell.NativeAudioManager();
        ASSERT_NE(side, nullptr);
    }
    void TearDown() override {
        audio.reset();
        shell.bridge.reset();
        platform::ane::ExtensionRegistry::unregisterNativeSide(HostAudioManager::ExtensionId);
        platform::media::Microphone::setPermissionAnswer(QStringLiteral("granted"));
        platform::media::SoundMixer::reset();
    }

    static Preferences& prefs() { return Preferences::GetCurrentPreferences(QStringLiteral("test")); }
    static QString audioFile(const QString& name) { return platform::Storage::privateDir() + QStringLiteral("/audio/") + name; }

    // Rings for ringMs, stops, records a little more; the recording from the first sound on.
    std::vector<qint16> ring(int direction, int ringMs, double* stoppedAt) {
        PulseRecorder rec(dir.filePath(QStringLiteral("heard.raw")));
        EXPECT_TRUE(rec.recording());
        const double startedAt = rec.now();
        audio->playRingtone(direction);
        pump(ringMs);
        audio->stopRingTone();
        *stoppedAt = rec.now() - startedAt;
        pump(800);
        return slice(rec.stop(), startedAt, 1e9);
    }

    QTemporaryDir dir;
    softphone_test::BridgeShell shell;
    HostAudioManager* side = nullptr;
    support::RecordingSoftphone owner;
    RecordingCallHandler sip;
    ConnectionManager connection;
    std::unique_ptr<softphone_test::CultureAudio> audio;
};

} // namespace

TEST(SoftphoneAudioOnPulse, TonesAndMicrophoneOnARealSoundServer) {
    PrivatePulse pulse;
    QString why;
    if (!pulse.start(&why)) GTEST_SKIP() << why.toStdString();
    const auto run = pulse.runChild(QStringLiteral("SoftphoneAudioChild.DISABLED_*"), 110000);
    EXPECT_TRUE(run.passed(6)) << run.output.toStdString();
}

TEST_F(SoftphoneAudioChild, DISABLED_TheIncomingCallAlertSoundsUntilStopped) {
    sip.addRinging(QStringLiteral("7"), CallDirection::Inbound, 30);
    double stoppedAt = 0;
    const std::vector<qint16> heard = ring(CallDirection::Inbound, 5000, &stoppedAt);
    const double t0 = onset(heard);
    ASSERT_GE(t0, 0) << "nothing was heard";
    SCOPED_TRACE("onset " + std::to_string(t0) + " s, stopped " + std::to_string(stoppedAt) + " s, levels " + levels(heard));
    // The alert: 1000 Hz bursts, quiet at the end of the 2.4 s file, then the file again from
    // its start: two periods, each opening with its burst.
    EXPECT_NEAR(dominantFrequency(slice(heard, t0 + 0.05, t0 + 0.55), RATE), 1000, 10);
    EXPECT_LT(rms(slice(heard, t0 + 1.6, t0 + 2.3)), 150);
    const double t1 = onset(heard, t0 + 2.0);
    ASSERT_GT(t1, 0) << "the alert did not come round";
    EXPECT_NEAR(t1 - t0, 2.4, 0.15);
    EXPECT_NEAR(dominantFrequency(slice(heard, t1 + 0.05, t1 + 0.55), RATE), 1000, 10);
    EXPECT_LT(rms(slice(heard, stoppedAt + 0.3, stoppedAt + 0.8)), 150) << "still sounding after the stop";
    EXPECT_FALSE(side->tonePlaying());
}

TEST_F(SoftphoneAudioChild, DISABLED_CallWaitingAndBothRingBacksAreTheirOwnTones) {
    struct Case {
        const char* what;
        int direction;
        bool otherCalls;
        double low, high;  // the tone's component(s)
    };
    const Case cases[] = {{"call waiting", CallDirection::Inbound, true, 700, 700},
                          {"ring-back (US)", CallDirection::Outbound, false, 440, 480}};
    for (const Case& c : cases) {
        sip.multiple = c.otherCalls;
        double stoppedAt = 0;
        const std::vector<qint16> heard = ring(c.direction, 1500, &stoppedAt);
        const double t0 = onset(heard);
        ASSERT_GE(t0, 0) << c.what << ": nothing was heard " << levels(heard);
        const double f = dominantFrequency(slice(heard, t0 + 0.03, t0 + 0.18), RATE, 300, 1500);
        EXPECT_TRUE(std::abs(f - c.low) <= 15 || std::abs(f - c.high) <= 15) << c.what << ": " << f << " Hz";
        EXPECT_LT(rms(slice(heard, stoppedAt + 0.3, stoppedAt + 0.8)), 150) << c.what << ": still sounding";
    }
}

TEST_F(SoftphoneAudioChild, DISABLED_TheUkRingBackHasItsTwoTonesAndCadence) {
    audio->culture = QStringLiteral("en-GB");
    double stoppedAt = 0;
    const std::vector<qint16> heard = ring(CallDirection::Outbound, 3800, &stoppedAt);
    const double t0 = onset(heard);
    ASSERT_GE(t0, 0) << "nothing was heard";
    SCOPED_TRACE("onset " + std::to_string(t0) + " s, levels " + levels(heard));
    // 400 Hz and 450 Hz together, each far above the gap between them and either side.
    const std::vector<qint16> burst = slice(heard, t0 + 0.05, t0 + 0.35);
    const double between = tonePower(burst, RATE, 425), outside = std::max(tonePower(burst, RATE, 350), tonePower(burst, RATE, 500));
    for (double f : {400.0, 450.0}) {
        EXPECT_GT(tonePower(burst, RATE, f), 20 * between) << f << " Hz";
        EXPECT_GT(tonePower(burst, RATE, f), 20 * outside) << f << " Hz";
    }
    // 0.4 s on, 0.2 s off, 0.4 s on, 2 s off, then round again.
    struct Span {
        double from, to;
        bool on;
    };
    const Span cadence[] = {{0.05, 0.35, true}, {0.45, 0.55, false}, {0.65, 0.95, true}, {1.1, 2.9, false}};
    for (const Span& span : cadence) {
        const double level = rms(slice(heard, t0 + span.from, t0 + span.to));
        if (span.on)
            EXPECT_GT(level, 1000) << span.from << ".." << span.to << " s";
        else
            EXPECT_LT(level, 150) << span.from << ".." << span.to << " s";
    }
    const double t1 = onset(heard, t0 + 2.5);
    ASSERT_GT(t1, 0) << "the ring-back did not come round";
    EXPECT_NEAR(t1 - t0, 3.0, 0.15);
    EXPECT_LT(rms(slice(heard, stoppedAt + 0.3, stoppedAt + 0.8)), 150) << "still sounding after the stop";
}

TEST_F(SoftphoneAudioChild, DISABLED_AMissingOrBrokenToneLeavesNothingPlaying) {
    // Neither a missing file nor one that is no sound leaves anything playing or sounding.
    PulseRecorder rec(dir.filePath(QStringLiteral("heard.raw")));
    ASSERT_TRUE(rec.recording());
    const double startedAt = rec.now();
    ASSERT_TRUE(QFile::remove(audioFile(QStringLiteral("ringback-US.mp3"))));
    audio->playRingtone(CallDirection::Outbound);
    EXPECT_FALSE(side->tonePlaying());
    QFile junk(audioFile(QStringLiteral("callAlert_loop.mp3")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
    junk.write(QByteArray(8192, '\x5a'));
    junk.close();
    audio->playRingtone(CallDirection::Inbound);
    EXPECT_TRUE(waitFor([&] { return !side->tonePlaying(); }, 10000)) << "an undecodable tone kept playing";
    EXPECT_FALSE(side->toneError().isEmpty());
    pump(500);
    audio->stopRingTone();
    EXPECT_FALSE(side->tonePlaying());
    const std::vector<qint16> heard = slice(rec.stop(), startedAt, 1e9);
    EXPECT_LT(onset(heard), 0) << levels(heard);
}

TEST_F(SoftphoneAudioChild, DISABLED_TheRingToneOutputsPulledOut) {
    PrivatePulse pulse;
    QString why;
    ASSERT_TRUE(pulse.attach(&why)) << why.toStdString();
    const QString speaker = QLatin1String(PrivatePulse::Speaker), micfeed = QLatin1String(PrivatePulse::MicFeed);
    auto outputs = [] { return QMediaDevices::audioOutputs().size(); };
    sip.addRinging(QStringLiteral("7"), CallDirection::Inbound, 30);
    audio->playRingtone(CallDirection::Inbound);
    ASSERT_TRUE(waitFor([&] { return side->toneSounding(); }, 5000)) << side->toneError().toStdString();

    // Its output goes: the tone rings on in the one the system falls back to.
    ASSERT_TRUE(pulse.removeSink(speaker));
    ASSERT_TRUE(waitFor([&] { return outputs() == 1; }, 5000));
    pump(500);
    EXPECT_TRUE(side->tonePlaying()) << side->toneError().toStdString();
    EXPECT_EQ(pulse.sinkInputs(), 1);
    // The last output goes: the tone stops itself and says so.
    ASSERT_TRUE(pulse.removeSink(micfeed));
    EXPECT_TRUE(waitFor(
        [&] {
            platform::Clock::advance(20);  // the tone player's own checks run on the test's clock
            return !side->tonePlaying();
        },
        5000))
        << "a tone kept playing with no output";
    EXPECT_FALSE(side->toneSounding());
    audio->stopRingTone();
    EXPECT_FALSE(side->tonePlaying());
    // With no output a ring plays nothing; once one is back the next ring is heard on it.
    ASSERT_TRUE(waitFor([&] { return outputs() == 0; }, 5000));
    audio->playRingtone(CallDirection::Inbound);
    EXPECT_FALSE(side->tonePlaying());
    ASSERT_TRUE(pulse.addSink(speaker) && pulse.addSink(micfeed) &&
                pulse.addSource(QLatin1String(PrivatePulse::Mic), micfeed) &&
                pulse.pactl({QStringLiteral("set-default-sink"), speaker}) &&
                pulse.pactl({QStringLiteral("set-default-source"), QLatin1String(PrivatePulse::Mic)}));
    ASSERT_TRUE(waitFor([&] { return outputs() == 2 && QMediaDevices::defaultAudioOutput().id() == speaker.toUtf8(); }, 5000));
    double stoppedAt = 0;
    const std::vector<qint16> heard = ring(CallDirection::Inbound, 800, &stoppedAt);
    const double t0 = onset(heard);
    ASSERT_GE(t0, 0) << "nothing was heard on the new output";
    EXPECT_NEAR(dominantFrequency(slice(heard, t0 + 0.05, t0 + 0.5), RATE), 1000, 10);
    EXPECT_EQ(pulse.sinkInputs(), 0);
}

TEST_F(SoftphoneAudioChild, DISABLED_MuteSurvivesTheSpeakerAndUnmuteRestoresTheGain) {
    ASSERT_FALSE(QMediaDevices::audioInputs().isEmpty());
    owner.preferences = &prefs();
    audio->initialise();
    ASSERT_TRUE(waitFor([&] { return audio->Mic() && !audio->Mic()->muted(); }, 2000));
    EXPECT_EQ(audio->Mic()->gain(), 35);
    audio->mute(true);
    EXPECT_TRUE(audio->IsMuted());
    audio->toggleSpeakerMode();  // the speaker on: still muted
    EXPECT_TRUE(audio->UseSpeaker());
    EXPECT_TRUE(audio->IsMuted());
    Preferences louder = prefs();
    louder.MicrophoneGain = 45;
    audio->applyPreferences(louder);  // a settings change keeps the call muted too
    EXPECT_TRUE(audio->IsMuted());
    audio->mute(false);
    EXPECT_FALSE(audio->IsMuted());
    EXPECT_EQ(audio->Mic()->gain(), 35);
    // A gain below 20 comes back as 50; one above stays.
    audio->Mic()->setGain(10);
    audio->mute(false);
    EXPECT_EQ(audio->Mic()->gain(), 50);
    audio->Mic()->setGain(60);
    audio->mute(false);
    EXPECT_EQ(audio->Mic()->gain(), 60);

    // The user refuses the microphone: the softphone is switched off for the phone's dialler.
    platform::media::Microphone::setPermissionAnswer(QStringLiteral("denied"));
    prefs().IsSoftphoneEnabled = true;
    Audio second(owner, &connection);
    second.setSip(&sip);
    second.initialise();
    ASSERT_TRUE(waitFor([&] { return !shell.alerts.empty(); }, 2000));
    EXPECT_EQ(shell.alerts[0].autoCloseDelayMs, 0);
    EXPECT_FALSE(prefs().IsSoftphoneEnabled);
    EXPECT_EQ(prefs().DiallingMode, DiallingModes::LocalDevice);
    EXPECT_EQ(owner.statusTexts, QStringList{QString()});
}
