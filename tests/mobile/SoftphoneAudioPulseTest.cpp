#include "mobile/SoftphoneFixture.h"
#include "platform/media/PrivatePulse.h"
#include "platform/media/ToneAnalysis.h"
#include "support/RecordingSoftphone.h"

#include "Audio.h"
#include "RingToneTypes.h"
#include "enums/DiallingModes.h"
#include "events/CallDirection.h"
#include "mediaGateway/ConnectionManager.h"
#include "platform/ane/host/HostAudioManager.h"
#include "platform/media/Microphone.h"
#include "platform/media/SoundMixer.h"
#include "platform/runtime/Storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>
#include <functional>

// The softphone's tones and microphone on a real sound server. The parent starts a private
// PulseAudio and runs the child tests in a fresh process pointed at it (Qt picks its audio server
// once per process). The child rings through the audio handler, the audio-manager bridge and the
// host's tone player, records the null sink's monitor with parec and finds each tone by
// frequency: the right tone, still sounding after its file has ended (looping), and silent once
// stopped.

using platform::ane::host::HostAudioManager;
using softphone_test::RecordingCallHandler;

namespace {

constexpr int RATE = 16000;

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

std::vector<qint16> readRaw(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray raw = f.readAll();
    std::vector<qint16> pcm(static_cast<size_t>(raw.size() / 2));
    std::memcpy(pcm.data(), raw.constData(), pcm.size() * 2);
    return pcm;
}

std::vector<qint16> slice(const std::vector<qint16>& s, double fromSec, double toSec) {
    const size_t a = std::min(s.size(), static_cast<size_t>(fromSec * RATE));
    const size_t b = std::min(s.size(), static_cast<size_t>(toSec * RATE));
    return std::vector<qint16>(s.begin() + static_cast<std::ptrdiff_t>(a), s.begin() + static_cast<std::ptrdiff_t>(b));
}

// Seconds from the start of the recording to the first 20 ms louder than a whisper.
double onset(const std::vector<qint16>& s) {
    for (size_t at = 0; at + 320 <= s.size(); at += 160)
        if (rms(std::vector<qint16>(s.begin() + static_cast<std::ptrdiff_t>(at), s.begin() + static_cast<std::ptrdiff_t>(at + 320))) > 300)
            return double(at) / RATE;
    return -1;
}

// The level of each 100 ms, to tell a late start from a wrong tone in a failure message.
std::string profile(const std::vector<qint16>& s) {
    std::string out;
    for (size_t at = 0; at + 1600 <= s.size(); at += 1600)
        out += std::to_string(static_cast<int>(rms(std::vector<qint16>(s.begin() + static_cast<std::ptrdiff_t>(at),
                                                                          s.begin() + static_cast<std::ptrdiff_t>(at + 1600))))) + " ";
    return out;
}

// Records what the speaker sink plays while body runs.
class Recorder {
public:
    explicit Recorder(const QString& path) : _path(path) {
        _parec.setStandardOutputFile(path);
        _parec.start(QStringLiteral("parec"), {QStringLiteral("-d"), QStringLiteral("speaker.monitor"), QStringLiteral("--format=s16le"),
                                               QStringLiteral("--rate=16000"), QStringLiteral("--channels=1"),
                                               QStringLiteral("--raw"), QStringLiteral("--latency-msec=20")});
        _parec.waitForStarted(5000);
        // The sound server takes a while to start a recording: wait until samples arrive.
        waitFor([&] { return QFileInfo(path).size() >= 3200; }, 5000);
    }
    // Seconds recorded so far.
    double now() const { return QFileInfo(_path).size() / 2.0 / RATE; }
    std::vector<qint16> stop() {
        _parec.terminate();
        _parec.waitForFinished(3000);
        return readRaw(_path);
    }

private:
    QString _path;
    QProcess _parec;
};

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
        audio = std::make_unique<Audio>(owner, &connection);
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
        Recorder rec(dir.filePath(QStringLiteral("heard.raw")));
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
    std::unique_ptr<Audio> audio;
};

} // namespace

TEST(SoftphoneAudioOnPulse, TonesAndMicrophoneOnARealSoundServer) {
    PrivatePulse pulse;
    QString why;
    if (!pulse.start(&why)) GTEST_SKIP() << why.toStdString();
    QProcessEnvironment env = pulse.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // GStreamer keeps its plugin registry and element factories for the life of the process.
    env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SoftphoneAudioChild.DISABLED_*"), QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(110000)) << "child still running";
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("FAILED"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 4 tests"))) << output.toStdString();
}

TEST_F(SoftphoneAudioChild, DISABLED_TheIncomingCallAlertLoopsUntilStopped) {
    sip.addRinging(QStringLiteral("7"), CallDirection::Inbound, 30);
    double stoppedAt = 0;
    const std::vector<qint16> heard = ring(CallDirection::Inbound, 3400, &stoppedAt);
    const double t0 = onset(heard);
    ASSERT_GE(t0, 0) << "nothing was heard";
    SCOPED_TRACE("onset " + std::to_string(t0) + " s, stopped " + std::to_string(stoppedAt) + " s, levels " + profile(heard));
    // The alert: 1000 Hz bursts, quiet at the end of the 2.4 s file, then the second cycle.
    EXPECT_NEAR(dominantFrequency(slice(heard, t0 + 0.05, t0 + 0.55), RATE), 1000, 10);
    EXPECT_LT(rms(slice(heard, t0 + 1.6, t0 + 2.3)), 150);
    // The second cycle starts once the player has gone round: the loudest 100 ms after the file's end.
    std::vector<qint16> again;
    for (double at = t0 + 2.45; at < t0 + 3.3; at += 0.05) {
        std::vector<qint16> w = slice(heard, at, at + 0.1);
        if (rms(w) > rms(again)) again = w;
    }
    EXPECT_GT(rms(again), 1000) << "the tone did not loop";
    EXPECT_NEAR(dominantFrequency(again, RATE), 1000, 10);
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
        ASSERT_GE(t0, 0) << c.what << ": nothing was heard " << profile(heard);
        const double f = dominantFrequency(slice(heard, t0 + 0.03, t0 + 0.18), RATE, 300, 1500);
        EXPECT_TRUE(std::abs(f - c.low) <= 15 || std::abs(f - c.high) <= 15) << c.what << ": " << f << " Hz";
        EXPECT_LT(rms(slice(heard, stoppedAt + 0.3, stoppedAt + 0.8)), 150) << c.what << ": still sounding";
    }
}

TEST_F(SoftphoneAudioChild, DISABLED_AMissingOrBrokenToneLeavesNothingPlaying) {
    ASSERT_TRUE(QFile::remove(audioFile(QStringLiteral("ringback-US.mp3"))));
    audio->playRingtone(CallDirection::Outbound);
    EXPECT_FALSE(side->tonePlaying());
    QFile junk(audioFile(QStringLiteral("callAlert_loop.mp3")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
    junk.write(QByteArray(8192, '\x5a'));
    junk.close();
    audio->playRingtone(CallDirection::Inbound);
    EXPECT_TRUE(waitFor([&] { return !side->tonePlaying(); }, 10000)) << "an undecodable tone kept playing";
    audio->stopRingTone();
    EXPECT_FALSE(side->tonePlaying());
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
