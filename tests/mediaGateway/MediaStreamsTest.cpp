/*
 * Plays and publishes audio streams over a connected test gateway and checks both the RTMP
 * commands the server receives and the records kept for the streams. SpeakerReceiver and
 * MicrophoneSender both open their streams through one ConnectionManager, whose registry they
 * share. Statuses from the server then drive each record's state and validity, and validity
 * decides how a stream is closed. The connection has to be up before a stream can be opened, so
 * the fixture waits for it first.
 */
#include "RecordingGatewayClient.h"
#include "platform/rtmp/NginxRtmp.h"
#include "platform/rtmp/RtmpTestServer.h"

#include "mediaGateway/ConnectionEvent.h"
#include "mediaGateway/ConnectionManager.h"
#include "mediaGateway/ConnectionManagerStreamRecord.h"
#include "mediaGateway/MicrophoneSender.h"
#include "mediaGateway/SpeakerReceiver.h"
#include "platform/media/Microphone.h"
#include "platform/rtmp/NetStream.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

class MediaStreams : public ::testing::Test {
protected:
    void SetUp() override {
        _manager.configureConnection(nullptr, &_receiver, _gateway.address(), 10000);
        _manager.connect(QStringLiteral("s"), QStringLiteral("201"));
        ASSERT_TRUE(pumpUntil([&] { return _manager.isConnected(); }, 5000));
    }
    // Gives the arguments of every command of that name since the test began, in order of arrival,
    // so index 0 is the first one sent.
    std::vector<QVariantList> commands(const QString& name) const {
        std::vector<QVariantList> out;
        for (const auto& r : _gateway.received)
            if (r.command.name == name) out.push_back(r.command.args);
        return out;
    }
    // n is a total, not a number of further commands: the second "play" is awaited with 2.
    bool got(const QString& name, size_t n = 1) {
        return pumpUntil([&] { return commands(name).size() >= n; }, 3000);
    }
    // Each frame is 320 samples, which is 20 ms at 16000 Hz. The sample index runs on across
    // frames (f * 320 + i), so the 1000 Hz tone has no jump where two frames meet.
    void feedTone(platform::media::Microphone& mic, int frames) {
        std::vector<qint16> pcm(320);
        for (int f = 0; f < frames; ++f) {
            for (int i = 0; i < 320; ++i) pcm[i] = static_cast<qint16>(8000 * std::sin(2 * M_PI * 1000 * (f * 320 + i) / 16000.0));
            mic.pushCapture(pcm.data(), 320);
        }
    }

    RtmpTestServer _gateway;
    RecordingGatewayClient _receiver;
    ConnectionManager _manager;
};

} // namespace

TEST_F(MediaStreams, SpeakerPlaysLiveWithoutBufferAndRebindsOnTheSameRecord) {
    SpeakerReceiver speaker(&_manager);
    // "NOT SET" is the answer for a call without a stream, so it must not be taken for a real
    // stream name.
    EXPECT_EQ(speaker.publishedName(QStringLiteral("17")), QStringLiteral("NOT SET"));
    EXPECT_FALSE(speaker.resume(QStringLiteral("17")));
    speaker.play(QStringLiteral("17"), QStringLiteral("spk-a"));
    ASSERT_TRUE(got(QStringLiteral("play")));
    // A start of -1 asks for the live stream only, not for a recording of the same name.
    EXPECT_EQ(commands(QStringLiteral("play"))[0],
              (QVariantList{QStringLiteral("spk-a"), -1.0, -1.0, false}));
    ConnectionManagerStreamRecord* r = speaker.stream(QStringLiteral("17"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->streamName, QStringLiteral("SP:17"));
    EXPECT_EQ(speaker.stream(QStringLiteral("SP:17")), r);  // a full key stays a key
    EXPECT_EQ(r->stream->bufferTime(), 0.0);
    // The command and its effect are awaited separately: the record turns valid only when the
    // server's status comes back, some time after "play" was sent.
    ASSERT_TRUE(pumpUntil([&] { return r->isValid; }, 3000));
    EXPECT_EQ(r->streamState, QStringLiteral("PlayingStarted"));

    speaker.play(QStringLiteral("17"), QStringLiteral("spk-b"));
    ASSERT_TRUE(got(QStringLiteral("play"), 2));
    // A second play for the same call sends a new command but keeps the record, so pointers to it
    // stay good and the registry still holds one entry.
    EXPECT_EQ(speaker.stream(QStringLiteral("17")), r);
    EXPECT_EQ(speaker.publishedName(QStringLiteral("17")), QStringLiteral("spk-b"));
    EXPECT_EQ(_manager.findStreamsWithNameNotEqualTo(QString()).size(), 1);

    // A valid stream is paused and rewound before it goes.
    speaker.close(QStringLiteral("17"));
    // Waiting for the last command of the closing sequence means that pause and seek have arrived
    // by the time they are counted.
    ASSERT_TRUE(got(QStringLiteral("closeStream")));
    EXPECT_EQ(commands(QStringLiteral("pause")).size(), 1u);
    EXPECT_EQ(commands(QStringLiteral("seek")).size(), 1u);
    EXPECT_EQ(speaker.publishedName(QStringLiteral("17")), QStringLiteral("NOT SET"));
}

TEST_F(MediaStreams, FailedStreamIsDisposedWithoutPauseAndUnknownCodesAreKeptVerbatim) {
    // Keeps the server from answering with statuses of its own, so the record hears only those
    // sent by hand below.
    _gateway.last()->answerStreams = false;
    SpeakerReceiver speaker(&_manager);
    speaker.play(QStringLiteral("5"), QStringLiteral("x"));
    ASSERT_TRUE(got(QStringLiteral("play")));
    ConnectionManagerStreamRecord* r = speaker.stream(QStringLiteral("5"));
    ASSERT_NE(r, nullptr);
    // A status is addressed by stream id. It is read once "play" has arrived, as that command can
    // only be sent on a stream that already has its id.
    const quint32 id = r->stream->streamId();
    _gateway.last()->sendStatus(id, QStringLiteral("NetStream.Play.UnpublishNotify"));
    ASSERT_TRUE(pumpUntil([&] { return !r->streamState.isEmpty(); }, 3000));
    EXPECT_EQ(r->streamState, QStringLiteral("NetStream.Play.UnpublishNotify"));
    // A code without a mapping replaces the text but leaves validity as it was, here false because
    // the stream never started.
    EXPECT_FALSE(r->isValid);
    _gateway.last()->sendStatus(id, QStringLiteral("NetStream.Play.StreamNotFound"), QStringLiteral("error"));
    ASSERT_TRUE(pumpUntil([&] { return r->streamState == QLatin1String("PlayingFailed"); }, 3000));
    speaker.close(QStringLiteral("5"));
    ASSERT_TRUE(got(QStringLiteral("closeStream")));
    EXPECT_TRUE(commands(QStringLiteral("pause")).empty());
    EXPECT_TRUE(commands(QStringLiteral("seek")).empty());
}

TEST_F(MediaStreams, MicrophoneIsPublishedWithSpeexOneFramePerPacketOnOneStreamAtATime) {
    MicrophoneSender sender(&_manager);
    platform::media::Microphone mic(false);
    mic.requestPermission();
    sender.publishMicrophoneOnStream(QStringLiteral("1"), &mic, QString());  // no name: nothing
    EXPECT_EQ(sender.stream(QStringLiteral("1")), nullptr);

    sender.publishMicrophoneOnStream(QStringLiteral("1"), &mic, QStringLiteral("mic-a"));
    ASSERT_TRUE(got(QStringLiteral("publish")));
    EXPECT_EQ(commands(QStringLiteral("publish"))[0], (QVariantList{QStringLiteral("mic-a"), QStringLiteral("live")}));
    // Publishing also sets up the microphone: the codec and packet settings checked here were not
    // made by the test.
    EXPECT_EQ(mic.codec(), QStringLiteral("Speex"));
    EXPECT_EQ(mic.framesPerPacket(), 1);
    EXPECT_EQ(mic.silenceLevel(), 0);
    ASSERT_TRUE(pumpUntil([&] { return sender.streamState(QStringLiteral("1")) == QLatin1String("PublishingSuccess"); }, 3000));

    // While the record exists a second publish does nothing.
    sender.publishMicrophoneOnStream(QStringLiteral("1"), &mic, QStringLiteral("mic-b"));
    EXPECT_EQ(sender.publishedName(QStringLiteral("1")), QStringLiteral("mic-a"));

    feedTone(mic, 10);
    // With one frame per packet, ten frames fed in must give at least ten packets.
    ASSERT_TRUE(pumpUntil([&] { return _gateway.audioPackets.size() >= 10; }, 3000));
    for (const QByteArray& p : _gateway.audioPackets) {
        ASSERT_GE(p.size(), 2);
        // This is the audio header byte as in FLV, whose upper four bits, 0xB, name Speex. At
        // least one more byte must follow it, or the packet would carry no sound.
        EXPECT_EQ(quint8(p[0]), 0xB2);
    }

    // The microphone moves to the second call's stream and leaves the first.
    sender.publish(QStringLiteral("2"), QStringLiteral("mic-2"));
    ASSERT_TRUE(got(QStringLiteral("publish"), 2));
    sender.useMicrophone(QStringLiteral("2"), &mic);
    // The first stream loses its microphone but stays open; its record is still there to be asked.
    EXPECT_EQ(sender.stream(QStringLiteral("1"))->stream->audioSource(), nullptr);
    EXPECT_EQ(sender.stream(QStringLiteral("2"))->stream->audioSource(), &mic);
    // The same microphone again changes nothing unless forced.
    sender.stream(QStringLiteral("2"))->stream->attachAudio(nullptr);
    // The source was detached behind the sender's back. The sender still counts this microphone as
    // in use, so the plain call attaches nothing and only the forced one repairs it.
    sender.useMicrophone(QStringLiteral("2"), &mic);
    EXPECT_EQ(sender.stream(QStringLiteral("2"))->stream->audioSource(), nullptr);
    sender.useMicrophone(QStringLiteral("2"), &mic, true);
    EXPECT_EQ(sender.stream(QStringLiteral("2"))->stream->audioSource(), &mic);

    // A reconnect closes every stream through its owner and empties the registry.
    _gateway.last()->close();
    ASSERT_TRUE(pumpUntil([&] { return !_manager.isConnected(); }, 3000));
    _manager.reconnect(QStringLiteral("s"));
    // Asked straight after reconnect() without pumping, so the records are gone when that call
    // returns.
    EXPECT_EQ(sender.publishedName(QStringLiteral("1")), QStringLiteral("NOT SET"));
    EXPECT_EQ(sender.streamState(QStringLiteral("2")), QStringLiteral("NOT SET"));
}
