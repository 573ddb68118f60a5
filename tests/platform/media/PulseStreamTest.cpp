// The call's own sound-server streams on a private PulseAudio: what is played is what a capture of
// the speaker's monitor hears, a server that goes away is told once to each stream and a new one
// is found again, and an owner may let go of its stream from inside the stream's own callbacks.
#include "platform/media/PulseStream.h"
#include "platform/media/ToneAnalysis.h"
#include "platform/rtmp/NginxRtmp.h"
#include "support/PrivatePulse.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using platform::media::PulseStream;
using support::PrivatePulse;

namespace {

constexpr int kFrame = 320;  // 20 ms at 16 kHz

PulseStream::Config config(PulseStream::Direction direction, const char* device) {
    PulseStream::Config c;
    c.direction = direction;
    c.device = device;
    c.rateHz = 16000;
    c.fragmentMs = 40;
    c.name = QStringLiteral("test");
    return c;
}

// A tone generator for play-out, continuous across frames.
struct Tone {
    double hz;
    long at = 0;
    void operator()(qint16* out, int n) {
        for (int i = 0; i < n; ++i, ++at) out[i] = static_cast<qint16>(8000 * std::sin(2 * M_PI * hz * double(at) / 16000.0));
    }
};

class PulseStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PulseStream::usable()) GTEST_SKIP() << "this event loop cannot serve the sound server";
        QString why;
        if (!pulse.start(&why)) GTEST_SKIP() << why.toStdString();
        qputenv("PULSE_SERVER", pulse.server().toUtf8());
    }
    void TearDown() override { qunsetenv("PULSE_SERVER"); }
    PrivatePulse pulse;
};

TEST_F(PulseStreamTest, WhatIsPlayedIsHeardOnTheOutput) {
    std::vector<qint16> heard;
    int fails = 0;
    PulseStream capture(config(PulseStream::Direction::Capture, "speaker.monitor"), kFrame,
                        [&](const qint16* s, int n) { heard.insert(heard.end(), s, s + n); }, nullptr,
                        [&](const QString&) { ++fails; });
    Tone tone{700};
    PulseStream player(config(PulseStream::Direction::Playback, PrivatePulse::Speaker), kFrame, nullptr, std::ref(tone),
                       [&](const QString&) { ++fails; });
    ASSERT_TRUE(pumpUntil([&] { return heard.size() >= 16000 * 2; }, 10000)) << heard.size();
    EXPECT_EQ(fails, 0);
    EXPECT_FALSE(capture.failed());
    const std::vector<qint16> last(heard.end() - 16000, heard.end());
    EXPECT_NEAR(dominantFrequency(last, 16000), 700, 10);
    EXPECT_GT(rms(last), 3000);
    // The player knows roughly how much the server holds ahead of what it plays.
    EXPECT_LE(player.queuedBytes(), 16000 * 2 / 10);
}

TEST_F(PulseStreamTest, AServerThatGoesAwayIsToldOnceToEachStreamAndANewOneIsFoundAgain) {
    int captureFails = 0, playFails = 0;
    long captured = 0;
    Tone tone{500};
    auto capture = std::make_unique<PulseStream>(config(PulseStream::Direction::Capture, PrivatePulse::Mic), kFrame,
                                                 [&](const qint16*, int n) { captured += n; }, nullptr,
                                                 [&](const QString&) { ++captureFails; });
    auto player = std::make_unique<PulseStream>(config(PulseStream::Direction::Playback, PrivatePulse::Speaker), kFrame, nullptr,
                                                std::ref(tone), [&](const QString&) { ++playFails; });
    ASSERT_TRUE(pumpUntil([&] { return captured > 8000; }, 10000));
    pulse.stop();
    ASSERT_TRUE(pumpUntil([&] { return captureFails > 0 && playFails > 0; }, 10000));
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(captureFails, 1);
    EXPECT_EQ(playFails, 1);
    EXPECT_TRUE(capture->failed());
    EXPECT_TRUE(player->failed());
    capture.reset();
    player.reset();

    // A device the server does not have fails the same way, and nothing else breaks.
    QString why;
    ASSERT_TRUE(pulse.start(&why)) << why.toStdString();
    qputenv("PULSE_SERVER", pulse.server().toUtf8());
    int noDevice = 0;
    PulseStream missing(config(PulseStream::Direction::Playback, "no-such-sink"), kFrame, nullptr, std::ref(tone),
                        [&](const QString&) { ++noDevice; });
    captured = 0;
    PulseStream again(config(PulseStream::Direction::Capture, PrivatePulse::Mic), kFrame, [&](const qint16*, int n) { captured += n; },
                      nullptr, [&](const QString&) { ++captureFails; });
    ASSERT_TRUE(pumpUntil([&] { return captured > 8000 && noDevice > 0; }, 10000)) << captured << " " << noDevice;
    EXPECT_EQ(noDevice, 1);
    EXPECT_EQ(captureFails, 1);
    EXPECT_FALSE(again.failed());
}

TEST_F(PulseStreamTest, AnOwnerMayLetGoOfItsStreamFromInsideItsCallbacks) {
    // From the capture callback, from the play-out callback and from the failure report: each
    // stream is destroyed while the sound server is still inside it (the sanitizers watch).
    std::unique_ptr<PulseStream> capture, player, failing;
    int captures = 0, fills = 0, failures = 0;
    capture = std::make_unique<PulseStream>(config(PulseStream::Direction::Capture, PrivatePulse::Mic), kFrame,
                                            [&](const qint16*, int) {
                                                ++captures;
                                                capture.reset();
                                            },
                                            nullptr, nullptr);
    player = std::make_unique<PulseStream>(config(PulseStream::Direction::Playback, PrivatePulse::Speaker), kFrame, nullptr,
                                           [&](qint16* out, int n) {
                                               std::fill(out, out + n, qint16(0));
                                               ++fills;
                                               player.reset();
                                           },
                                           nullptr);
    failing = std::make_unique<PulseStream>(config(PulseStream::Direction::Capture, "no-such-source"), kFrame,
                                            [](const qint16*, int) {}, nullptr, [&](const QString&) {
                                                ++failures;
                                                failing.reset();
                                            });
    ASSERT_TRUE(pumpUntil([&] { return !capture && !player && !failing; }, 10000));
    pumpUntil([] { return false; }, 500);
    EXPECT_EQ(captures, 1);
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(failures, 1);
    // The server has nothing of ours left open.
    EXPECT_EQ(pulse.sinkInputs(), 0);
}

} // namespace
