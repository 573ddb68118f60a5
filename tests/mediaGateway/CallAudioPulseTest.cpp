#include "RecordingGatewayClient.h"
#include "platform/media/ToneAnalysis.h"
#include "platform/rtmp/NginxRtmp.h"
#include "platform/media/PulseStream.h"
#include "support/PrivatePulse.h"
#include "support/PulseRecorder.h"

#include "mediaGateway/ConnectionManager.h"
#include "mediaGateway/ConnectionManagerStreamRecord.h"
#include "mediaGateway/MicrophoneSender.h"
#include "mediaGateway/SpeakerReceiver.h"
#include "platform/media/Microphone.h"
#include "platform/media/SpeexPlayer.h"

#include <QSignalSpy>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <memory>

#include <QFile>
#include <QMediaDevices>
#include <gtest/gtest.h>

// A call's two audio streams on a real sound server: the parent starts a private PulseAudio and
// runs the children in a fresh process pointed at it (Qt picks its audio server once per process).
// The child plays a tone into the microphone's source, publishes the microphone through the
// gateway classes to nginx, and has ffmpeg read it back; ffmpeg publishes another tone that the
// speaker stream plays to a null sink, which parec records. Both tones are found by frequency.

using support::PrivatePulse;
using support::PulseRecorder;

TEST(CallAudio, MicrophoneAndSpeakerRunOnARealSoundServer) {
    PrivatePulse pulse;
    QString why;
    if (!pulse.start(&why)) GTEST_SKIP() << why.toStdString();
    const auto run = pulse.runChild(QStringLiteral("CallAudioChild.DISABLED_*"), 110000);
    EXPECT_TRUE(run.passed(2)) << run.output.toStdString();
}

TEST(CallAudio, QtsAudioCarriesTheCallWhereTheEventLoopCannotServeTheSoundServer) {
    // Without GLib's event loop (as on the phones) the call's audio goes through Qt's own.
    PrivatePulse pulse;
    QString why;
    if (!pulse.start(&why)) GTEST_SKIP() << why.toStdString();
    const auto run = pulse.runChild(QStringLiteral("CallAudioChild.DISABLED_BothStreams"), 60000, false, {QStringLiteral("QT_NO_GLIB=1")});
    EXPECT_TRUE(run.passed(1)) << run.output.toStdString();
}

namespace {

class CallAudioChild : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) GTEST_SKIP() << "run by CallAudio";
        QString why;
        ASSERT_TRUE(pulse.attach(&why)) << why.toStdString();
        ASSERT_FALSE(QMediaDevices::audioInputs().isEmpty());
        ASSERT_FALSE(QMediaDevices::audioOutputs().isEmpty());
        if (!nginx.start(&why)) GTEST_SKIP() << why.toStdString();
        ffmpegExe = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (ffmpegExe.isEmpty()) GTEST_SKIP() << "ffmpeg is not installed";

        // The far end: ffmpeg publishes a 600 Hz tone as Speex.
        farEnd.setProcessChannelMode(QProcess::MergedChannels);
        farEnd.start(ffmpegExe, {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-re"),
                                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), ffmpegTone(600, 30),
                                 QStringLiteral("-c:a"), QStringLiteral("libspeex"), QStringLiteral("-ar"), QStringLiteral("16000"),
                                 QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("flv"),
                                 nginx.url() + QStringLiteral("/in")});
        // The user: a 900 Hz WAV played into the microphone's source.
        const QString wav = dir.filePath(QStringLiteral("voice.wav"));
        ASSERT_TRUE(writeNoisyToneWav(wav, 30000, 900, 16000));
        voice.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QLatin1String(PrivatePulse::MicFeed), wav});
        ASSERT_TRUE(farEnd.waitForStarted(5000) && voice.waitForStarted(5000));
    }

    // Records the sink, then starts both streams of the call.
    void startCall(const QString& recordedSink) {
        recorder = std::make_unique<PulseRecorder>(dir.filePath(QStringLiteral("heard.raw")), recordedSink);
        ASSERT_TRUE(recorder->recording());
        pumpUntil([] { return false; }, 800);
        // nginx-rtmp gives every connection the one stream id 1, so it cannot carry both streams
        // on one link as the gateway does: the speaker and the microphone each get a link of their own.
        for (ConnectionManager* m : {&speakerLink, &microphoneLink}) {
            m->configureConnection(nullptr, &receiver, QStringLiteral("127.0.0.1:%1/live").arg(nginx.port()), 10000);
            m->connect(QStringLiteral("session"), QStringLiteral("201"));
            ASSERT_TRUE(pumpUntil([&] { return m->isConnected(); }, 10000)) << nginx.log().toStdString();
        }
        mic = platform::media::Microphone::getEnhancedMicrophone();
        ASSERT_NE(mic, nullptr);
        mic->requestPermission();
        ASSERT_TRUE(pumpUntil([&] { return !mic->muted(); }, 1000));
        mic->setUseEchoSuppression(true);
        speaker.play(QStringLiteral("1"), QStringLiteral("in"));
        sender.publishMicrophoneOnStream(QStringLiteral("1"), mic, QStringLiteral("out"));
        ASSERT_TRUE(pumpUntil([&] { return sender.streamState(QStringLiteral("1")) == QLatin1String("PublishingSuccess"); }, 5000))
            << sender.streamState(QStringLiteral("1")).toStdString() << nginx.log().toStdString();
        ASSERT_TRUE(pumpUntil([&] { return speaker.stream(QStringLiteral("1"))->isValid; }, 5000));
    }

    // ffmpeg reads seconds of what the microphone publishes, while the event loop runs.
    QProcess* readPublished(int seconds) {
        reader.setProcessChannelMode(QProcess::MergedChannels);
        reader.start(ffmpegExe, {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                 QStringLiteral("-rw_timeout"), QStringLiteral("5000000"), QStringLiteral("-i"),
                                 nginx.url() + QStringLiteral("/out"), QStringLiteral("-t"), QString::number(seconds),
                                 QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ar"), QStringLiteral("16000"),
                                 QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-y"), sentPath()});
        return &reader;
    }
    QString sentPath() const { return dir.filePath(QStringLiteral("sent.raw")); }

    void endCall() {
        speaker.close(QStringLiteral("1"));
        sender.close(QStringLiteral("1"));
        farEnd.kill();
        voice.kill();
        farEnd.waitForFinished(2000);
        voice.waitForFinished(2000);
    }

    PrivatePulse pulse;
    NginxRtmp nginx;
    QString ffmpegExe;
    QTemporaryDir dir;
    QProcess farEnd, voice, reader;
    std::unique_ptr<PulseRecorder> recorder;
    RecordingGatewayClient receiver;
    ConnectionManager speakerLink, microphoneLink;
    SpeakerReceiver speaker{&speakerLink};
    MicrophoneSender sender{&microphoneLink};
    platform::media::Microphone* mic = nullptr;
};

int sourceOutputs(const PrivatePulse& pulse) {
    QString out;
    if (!pulse.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")}, &out)) return -1;
    return static_cast<int>(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

} // namespace

TEST_F(CallAudioChild, DISABLED_BothStreams) {
    // The sound server's own streams wherever the event loop can serve them, Qt's otherwise.
    EXPECT_EQ(platform::media::PulseStream::usable(), qEnvironmentVariableIsEmpty("QT_NO_GLIB"));
    startCall(QLatin1String(PrivatePulse::Speaker));
    QProcess* ffmpeg = readPublished(2);
    ASSERT_TRUE(pumpUntil([&] { return ffmpeg->state() == QProcess::NotRunning; }, 20000));
    pumpUntil([] { return false; }, 500);
    auto* player = speaker.stream(QStringLiteral("1"))->stream->findChild<platform::media::SpeexPlayer*>();
    ASSERT_NE(player, nullptr);
    std::cout << "speaker: packets " << player->packetsReceived() << ", frames concealed " << player->framesConcealed()
              << ", last delay " << player->lastPlayoutDelayMs() << " ms" << std::endl;
    const std::vector<qint16> played = recorder->stop();
    endCall();

    const std::vector<qint16> published = PulseRecorder::readRaw(sentPath(), 8000);
    ASSERT_GE(published.size(), 16000u) << reader.readAll().toStdString();
    EXPECT_NEAR(dominantFrequency(published, 16000), 900, 10);
    EXPECT_GT(rms(published), 500);

    ASSERT_GE(played.size(), 32000u);
    const std::vector<qint16> lastSecond(played.end() - 16000, played.end());
    const std::string profile = support::levels(played);
    EXPECT_NEAR(dominantFrequency(lastSecond, 16000), 600, 10) << profile;
    EXPECT_GT(rms(lastSecond), 500) << profile;
}

TEST_F(CallAudioChild, DISABLED_DevicesPulledOutMidCall) {
    // A second output, as a headset beside the loudspeaker: what is left when the first goes.
    const QString spare = QStringLiteral("earpiece");
    ASSERT_TRUE(pulse.addSink(spare));
    startCall(spare);
    QProcess* ffmpeg = readPublished(6);
    pumpUntil([] { return false; }, 1500);

    // Devices the server moves the streams away from are no failures; the last ones going are.
    QSignalSpy speakerLost(&speaker, &SpeakerReceiver::outputFailed);
    QSignalSpy microphoneLost(mic, &platform::media::Microphone::captureFailed);
    // The output the call plays to goes: the far end is heard on the one the system falls back to.
    ASSERT_TRUE(pulse.pactl({QStringLiteral("set-default-sink"), spare}));
    ASSERT_TRUE(pulse.removeSink(QLatin1String(PrivatePulse::Speaker)));
    pumpUntil([] { return false; }, 2000);
    const double afterOutputLoss = recorder->now();
    // The microphone goes: the call goes on, its far end still heard.
    ASSERT_TRUE(pulse.removeSource(QLatin1String(PrivatePulse::Mic)));
    pumpUntil([] { return false; }, 2000);
    ASSERT_TRUE(pumpUntil([&] { return ffmpeg->state() == QProcess::NotRunning; }, 20000));
    EXPECT_TRUE(speaker.stream(QStringLiteral("1"))->isValid);
    EXPECT_EQ(sender.streamState(QStringLiteral("1")), QStringLiteral("PublishingSuccess"));
    const std::vector<qint16> played = recorder->stop();
    const std::string profile = support::levels(played);
    for (const auto& [from, what] : {std::pair{afterOutputLoss - 1.0, "after the output went"},
                                     std::pair{double(played.size()) / PrivatePulse::Rate - 1.0, "after the microphone went"}}) {
        const std::vector<qint16> second = support::slice(played, from, from + 1.0);
        EXPECT_NEAR(dominantFrequency(second, 16000), 600, 10) << what << ": " << profile;
        EXPECT_GT(rms(second), 500) << what << ": " << profile;
    }
    // The user's voice went out until the microphone went. When the reader joined the stream
    // depends on the machine's load, so the voice is looked for in any second of what it read.
    const std::vector<qint16> published = PulseRecorder::readRaw(sentPath());
    ASSERT_GE(published.size(), 16000u) << reader.readAll().toStdString();
    bool voiceWentOut = false;
    for (size_t at = 0; at + 16000 <= published.size() && !voiceWentOut; at += 4000) {
        const std::vector<qint16> second(published.begin() + static_cast<std::ptrdiff_t>(at),
                                         published.begin() + static_cast<std::ptrdiff_t>(at + 16000));
        voiceWentOut = std::abs(dominantFrequency(second, 16000) - 900) <= 10;
    }
    EXPECT_TRUE(voiceWentOut) << support::levels(published);
    EXPECT_EQ(speakerLost.count(), 0);
    EXPECT_EQ(microphoneLost.count(), 0);

    // With no output left at all (and so no monitor to capture from) both streams say so once,
    // the call still ends cleanly, and nothing stays open.
    voice.kill();
    voice.waitForFinished(2000);
    ASSERT_TRUE(pulse.removeSink(spare));
    ASSERT_TRUE(pulse.removeSink(QLatin1String(PrivatePulse::MicFeed)));
    EXPECT_TRUE(pumpUntil([&] { return speakerLost.count() > 0 && microphoneLost.count() > 0; }, 3000));
    pumpUntil([] { return false; }, 500);
    ASSERT_EQ(speakerLost.count(), 1);
    EXPECT_EQ(speakerLost.at(0).at(0).toString(), QStringLiteral("1"));
    EXPECT_EQ(microphoneLost.count(), 1);
    endCall();
    pumpUntil([] { return false; }, 500);
    EXPECT_EQ(pulse.sinkInputs(), 0);
    EXPECT_EQ(sourceOutputs(pulse), 0);
}
