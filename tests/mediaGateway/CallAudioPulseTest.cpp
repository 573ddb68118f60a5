#include "RecordingGatewayClient.h"
#include "platform/media/ToneAnalysis.h"
#include "platform/rtmp/NginxRtmp.h"
#include "support/PrivatePulse.h"
#include "support/PulseRecorder.h"

#include "mediaGateway/ConnectionManager.h"
#include "mediaGateway/ConnectionManagerStreamRecord.h"
#include "mediaGateway/MicrophoneSender.h"
#include "mediaGateway/SpeakerReceiver.h"
#include "platform/media/Microphone.h"
#include "platform/media/SpeexPlayer.h"

#include <iostream>

#include <QFile>
#include <QMediaDevices>
#include <gtest/gtest.h>

// A call's two audio streams on a real sound server: the parent starts a private PulseAudio and
// runs the child in a fresh process pointed at it (Qt picks its audio server once per process).
// The child plays a tone into the microphone's source, publishes the microphone through the
// gateway classes to nginx, and has ffmpeg read it back; ffmpeg publishes another tone that the
// speaker stream plays to the null sink, which parec records. Both tones are found by frequency.

using support::PrivatePulse;
using support::PulseRecorder;

TEST(CallAudio, MicrophoneAndSpeakerRunOnARealSoundServer) {
    PrivatePulse pulse;
    QString why;
    if (!pulse.start(&why)) GTEST_SKIP() << why.toStdString();
    const auto run = pulse.runChild(QStringLiteral("CallAudioChild.DISABLED_BothStreams"), 100000);
    EXPECT_TRUE(run.passed(1)) << run.output.toStdString();
}

TEST(CallAudioChild, DISABLED_BothStreams) {
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) GTEST_SKIP() << "run by CallAudio";
    ASSERT_FALSE(QMediaDevices::audioInputs().isEmpty());
    ASSERT_FALSE(QMediaDevices::audioOutputs().isEmpty());
    NginxRtmp nginx;
    QString why;
    if (!nginx.start(&why)) GTEST_SKIP() << why.toStdString();
    const QString ffmpegExe = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpegExe.isEmpty()) GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;

    // The far end: ffmpeg publishes a 600 Hz tone as Speex.
    QProcess farEnd;
    farEnd.setProcessChannelMode(QProcess::MergedChannels);
    farEnd.start(ffmpegExe, {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-re"),
                             QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             ffmpegTone(600, 20), QStringLiteral("-c:a"),
                             QStringLiteral("libspeex"), QStringLiteral("-ar"), QStringLiteral("16000"), QStringLiteral("-ac"),
                             QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("flv"), nginx.url() + QStringLiteral("/in")});
    // The user: a 900 Hz WAV played into the microphone's source.
    const QString wav = dir.filePath(QStringLiteral("voice.wav"));
    ASSERT_TRUE(writeNoisyToneWav(wav, 20000, 900, 16000));
    QProcess voice;
    voice.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("micfeed"), wav});
    ASSERT_TRUE(farEnd.waitForStarted(5000) && voice.waitForStarted(5000));
    // What the speaker plays, recorded from the null sink.
    PulseRecorder recorder(dir.filePath(QStringLiteral("heard.raw")));
    ASSERT_TRUE(recorder.recording());
    pumpUntil([] { return false; }, 800);

    // nginx-rtmp gives every connection the one stream id 1, so it cannot carry both streams on
    // one link as the gateway does: the speaker and the microphone each get a link of their own.
    RecordingGatewayClient receiver;
    ConnectionManager speakerLink, microphoneLink;
    for (ConnectionManager* m : {&speakerLink, &microphoneLink}) {
        m->configureConnection(nullptr, &receiver, QStringLiteral("127.0.0.1:%1/live").arg(nginx.port()), 10000);
        m->connect(QStringLiteral("session"), QStringLiteral("201"));
        ASSERT_TRUE(pumpUntil([&] { return m->isConnected(); }, 10000)) << nginx.log().toStdString();
    }

    SpeakerReceiver speaker(&speakerLink);
    MicrophoneSender sender(&microphoneLink);
    platform::media::Microphone* mic = platform::media::Microphone::getEnhancedMicrophone();
    ASSERT_NE(mic, nullptr);
    mic->requestPermission();
    ASSERT_TRUE(pumpUntil([&] { return !mic->muted(); }, 1000));
    mic->setUseEchoSuppression(true);
    speaker.play(QStringLiteral("1"), QStringLiteral("in"));
    sender.publishMicrophoneOnStream(QStringLiteral("1"), mic, QStringLiteral("out"));
    ASSERT_TRUE(pumpUntil([&] { return sender.streamState(QStringLiteral("1")) == QLatin1String("PublishingSuccess"); }, 5000))
        << sender.streamState(QStringLiteral("1")).toStdString() << nginx.log().toStdString();
    ASSERT_TRUE(pumpUntil([&] { return speaker.stream(QStringLiteral("1"))->isValid; }, 5000));

    // ffmpeg reads what the microphone publishes.
    const QString sent = dir.filePath(QStringLiteral("sent.raw"));
    QProcess reader;
    reader.setProcessChannelMode(QProcess::MergedChannels);
    reader.start(ffmpegExe, {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"),
                             nginx.url() + QStringLiteral("/out"), QStringLiteral("-t"), QStringLiteral("2"), QStringLiteral("-f"),
                             QStringLiteral("s16le"), QStringLiteral("-ar"), QStringLiteral("16000"), QStringLiteral("-ac"),
                             QStringLiteral("1"), QStringLiteral("-y"), sent});
    ASSERT_TRUE(pumpUntil([&] { return reader.state() == QProcess::NotRunning; }, 20000));
    pumpUntil([] { return false; }, 500);
    auto* player = speaker.stream(QStringLiteral("1"))->stream->findChild<platform::media::SpeexPlayer*>();
    ASSERT_NE(player, nullptr);
    std::cout << "speaker: packets " << player->packetsReceived() << ", frames concealed " << player->framesConcealed()
              << ", last delay " << player->lastPlayoutDelayMs() << " ms" << std::endl;
    const std::vector<qint16> played = recorder.stop();
    speaker.close(QStringLiteral("1"));
    sender.close(QStringLiteral("1"));
    farEnd.kill();
    voice.kill();
    farEnd.waitForFinished(2000);
    voice.waitForFinished(2000);

    const std::vector<qint16> published = PulseRecorder::readRaw(sent, 8000);
    ASSERT_GE(published.size(), 16000u) << reader.readAll().toStdString();
    EXPECT_NEAR(dominantFrequency(published, 16000), 900, 10);
    EXPECT_GT(rms(published), 500);

    ASSERT_GE(played.size(), 32000u);
    const std::vector<qint16> lastSecond(played.end() - 16000, played.end());
    const std::string profile = support::levels(played);
    EXPECT_NEAR(dominantFrequency(lastSecond, 16000), 600, 10) << profile;
    EXPECT_GT(rms(lastSecond), 500) << profile;
}
