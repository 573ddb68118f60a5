#include "platform/ane/ExtensionContext.h"
#include "platform/ane/ExtensionRegistry.h"
#include "platform/ane/StatusEvent.h"
#include "platform/ane/WavFile.h"
#include "platform/ane/host/HostAudioManager.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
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

// The streams the sound server is playing right now.
int sinkInputs() {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0) return -1;
    return static_cast<int>(QString::fromUtf8(pactl.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

class PrivatePulse {
public:
    bool start(QString* why) {
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (exe.isEmpty()) {
            *why = QStringLiteral("pulseaudio is not installed");
            return false;
        }
        _socket = _dir.filePath(QStringLiteral("native"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), _dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), _dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), _dir.path());
        _daemon.setProcessEnvironment(env);
        _daemon.setProcessChannelMode(QProcess::MergedChannels);
        _daemon.start(exe, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                            QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                            QStringLiteral("--log-target=stderr"),
                            QStringLiteral("--load=module-null-sink sink_name=dorvia_null"),
                            QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + _socket});
        if (!_daemon.waitForStarted(5000)) {
            *why = QStringLiteral("pulseaudio did not start");
            return false;
        }
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists(_socket)) {
            if (_daemon.state() != QProcess::Running || t.elapsed() > 10000) {
                *why = QStringLiteral("pulseaudio did not open its socket: ") + QString::fromUtf8(_daemon.readAll());
                return false;
            }
            QThread::msleep(20);
        }
        return true;
    }
    ~PrivatePulse() {
        if (_daemon.state() == QProcess::NotRunning) return;
        _daemon.terminate();
        if (!_daemon.waitForFinished(5000)) {
            _daemon.kill();
            _daemon.waitForFinished(2000);
        }
    }
    QString server() const { return QStringLiteral("unix:") + _socket; }

private:
    QTemporaryDir _dir;
    QString _socket;
    QProcess _daemon;
};

void runChild(const QString& filter, bool leakChecks) {
    PrivatePulse pulse;
    QString why;
    if (!pulse.start(&why)) GTEST_SKIP() << why.toStdString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), pulse.server());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!leakChecks) {
        // GStreamer keeps its plugin registry and element factories for the life of the process.
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    }
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + filter, QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(90000)) << "child still running";
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

class TonePlaybackChild : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) GTEST_SKIP() << "run by HostTonePlayback";
        ASSERT_FALSE(QMediaDevices::audioOutputs().isEmpty()) << "the null sink is not visible";
    }
    QString file(const QString& name) { return QDir(_dir.path()).filePath(name); }

    QTemporaryDir _dir;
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
    EXPECT_TRUE(waitFor([&] { return sinkInputs() == 1; }, 3000));
    // Fifteen lengths of the tone later it still plays: it loops. (A tone that does not loop has
    // gone idle well within a second.)
    waitFor([] { return false; }, 1500);
    EXPECT_TRUE(side.tonePlaying());
    EXPECT_TRUE(side.toneSounding());
    side.call(QStringLiteral("stopAudio"), {});
    EXPECT_FALSE(side.tonePlaying());
    EXPECT_TRUE(waitFor([&] { return sinkInputs() == 0; }, 3000));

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
