// The whole softphone in a two-way call: the facade, the call handler, the media-gateway
// connection and the real audio handler (microphone capture, DSP and Speex encode, speaker decode
// and play-out on PulseAudio) in a call to the simulator's echo extension, for 60 s. The
// simulator runs as a process of its own and the sound server is a private PulseAudio, so the
// share measured is the client's alone: this process's CPU time (every thread: Qt's, the sound
// server client's and ours) over the minute, as a share of one core. Beside it, in the same run,
// the bare libspeex floor: one encode and one decode of each 20 ms frame of the same minute.
// Run each argument in a process of its own (--benchmark_filter=BM_SoftphoneTwoWayCall60s/1, then
// /0): Qt picks its sound server once per process.
#include "BenchLoop.h"
#include "support/PrivatePulse.h"
#include "platform/media/ToneAnalysis.h"
#include "support/FakeQsvServer.h"
#include "support/RecordingShell.h"

#include "LocalNotifications.h"
#include "Preferences.h"
#include "SIPCallHandler.h"
#include "Softphone.h"
#include "StoredTypes.h"
#include "UserCredentials.h"
#include "WCF.h"
#include "mediaGateway/CallState.h"
#include "mediaGateway/ConnectionManager.h"
#include "platform/ane/ExtensionRegistry.h"
#include "platform/ane/host/HostAudioManager.h"
#include "platform/media/SpeexCodec.h"
#include "platform/media/SpeexPlayer.h"
#include "platform/net/HttpService.h"
#include "platform/runtime/Clock.h"
#include "platform/storage/EncryptedLocalStore.h"

#include <QAudioSink>
#include <QAudioSource>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <map>
#include <csignal>
#include <unistd.h>

namespace {

double cpuSeconds(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

using bench::pumpUntil;

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    return probe.serverPort();
}

// The bench's helper processes (simulator, voice player, recorder) run detached, their output in
// files: a QProcess would keep two pipes and a process descriptor of each in this process's event
// loop, polled at every wake-up and charged to the client.
struct Helper {
    qint64 pid = 0;
    bool start(const QString& program, const QStringList& args, const QString& output = QString()) {
        QProcess p;
        p.setProgram(program);
        p.setArguments(args);
        p.setStandardInputFile(QProcess::nullDevice());
        p.setStandardOutputFile(output.isEmpty() ? QProcess::nullDevice() : output);
        p.setStandardErrorFile(QProcess::nullDevice());
        return p.startDetached(&pid) && pid > 0;
    }
    void stop() {
        if (pid <= 0) return;
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        for (int i = 0; i < 100 && ::kill(static_cast<pid_t>(pid), 0) == 0; ++i) QThread::msleep(20);
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        pid = 0;
    }
    ~Helper() { stop(); }
};

// A private PulseAudio with a noisy 900 Hz voice playing into its microphone for the whole run.
// Qt picks its sound server once per process: each benchmark that uses it runs in a process of
// its own.
struct VoiceOnPrivatePulse {
    support::PrivatePulse pulse;
    QTemporaryDir dir;
    Helper voice;
    bool start(benchmark::State& state) {
        QString why;
        if (!pulse.start(&why)) {
            state.SkipWithError(why.toUtf8().constData());
            return false;
        }
        qputenv("PULSE_SERVER", pulse.server().toUtf8());
        const QString wav = dir.filePath(QStringLiteral("voice.wav"));
        writeNoisyToneWav(wav, 75000, 900, 16000);
        voice.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("micfeed"), wav});
        return true;
    }
};

// The simulator as a process of its own; false when it did not say it was ready.
bool startSimulator(Helper& sim, const QString& log, quint16 gatewayPort, quint16* port) {
    if (!sim.start(QStringLiteral(QSVSIM_EXECUTABLE),
                   {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--gateway-port"), QString::number(gatewayPort)}, log))
        return false;
    return pumpUntil([&] {
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly)) return false;
        const QByteArray out = f.readAll();
        const qsizetype at = out.indexOf("READY ");
        if (at < 0 || out.indexOf('\n', at) < 0) return false;
        *port = quint16(out.mid(at + 6, out.indexOf('\n', at) - at - 6).trimmed().toUInt());
        return true;
    }, 15000) && *port != 0;
}

std::vector<qint16> lastSecondOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray raw = f.readAll();
    std::vector<qint16> pcm(static_cast<size_t>(raw.size() / 2));
    std::memcpy(pcm.data(), raw.constData(), pcm.size() * 2);
    if (pcm.size() > 16000) pcm.erase(pcm.begin(), pcm.end() - 16000);
    return pcm;
}

// CPU seconds of each thread of this process by its name (threads of one name summed).
std::map<QString, double> threadCpu() {
    std::map<QString, double> out;
    const double tick = double(sysconf(_SC_CLK_TCK));
    for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid)), stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (!comm.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly)) continue;
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        const QByteArray line = stat.readAll();
        // Fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12) out[name] += (fields[11].toDouble() + fields[12].toDouble()) / tick;
    }
    return out;
}

// Runs the event loop for a minute and gives what this process, and its main thread, spent in it;
// where the share went is printed by thread beside the figures.
struct MinuteOfCpu {
    double process = 0;
    double mainThread = 0;
    double seconds = 0;
};

MinuteOfCpu runOneMinute() {
    QTimer end;
    end.setSingleShot(true);
    bool done = false;
    QObject::connect(&end, &QTimer::timeout, [&] { done = true; });
    QElapsedTimer wall;
    const double cpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double main0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const std::map<QString, double> threads0 = threadCpu();
    wall.start();
    end.start(60000);
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    MinuteOfCpu m;
    m.process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    m.mainThread = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - main0;
    m.seconds = wall.elapsed() / 1000.0;
    for (const auto& [name, cpuNow] : threadCpu()) {
        const double before = threads0.count(name) ? threads0.at(name) : 0.0;
        if (cpuNow - before >= 0.05) std::printf("  thread %-16s %5.2f %%\n", qPrintable(name), 100.0 * (cpuNow - before) / m.seconds);
    }
    return m;
}

void BM_SoftphoneTwoWayCall60s(benchmark::State& state) {
    VoiceOnPrivatePulse sound;
    if (!sound.start(state)) return;
    QTemporaryDir& dir = sound.dir;

    const quint16 gatewayPort = freePort();
    quint16 port = 0;
    Helper sim;
    if (!startSimulator(sim, dir.filePath(QStringLiteral("sim.log")), gatewayPort, &port)) {
        state.SkipWithError("the simulator did not start");
        return;
    }

    platform::Clock::useReal();
    platform::EncryptedLocalStore::setKeychain(nullptr);
    StoredTypes::registerAll();
    platform::net::HttpService::setTrustedCaCertificates(support::FakeQsvServer::testAuthority());
    platform::ane::ExtensionRegistry::registerNativeSide(platform::ane::host::HostAudioManager::ExtensionId, [](const QString&) {
        return std::make_unique<platform::ane::host::HostAudioManager>();
    });
    Softphone::Parts parts = Softphone::makeParts();
    parts.notifications = [](Softphone&) { return std::unique_ptr<LocalNotifications>(); };
    Softphone::setParts(parts);
    support::RecordingShell shell;
    Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("bench"));
    p.Host = QStringLiteral("127.0.0.1");
    p.WcfPort = QString::number(port);
    p.IsSoftphoneEnabled = true;
    p.SoftphoneEndpoint = QStringLiteral("4455");
    p.SipPort = QStringLiteral("%1/SIPGateway").arg(gatewayPort);
    // The simulator's call control over REST does not reach its gateway: commands go there directly.
    p.ForceSipCallControl = true;
    // Argument 1: echo suppression on (the default: the echo canceller and the noise filter run
    // on every captured frame); 0: off, to show what the canceller costs.
    p.UseSoftphoneEchoSuppression = state.range(0) != 0;
    UserCredentials::Current().QsvUsername = QStringLiteral("demo");
    UserCredentials::Current().QsvPassword = QStringLiteral("demo");

    for (auto _ : state) {
        Softphone& softphone = Softphone::Instance();
        WCF::Instance().initialise();
        WCF::Instance().CreateSession();
        if (!pumpUntil([] { return !WCF::Instance().SessionID().isEmpty(); }, 15000)) {
            state.SkipWithError("no session");
            break;
        }
        softphone.initialise(true);
        ISIPCallHandler* sip = softphone.SIPHandler();
        if (!sip || !pumpUntil([&] { return sip->isConnected() && sip->isReady(); }, 15000)) {
            state.SkipWithError("the softphone did not register");
            break;
        }
        softphone.call(QStringLiteral("2999"));
        if (!pumpUntil([&] { return sip->CurrentCall() && sip->CurrentCall()->State() == CallState::IN_CALL; }, 15000)) {
            state.SkipWithError("the call did not connect");
            break;
        }
        Helper recorder;
        const QString heard = dir.filePath(QStringLiteral("heard.raw"));
        recorder.start(QStringLiteral("parec"), {QStringLiteral("-d"), QStringLiteral("speaker.monitor"), QStringLiteral("--format=s16le"),
                                                 QStringLiteral("--rate=16000"), QStringLiteral("--channels=1"), QStringLiteral("--raw")},
                        heard);
        pumpUntil([] { return false; }, 3000);  // settled: jitter buffer and echo canceller running

        const MinuteOfCpu minute = runOneMinute();
        const double cpu = minute.process;
        const double mainCpu = minute.mainThread;
        const double seconds = minute.seconds;
        recorder.stop();
        const std::vector<qint16> last = lastSecondOf(heard);

        // The floor: bare libspeex for the same minute.
        const std::vector<qint16> pcm = tone(900, 16000, 16000 * 60);
        platform::media::SpeexCodec codec(16000, 6);
        const double floor0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        for (size_t at = 0; at + 320 <= pcm.size(); at += 320) {
            QByteArray packet = codec.encode(pcm.data() + at, 1);
            benchmark::DoNotOptimize(codec.decode(packet));
        }
        const double floorCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - floor0;

        state.counters["client_cpu_share_pct"] = 100.0 * cpu / seconds;
        state.counters["client_main_thread_pct"] = 100.0 * mainCpu / seconds;
        state.counters["libspeex_floor_pct"] = 100.0 * floorCpu / 60.0;
        // The echo came back through the speaker at the end of the minute: the call was two-way.
        state.counters["voice_heard_rms"] = rms(last);
        state.counters["voice_heard_hz"] = dominantFrequency(last, 16000);
        sip->endCall(sip->CurrentCallId());
        pumpUntil([&] { return !sip->HasCall(); }, 3000);
    }
    if (Softphone::IsInitialised() && Softphone::Instance().SIPHandler()) Softphone::Instance().SIPHandler()->reset();
    pumpUntil([] { return false; }, 100);
    try {
        ConnectionManager::Instance().disconnect();
    } catch (const std::logic_error&) {
        // never connected
    }
    Softphone::resetInstance();
    WCF::resetInstance();
    platform::ane::ExtensionRegistry::unregisterNativeSide(platform::ane::host::HostAudioManager::ExtensionId);
    platform::net::HttpService::setTrustedCaCertificates({});
    sound.voice.stop();
    sim.stop();
}
// What the sink plays in the bare loop: silence, always there, as the player's device is.
class SilenceDevice : public QIODevice {
public:
    SilenceDevice() { open(QIODevice::ReadOnly); }
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + 640; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        std::memset(data, 0, static_cast<size_t>(maxSize));
        return maxSize;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
};

// The floor under the softphone's share: Qt's own audio path on the same private PulseAudio with
// nothing of ours in it, a QAudioSource capturing and a QAudioSink playing at the call's format and
// buffer sizes, for 60 s. Run it in a process of its own, as the call.
void BM_BareQtAudioLoop60s(benchmark::State& state) {
    VoiceOnPrivatePulse sound;
    if (!sound.start(state)) return;
    QAudioFormat f;
    f.setSampleRate(16000);
    f.setChannelCount(1);
    f.setSampleFormat(QAudioFormat::Int16);
    for (auto _ : state) {
        QAudioSource source(QMediaDevices::defaultAudioInput(), f);
        source.setBufferSize(f.bytesForDuration(40000));  // as the microphone asks
        QIODevice* in = source.start();
        if (!in) {
            state.SkipWithError("no capture");
            break;
        }
        qint64 captured = 0;
        QObject::connect(in, &QIODevice::readyRead, [&] { captured += in->readAll().size(); });
        SilenceDevice out;
        QAudioSink sink(QMediaDevices::defaultAudioOutput(), f);
        sink.setBufferSize(f.bytesForDuration(platform::media::SpeexPlayer::kOutputBufferMs * 1000));
        sink.start(&out);
        pumpUntil([] { return false; }, 3000);
        const qint64 captured0 = captured;
        const MinuteOfCpu minute = runOneMinute();
        const double cpu = minute.process;
        const double seconds = minute.seconds;
        sink.stop();
        source.stop();
        state.counters["bare_qt_audio_cpu_pct"] = 100.0 * cpu / seconds;
        // Seconds of audio captured over the minute: the loop really ran.
        state.counters["captured_s"] = double(captured - captured0) / f.bytesForDuration(1000000);
    }
    sound.voice.stop();
}
BENCHMARK(BM_BareQtAudioLoop60s)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK(BM_SoftphoneTwoWayCall60s)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
