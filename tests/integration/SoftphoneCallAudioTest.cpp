#include "support/SoftphoneOnGateway.h"

#include "platform/media/ToneAnalysis.h"
#include "support/PrivatePulse.h"
#include "support/PulseRecorder.h"

#include "IAudio.h"
#include "SIPCallHandler.h"
#include "Softphone.h"
#include "mediaGateway/CallState.h"
#include "platform/ane/host/HostAudioManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

// Whole calls through the softphone facade on a real sound server: the parent starts a private
// PulseAudio and runs the child tests in a fresh process pointed at it (Qt picks its audio server
// once per process). In the child the real audio handler, call handler and gateway connection
// talk to the simulator's gateway over loopback RTMP; a 900 Hz voice is played into the
// microphone's source and what the speaker plays is recorded from the null sink's monitor and
// judged by frequency and level: the voice coming back from the echo extension, the ring and
// call-waiting tones, and silence where nothing may sound.

using support::PrivatePulse;
using support::PulseRecorder;
using support::SoftphoneOnGateway;
using support::levels;

namespace {

constexpr int RATE = PrivatePulse::Rate;
constexpr int VOICE_HZ = 900;

// What the speaker sink plays, recorded from construction on.
class Speaker {
public:
    explicit Speaker(const QString& path) : _path(path), _recorder(path) {}
    bool recording() const { return _recorder.recording(); }
    double now() const { return _recorder.now(); }
    // The last seconds played, waiting for them first.
    std::vector<qint16> last(double seconds) {
        SoftphoneOnGateway::pump(int(seconds * 1000));
        const std::vector<qint16> all = PulseRecorder::readRaw(_path);
        const size_t n = std::min(all.size(), size_t(seconds * RATE));
        return std::vector<qint16>(all.end() - std::ptrdiff_t(n), all.end());
    }
    // What was played after mark (a now() taken earlier), waiting seconds first: the file lags
    // the sink a little, so it holds the start of a sound that began at the mark.
    std::vector<qint16> since(double mark, double seconds) {
        SoftphoneOnGateway::pump(int(seconds * 1000));
        return PulseRecorder::readRaw(_path, size_t(mark * RATE));
    }

private:
    QString _path;
    PulseRecorder _recorder;
};

#define EXPECT_SOUNDS(samples, hz)                                                   \
    do {                                                                             \
        const std::vector<qint16> heard_ = (samples);                                \
        EXPECT_GT(rms(heard_), 300) << levels(heard_);                               \
        EXPECT_NEAR(dominantFrequency(heard_, RATE), (hz), 15) << levels(heard_);    \
    } while (0)
#define EXPECT_QUIET(samples)                                                        \
    do {                                                                             \
        const std::vector<qint16> heard_ = (samples);                                \
        EXPECT_LT(rms(heard_), 150) << levels(heard_);                               \
    } while (0)

// The child's common part: the voice playing into the microphone's source for the whole test,
// the speaker recorded, the facade registered with real audio.
class SoftphoneCallAudioChild : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) GTEST_SKIP() << "run by SoftphoneCallAudio";
        ASSERT_FALSE(QMediaDevices::audioInputs().isEmpty());
        const QString wav = dir.filePath(QStringLiteral("voice.wav"));
        ASSERT_TRUE(writeNoisyToneWav(wav, 60000, VOICE_HZ, RATE));
        voice.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("micfeed"), wav});
        ASSERT_TRUE(voice.waitForStarted(5000));
        speaker = std::make_unique<Speaker>(dir.filePath(QStringLiteral("heard.raw")));
        ASSERT_TRUE(speaker->recording());
    }
    void TearDown() override {
        fx.reset();
        speaker.reset();
        voice.kill();
        voice.waitForFinished(2000);
    }
    void startSoftphone(bool notifications) {
        SoftphoneOnGateway::Options options;
        options.realAudio = true;
        options.notifications = notifications;
        fx = std::make_unique<SoftphoneOnGateway>(options);
        fx->gateway.answerDelayMs = 50;
        QString why;
        ASSERT_TRUE(fx->start(&why)) << why.toStdString();
    }
    bool waitState(const QString& id, int state, int ms = 8000) {
        return fx->waitUntil([&] { return fx->stateOf(id) == state; }, ms);
    }
    IAudio& audio() const { return *fx->softphone().AudioHandler(); }

    QTemporaryDir dir;
    QProcess voice;
    std::unique_ptr<Speaker> speaker;
    std::unique_ptr<SoftphoneOnGateway> fx;
};

} // namespace

TEST(SoftphoneCallAudio, WholeCallsOnARealSoundServer) {
    PrivatePulse pulse;
    QString why;
    if (!pulse.start(&why)) GTEST_SKIP() << why.toStdString();
    const PrivatePulse::ChildRun run = pulse.runChild(QStringLiteral("SoftphoneCallAudioChild.DISABLED_*"), 110000);
    EXPECT_TRUE(run.passed(2)) << run.output.toStdString();
}

TEST_F(SoftphoneCallAudioChild, DISABLED_TheEchoExtensionGivesTheVoiceBackThroughMuteSpeakerOutputsAndACellularCall) {
    startSoftphone(false);
    fx->softphone().call(QStringLiteral("2999"));
    ASSERT_TRUE(waitState(QStringLiteral("g1"), CallState::IN_CALL));
    ASSERT_TRUE(fx->waitUntil([&] { return fx->gateway.echoedPackets() > 50; }, 5000));
    EXPECT_SOUNDS(speaker->last(1.0), VOICE_HZ);

    // Muted: nothing goes out, so nothing comes back; the speakerphone and a new output leave
    // the call muted.
    fx->handler().mute(true);
    speaker->last(1.5);
    EXPECT_QUIET(speaker->last(1.0));
    // Switching the speaker republishes the microphone: not 20 ms of voice may come back across
    // the switch, on and off again.
    for (int turn = 0; turn < 2; ++turn) {
        const double switchedAt = speaker->now();
        const int echoedBefore = fx->gateway.echoedPackets();
        audio().toggleSpeakerMode();
        const std::vector<qint16> across = speaker->since(switchedAt, 1.2);
        EXPECT_LT(support::onset(across), 0) << "turn " << turn << ": " << levels(across);
        EXPECT_EQ(fx->gateway.echoedPackets(), echoedBefore) << "turn " << turn << ": the muted microphone sent audio";
        EXPECT_TRUE(audio().IsMuted());
    }
    audio().toggleSpeakerMode();  // the speaker on again for the output change below
    ASSERT_TRUE(fx->gateway.echoedPackets() > 0);
    PrivatePulse server;
    QString why;
    ASSERT_TRUE(server.attach(&why)) << why.toStdString();
    ASSERT_TRUE(server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=desk"),
                              QStringLiteral("sink_properties=device.description=DeskSpeaker")}));
    ASSERT_TRUE(fx->waitUntil([] {
        for (const auto& o : platform::ane::host::HostAudioManager::currentOutputs())
            if (o.description == QLatin1String("DeskSpeaker")) return true;
        return false;
    }, 5000));
    audio().openAudioSelector();
    EXPECT_TRUE(audio().IsMuted());
    speaker->last(1.0);
    EXPECT_QUIET(speaker->last(1.0));
    EXPECT_EQ(fx->stateOf(QStringLiteral("g1")), CallState::IN_CALL);

    fx->handler().mute(false);
    EXPECT_FALSE(audio().IsMuted());
    speaker->last(1.0);
    EXPECT_SOUNDS(speaker->last(1.0), VOICE_HZ);

    // A cellular call holds the call (silence), its end retrieves it (the voice again).
    fx->setPhoneState(QStringLiteral("CALL_STATE_OFFHOOK"));
    fx->softphone().holdActiveCall();
    ASSERT_TRUE(waitState(QStringLiteral("g1"), CallState::LOCAL_HELD));
    speaker->last(1.5);
    EXPECT_QUIET(speaker->last(1.0));
    fx->setPhoneState(QStringLiteral("CALL_STATE_IDLE"));
    fx->softphone().retrieveActiveCall();
    ASSERT_TRUE(waitState(QStringLiteral("g1"), CallState::IN_CALL, 4000));
    speaker->last(1.0);
    EXPECT_SOUNDS(speaker->last(1.0), VOICE_HZ);

    fx->handler().endCall(QStringLiteral("g1"));
    ASSERT_TRUE(fx->waitUntil([&] { return fx->events.contains(QStringLiteral("g1:130")); }));
    speaker->last(0.5);
    EXPECT_QUIET(speaker->last(1.0));
}

TEST_F(SoftphoneCallAudioChild, DISABLED_AnIncomingCallRingsIsAnsweredFromTheNotificationAndASecondCallWaits) {
    startSoftphone(true);
    support::FakeNotificationServer& notices = *fx->notificationServer();
    const double ringAt = speaker->now();
    const QString first = fx->gateway.callUser(QStringLiteral("2999"));
    ASSERT_TRUE(fx->waitUntil([&] { return fx->stateOf(first) == CallState::RINGING && !notices.shown.isEmpty(); }));
    // The call alert: 1000 Hz bursts, at the loudspeaker while nothing else is on.
    EXPECT_SOUNDS(speaker->since(ringAt, 1.5), 1000);

    notices.invokeAction(notices.shown[0].id, QStringLiteral("ACCEPT_CALL"));
    ASSERT_TRUE(waitState(first, CallState::IN_CALL));
    EXPECT_TRUE(fx->waitUntil([&] { return notices.shown.isEmpty(); }, 2000));
    // The voice goes out and comes back: audio both ways, and no ring tone under it.
    ASSERT_TRUE(fx->waitUntil([&] { return fx->gateway.echoedPackets() > 50; }, 5000));
    speaker->last(0.5);
    EXPECT_SOUNDS(speaker->last(1.0), VOICE_HZ);

    // A second call during the first: the call-waiting tone (700 Hz), heard with the voice muted.
    fx->handler().mute(true);
    speaker->last(1.5);
    const double waitingAt = speaker->now();
    const QString second = fx->gateway.callUser(QStringLiteral("2001"));
    ASSERT_TRUE(waitState(second, CallState::RINGING));
    EXPECT_SOUNDS(speaker->since(waitingAt, 1.5), 700);  // two short beeps in its first second
    fx->gateway.hangUp(second);
    ASSERT_TRUE(fx->waitUntil([&] { return fx->stateOf(second) == -1; }));
    speaker->last(0.5);
    EXPECT_QUIET(speaker->last(1.0));
    EXPECT_EQ(fx->stateOf(first), CallState::IN_CALL);
    EXPECT_TRUE(audio().IsMuted());

    fx->gateway.hangUp(first);
    ASSERT_TRUE(fx->waitUntil([&] { return !fx->handler().HasCall(); }));
    fx->pump(300);
    EXPECT_TRUE(notices.shown.isEmpty());
    EXPECT_QUIET(speaker->last(1.0));
}
