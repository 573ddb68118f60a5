/*
 * Sends Speex audio through a local RTMP server in both directions, with ffmpeg as the independent
 * far end, then feeds the codec and the player directly with malformed and bursty packets. The
 * fixture brings up the server and a connection, and each network test opens its own stream on it
 * and waits for the start status before moving audio. Speex is lossy, so decoded sound is judged
 * by its strongest frequency and its loudness, not sample by sample. The feeding and pulling loops
 * keep real-time pace and process Qt events between steps, since network and process progress
 * depends on them.
 */
#include "ToneAnalysis.h"
#include "platform/rtmp/NginxRtmp.h"

#include "platform/media/Microphone.h"
#include "platform/media/SpeexCodec.h"
#include "platform/media/SpeexPlayer.h"
#include "platform/rtmp/NetConnection.h"
#include "platform/rtmp/NetStatusEvent.h"
#include "platform/rtmp/NetStream.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

using namespace platform::rtmp;
using platform::media::Microphone;
using platform::media::SpeexCodec;
using platform::media::SpeexPlayer;

namespace {

class SpeexOverRtmp : public ::testing::Test {
protected:
    // A missing server or ffmpeg skips the test, while a connection that is not accepted fails it.
    // Either way the test body does not run, so the bodies can rely on a live connection.
    void SetUp() override {
        QString why;
        if (!_nginx.start(&why)) GTEST_SKIP() << why.toStdString();
        _ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (_ffmpeg.isEmpty()) GTEST_SKIP() << "ffmpeg is not installed";
        // The listener is in place before connect() so that the first status cannot be missed.
        _nc.addEventListener(QString::fromLatin1(NetStatusEvent::NET_STATUS),
                             [this](platform::Event& e) { _codes << static_cast<NetStatusEvent&>(e).code(); });
        _nc.connect(_nginx.url());
        // Waiting for any code, not for success, lets a refusal show its own code in the next
        // check instead of running into the time limit.
        ASSERT_TRUE(pumpUntil([&] { return !_codes.isEmpty(); }, 10000));
        ASSERT_EQ(_codes.first(), QStringLiteral("NetConnection.Connect.Success"));
    }

    // Members are destroyed in reverse order, so the connection goes before the server it talks
    // to.
    NginxRtmp _nginx;
    QString _ffmpeg;
    NetConnection _nc;
    QStringList _codes;
    QTemporaryDir _dir;
};

} // namespace

TEST_F(SpeexOverRtmp, PublishedMicrophoneToneIsReadBackByFfmpeg) {
    NetStream stream(&_nc);
    QStringList streamCodes;
    stream.addEventListener(QString::fromLatin1(NetStatusEvent::NET_STATUS),
                            [&](platform::Event& e) { streamCodes << static_cast<NetStatusEvent&>(e).code(); });
    Microphone mic(false);
    mic.setFramesPerPacket(1);
    mic.setSilenceLevel(0);
    mic.setUseEchoSuppression(false);
    stream.attachAudio(&mic);
    stream.publish(QStringLiteral("tone"));
    // ffmpeg is launched only after this, so that the stream it asks for already exists.
    ASSERT_TRUE(pumpUntil([&] { return streamCodes.contains(QStringLiteral("NetStream.Publish.Start")); }, 5000))
        << streamCodes.join(',').toStdString();

    const QString out = _dir.filePath(QStringLiteral("out.raw"));
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    // The output limit of 1.5 s is 24000 mono samples at 16 kHz. Reaching it makes ffmpeg exit by
    // itself, which ends the feeding loop below.
    ffmpeg.start(_ffmpeg, {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                           QStringLiteral("-i"), _nginx.url() + QStringLiteral("/tone"), QStringLiteral("-t"), QStringLiteral("1.5"),
                           QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ar"), QStringLiteral("16000"),
                           QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-y"), out});
    // Feed a 1000 Hz tone in real time until ffmpeg has what it asked for.
    QElapsedTimer clock;
    clock.start();
    size_t fed = 0;
    while (ffmpeg.state() != QProcess::NotRunning && clock.elapsed() < 20000) {
        // 16 kHz is 16 samples per millisecond. At 50 ms 800 are due, and with none fed yet n is
        // 800 / 320 * 320 = 640, two whole frames. The other 160 wait for a later round.
        const size_t due = static_cast<size_t>(clock.elapsed()) * 16;  // samples due by now
        if (due > fed) {
            const int n = static_cast<int>((due - fed) / 320 * 320);
            if (n > 0) {
                // Passing the count already fed as the offset keeps the sine's phase unbroken from
                // one chunk to the next.
                auto pcm = tone(1000, 16000, n, 8000, fed);
                mic.pushCapture(pcm.data(), n);
                fed += static_cast<size_t>(n);
            }
        }
        // Without this neither the stream's traffic nor the change of ffmpeg's state would be
        // handled, and the loop would run to its 20 s limit.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    ffmpeg.waitForFinished(2000);
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAll().toStdString();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    std::vector<qint16> pcm(static_cast<size_t>(raw.size() / 2));
    std::memcpy(pcm.data(), raw.constData(), pcm.size() * 2);
    // One second is required of the 1.5 s asked for, which also makes the 4000-sample skip below
    // valid. That skip leaves out the first 250 ms, where the decoder is still settling.
    ASSERT_GE(pcm.size(), 16000u) << "ffmpeg read " << pcm.size() << " samples";
    std::vector<qint16> tail(pcm.begin() + 4000, pcm.end());
    EXPECT_NEAR(dominantFrequency(tail, 16000), 1000, 10);
    EXPECT_GT(rms(tail), 2000);
}

TEST_F(SpeexOverRtmp, StreamPublishedByFfmpegPlaysThroughTheJitterBuffer) {
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    // The -re option makes ffmpeg send its 8 s tone at real-time speed, so it is still publishing
    // while the test listens.
    ffmpeg.start(_ffmpeg, {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-re"),
                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           ffmpegTone(700, 8), QStringLiteral("-c:a"),
                           QStringLiteral("libspeex"), QStringLiteral("-ar"), QStringLiteral("16000"), QStringLiteral("-ac"),
                           QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("flv"), _nginx.url() + QStringLiteral("/in")});
    ASSERT_TRUE(ffmpeg.waitForStarted(5000));
    // The condition is never true, so this waits the full 700 ms while events go on being handled.
    pumpUntil([] { return false; }, 700);  // let ffmpeg start publishing

    NetStream stream(&_nc);
    stream.setBufferTime(0);
    QStringList streamCodes;
    stream.addEventListener(QString::fromLatin1(NetStatusEvent::NET_STATUS),
                            [&](platform::Event& e) { streamCodes << static_cast<NetStatusEvent&>(e).code(); });
    SpeexPlayer player;
    qint64 packets = 0;
    // Set before play() so that the first packets already reach the player.
    stream.setAudioReceiver([&](const QByteArray& payload, quint32 ts) {
        ++packets;
        player.pushPacket(payload, ts);
    });
    stream.play(QStringLiteral("in"), -1, -1, false);
    ASSERT_TRUE(pumpUntil([&] { return streamCodes.contains(QStringLiteral("NetStream.Play.Start")); }, 5000))
        << streamCodes.join(',').toStdString();

    // Pull frames at the output's pace, as the audio device would.
    std::vector<qint16> played;
    QElapsedTimer clock;
    clock.start();
    qint64 pulled = 0;
    while (clock.elapsed() < 2500) {
        // One frame stands for 20 ms. At 50 ms this loop brings the count to 3, so a late round
        // catches up instead of slowing the playback.
        while (pulled * 20 < clock.elapsed()) {
            std::vector<qint16> frame(static_cast<size_t>(player.frameSamples()));
            player.readFrame(frame.data());
            played.insert(played.end(), frame.begin(), frame.end());
            ++pulled;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    ffmpeg.kill();
    ffmpeg.waitForFinished(2000);
    ASSERT_GT(packets, 50) << ffmpeg.readAll().toStdString();
    // Only the last second is judged, well after the start-up phase in which the buffer may have
    // had nothing to play.
    std::vector<qint16> tail(played.end() - 16000, played.end());
    EXPECT_NEAR(dominantFrequency(tail, 16000), 700, 10);
    EXPECT_GT(rms(tail), 1000);
    // About 125 frames are pulled in 2.5 s, so fewer than 62 may be made up by the player. This
    // shows that the sound comes mostly from received packets.
    EXPECT_LT(player.framesConcealed(), pulled / 2);
}

TEST(SpeexCodec, HostilePacketsDecodeToBoundedOutput) {
    SpeexCodec codec;
    auto pcm = tone(440, 16000, 320 * 3);
    QByteArray packet = codec.encode(pcm.data(), 3);
    // Three frames of 320 samples come back as 960. The garbage inputs below need not decode to
    // anything particular, only stay within their limit, such as ten frames for 5000 bytes.
    EXPECT_EQ(codec.decode(packet).size(), 960u);
    EXPECT_LE(codec.decode(QByteArray(5000, '\xff')).size(), 3200u);
    EXPECT_LE(codec.decode(QByteArray(1, '\x01')).size(), 320u);
    EXPECT_TRUE(codec.decode(QByteArray()).empty());

    SpeexPlayer player;
    player.pushPacket(QByteArray(1, '\xB2'), 0);              // no Speex data
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end.
    player.pushPacket(QByteArray("\x2f\x00\x00", 3), 0);      // another codec: ignored
    player.pushPacket(QByteArray(1, '\xB2') + QByteArray(4000, '\x55'), 0);
    std::vector<qint16> frame(320);
    for (int i = 0; i < 20; ++i) player.readFrame(frame.data());
    EXPECT_LE(player.bufferedFrames(), SpeexPlayer::kMaxBufferedFrames);
}

// Forty packets are pushed without one read between them, as after a network stall. The player has
// to drop the surplus, or the delay would stay for the rest of the call.
TEST(SpeexPlayer, ABurstAfterAStallIsSkippedDownToTheBufferLimit) {
    SpeexCodec codec;
    SpeexPlayer player;
    for (int f = 0; f < 40; ++f) {  // 800 ms arrive at once
        auto pcm = tone(500, 16000, 320, 8000, size_t(f) * 320);
        player.pushPacket(QByteArray(1, char(SpeexCodec::kFlvTag)) + codec.encode(pcm.data(), 1), quint32(f * 20));
    }
    EXPECT_LE(player.bufferedFrames(), SpeexPlayer::kMaxBufferedFrames);
    // Frames not kept must be counted as skipped, with one frame of leeway.
    EXPECT_GE(player.framesSkipped(), 40 - SpeexPlayer::kMaxBufferedFrames - 1);
    // What is left plays in order, as sound.
    std::vector<qint16> out;
    for (int i = 0; i < SpeexPlayer::kMaxBufferedFrames; ++i) {
        std::vector<qint16> frame(320);
        player.readFrame(frame.data());
        out.insert(out.end(), frame.begin(), frame.end());
    }
    // A full sine of amplitude 8000 has an rms near 5650, so mostly silent output would fall below
    // this limit.
    EXPECT_GT(rms(out), 2000);
}
