#include "platform/ane/ExtensionContext.h"
#include "platform/ane/ExtensionRegistry.h"
#include "platform/ane/StatusEvent.h"
#include "platform/ane/WavFile.h"
#include "platform/ane/host/HostAudioManager.h"
#include "support/PrivatePulse.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

using platform::ane::host::HostAudioManager;

// Real playback needs a sound server. The parent tests start a private PulseAudio with a null
// sink (no sound card needed) and run the child tests in a fresh process pointed at it: Qt picks
// its audio server once per process, so this process, which may have met "no server" already,
// cannot be pointed at it afterwards.

namespace {

// Pumps the event loop in real time until done() or the time is up.
bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void runChild(const QString& filter, bool leakChecks) {
    support::PrivatePulse pulse;
    QString why;
    if (!pulse.start(&why)) GTEST_SKIP() << why.toStdString();
    const auto run = pulse.runChild(filter, 90000, leakChecks);
    EXPECT_TRUE(run.passed(1)) << run.output.toStdString();
}

class TonePlaybackChild : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) GTEST_SKIP() << "run by HostTonePlayback";
        ASSERT_FALSE(QMediaDevices::audioOutputs().isEmpty()) << "the null sink is not visible";
        QString why;
        ASSERT_TRUE(pulse.attach(&why)) << why.toStdString();
    }
    QString file(const QString& name) { return QDir(_dir.path()).filePath(name); }

    QTemporaryDir _dir;
    support::PrivatePulse pulse;
};

} // namespace

TEST(HostTonePlayback, WavToneLoopsOnARealOutputAndStops) {
    runChild(QStringLiteral("TonePlaybackChild.DISABLED_WavLoopsAndStops"), true);
}

TEST(HostTonePlayback, MediaToneLoopsOnARealOutputAndStops) {
    runChild(QStringLiteral("TonePlaybackChild.DISABLED_MediaLoopsAndStops"), false);
}

TEST(HostTonePlayback, UndecodableToneFailsGracefullyAndIsReported) {
    runChild(QStringLiteral("TonePlaybackChild.DISABLED_UndecodableToneFailsAndIsReported"), false);
}

TEST_F(TonePlaybackChild, DISABLED_WavLoopsAndStops) {
    HostAudioManager side;
    const QString wav = file(QStringLiteral("ring.wav"));
    ASSERT_TRUE(support::writeToneWav(wav, 100));
    ASSERT_EQ(side.call(QStringLiteral("playAudio"), {wav, 0.0, true, true, 7}), QVariant(true)) << side.toneError().toStdString();
    ASSERT_TRUE(waitFor([&] { return side.toneSounding(); }, 5000));
    EXPECT_TRUE(waitFor([&] { return pulse.sinkInputs() == 1; }, 3000));
    // Fifteen lengths of the tone later it still plays: it loops. (A tone that does not loop has
    // gone idle well within a second.)
    waitFor([] { return false; }, 1500);
    EXPECT_TRUE(side.tonePlaying());
    EXPECT_TRUE(side.toneSounding());
    side.call(QStringLiteral("stopAudio"), {});
    EXPECT_FALSE(side.tonePlaying());
    EXPECT_TRUE(waitFor([&] { return pulse.sinkInputs() == 0; }, 3000));

    // Without the loop the tone ends by itself.
    ASSERT_EQ(side.call(QStringLiteral("playAudio"), {wav, 0.0, false, false, 2}), QVariant(true));
    EXPECT_TRUE(waitFor([&] { return !side.tonePlaying(); }, 5000));
    EXPECT_TRUE(side.toneError().isEmpty());
}

TEST_F(TonePlaybackChild, DISABLED_MediaLoopsAndStops) {
    HostAudioManager side;
    const QString au = file(QStringLiteral("ring.au"));
    ASSERT_TRUE(support::writeToneAu(au, 100));
    ASSERT_EQ(side.call(QStringLiteral("playAudio"), {au, 0.0, true, true, 3}), QVariant(true)) << side.toneError().toStdString();
    ASSERT_TRUE(waitFor([&] { return side.toneSounding(); }, 10000)) << side.toneError().toStdString();
    waitFor([] { return false; }, 1500);
    EXPECT_TRUE(side.tonePlaying()) << side.toneError().toStdString();
    side.call(QStringLiteral("stopAudio"), {});
    EXPECT_FALSE(side.tonePlaying());
    EXPECT_FALSE(side.toneSounding());
}

TEST_F(TonePlaybackChild, DISABLED_UndecodableToneFailsAndIsReported) {
    // Reached through a context, as the bridge reaches it, so that the report can be heard.
    HostAudioManager* side = nullptr;
    platform::ane::ExtensionRegistry::registerNativeSide(HostAudioManager::ExtensionId, [&side](const QString&) {
        auto made = std::make_unique<HostAudioManager>();
        side = made.get();
        return made;
    });
    auto context = platform::ane::ExtensionContext::createExtensionContext(HostAudioManager::ExtensionId);
    ASSERT_NE(context, nullptr);
    QStringList reports;
    context->addEventListener(platform::ane::StatusEvent::STATUS, [&](platform::Event& e) {
        auto& s = static_cast<platform::ane::StatusEvent&>(e);
        reports << s.code() + QLatin1Char('/') + s.level();
    });
    const QString junk = file(QStringLiteral("ring.bin"));
    QFile out(junk);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(4096, '\x5a'));
    out.close();

    const QVariant started = context->call(QStringLiteral("playAudio"), {junk, 0.0, true, true, 7});
    ASSERT_EQ(started.typeId(), QMetaType::Bool);
    EXPECT_TRUE(waitFor([&] { return !side->tonePlaying() && !side->toneError().isEmpty(); }, 10000));
    if (started.toBool()) {
        EXPECT_TRUE(waitFor([&] { return !reports.isEmpty(); }, 2000));
        EXPECT_EQ(reports, QStringList{QStringLiteral("AudioPlaybackStatus/PLAYBACK_FAILED")});
    }
    context->dispose();
    platform::ane::ExtensionRegistry::unregisterNativeSide(HostAudioManager::ExtensionId);
}
