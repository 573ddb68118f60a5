/*
 * Pushes generated tones into a Microphone and looks at the Speex packets it emits: how many there
 * are, how long they last and how loud they are once decoded. Packets collects what packetReady
 * delivers. The settings stay on the Microphone from one step to the next, so the order of the
 * steps matters, and the collected data is cleared between them.
 */
#include "ToneAnalysis.h"

#include "platform/media/Microphone.h"
#include "platform/media/PermissionEvent.h"
#include "platform/media/SpeexCodec.h"
#include "platform/runtime/Clock.h"

#include <gtest/gtest.h>

using platform::media::Microphone;
using platform::media::SpeexCodec;

namespace {

struct Packets {
    std::vector<QByteArray> data;
    std::vector<int> durations;
    // The connection lasts as long as mic, and the lambda holds this. A Packets must therefore
    // stay where it was built and not be destroyed while mic can still emit.
    explicit Packets(Microphone& mic) {
        QObject::connect(&mic, &Microphone::packetReady, [this](const QByteArray& p, int ms, qint64) {
            data.push_back(p);
            durations.push_back(ms);
        });
    }
};

} // namespace

TEST(Microphone, FramesPerPacketGainAndSilenceLevelShapeWhatIsSent) {
    Microphone mic(false);
    mic.setUseEchoSuppression(false);
    Packets got(mic);
    // 320 samples at 16 kHz last 20 ms, so this makes eight frames.
    const auto loud = tone(700, 16000, 320 * 8);

    mic.setSilenceLevel(0);
    mic.setFramesPerPacket(2);
    mic.pushCapture(loud.data(), static_cast<int>(loud.size()));
    // Eight frames at two per packet give four packets of 40 ms, and each decodes to 2 * 320 = 640
    // samples.
    ASSERT_EQ(got.data.size(), 4u);
    EXPECT_EQ(got.durations, (std::vector<int>{40, 40, 40, 40}));
    SpeexCodec decoder;
    EXPECT_EQ(decoder.decode(got.data[1]).size(), 640u);

    // Gain 0 silences the input, which the silence level then keeps off the wire after its time-out.
    got.data.clear();
    mic.setFramesPerPacket(1);
    mic.setGain(0);
    mic.setSilenceLevel(10, 60);
    mic.pushCapture(loud.data(), static_cast<int>(loud.size()));
    EXPECT_EQ(mic.activityLevel(), 0);
    EXPECT_EQ(got.data.size(), 2u);  // the first 60 ms go out, then nothing

    // Silence level 0 sends everything, silent or not.
    got.data.clear();
    mic.setSilenceLevel(0);
    mic.pushCapture(loud.data(), static_cast<int>(loud.size()));
    EXPECT_EQ(got.data.size(), 8u);

    // Gain 100 doubles the level (a decoded packet shows it).
    mic.setGain(100);
    got.data.clear();
    mic.pushCapture(loud.data(), static_cast<int>(loud.size()));
    std::vector<qint16> louder;
    for (const QByteArray& p : got.data) {
        auto pcm = decoder.decode(p);
        louder.insert(louder.end(), pcm.begin(), pcm.end());
    }
    // The first two decoded frames are left out, since the codec carries state from frame to frame
    // and needs a moment to settle on the new level. The bound is 1.5 and not 2 because Speex is
    // lossy.
    EXPECT_GT(rms(std::vector<qint16>(louder.begin() + 640, louder.end())), 1.5 * rms(loud));
}

TEST(Microphone, PermissionIsAnsweredOnALaterTurnAndRateSelectsTheSpeexMode) {
    Microphone mic(true);
    EXPECT_TRUE(mic.muted());
    QStringList answers;
    mic.addEventListener(QString::fromLatin1(Microphone::PERMISSION_STATUS),
                         [&](platform::Event& e) { answers << static_cast<platform::media::PermissionEvent&>(e).status(); });
    mic.requestPermission();
    // The listener must not run inside requestPermission(); the answer arrives only once settle()
    // has let pending work run.
    EXPECT_TRUE(answers.isEmpty());
    platform::Clock::settle();
    EXPECT_EQ(answers, QStringList{QStringLiteral("granted")});
    EXPECT_FALSE(mic.muted());

    mic.setRate(8);
    EXPECT_EQ(mic.rate(), 8);
    Packets got(mic);
    mic.setSilenceLevel(0);
    mic.setFramesPerPacket(1);
    // At 8 kHz a 20 ms frame has 160 samples, so three frames give three packets at one frame
    // each.
    const auto narrow = tone(500, 8000, 160 * 3);
    mic.pushCapture(narrow.data(), static_cast<int>(narrow.size()));
    ASSERT_EQ(got.data.size(), 3u);
    SpeexCodec nb(8000);
    EXPECT_EQ(nb.decode(got.data[0]).size(), 160u);
    mic.setRate(44);
    // 44 is not kept as a rate: the microphone goes to 16 instead.
    EXPECT_EQ(mic.rate(), 16);
}
