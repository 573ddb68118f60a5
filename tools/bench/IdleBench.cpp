// The client at rest on the demo user's homepage for a minute, beside a bare Qt program showing
// one window, both running at once: wake-ups per second (the threads' voluntary context
// switches: each is a sleep that ended) and CPU share, from /proc, for the threads alive at the
// end of the minute. A phone's battery wants the
// client's wake-ups next to the bare program's: a busy loop shows as hundreds a second and a
// CPU share near 100 %.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

constexpr int SETTLE_SECONDS = 10;
constexpr int MEASURED_SECONDS = 60;

// What a process's threads have done so far, thread by thread: their sleeps that ended
// (voluntary context switches) and their time on the CPU (nanoseconds, from schedstat).
struct Usage {
    QHash<QString, qint64> wakeups;
    QHash<QString, qint64> cpuNs;
};

Usage usageOf(qint64 pid) {
    Usage u;
    const QString base = QStringLiteral("/proc/%1/task/").arg(pid);
    for (const QString& task : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(base + task + QStringLiteral("/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("voluntary_ctxt_switches:")) u.wakeups.insert(task, line.mid(24).trimmed().toLongLong());
        QFile sched(base + task + QStringLiteral("/schedstat"));
        if (sched.open(QIODevice::ReadOnly)) u.cpuNs.insert(task, sched.readAll().split(' ').value(0).toLongLong());
    }
    return u;
}

// What the threads alive at the end did since the start (a thread made meanwhile from zero).
qint64 since(const QHash<QString, qint64>& start, const QHash<QString, qint64>& end) {
    qint64 sum = 0;
    for (auto it = end.cbegin(); it != end.cend(); ++it) sum += it.value() - start.value(it.key(), 0);
    return sum;
}

void start(QProcess& process, const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) throw std::runtime_error("IdleBench: cannot start " + program.toStdString());
}

void stop(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(10000)) process.kill();
    process.waitForFinished(5000);
}

void BM_AtRestOnTheHomepageBesideABareWindow(benchmark::State& state) {
    QTemporaryDir data;
    const QString storage = data.path() + QStringLiteral("/Brask/dorvia-mobile");
    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(QStringLiteral(QSVSIM_EXECUTABLE), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--gateway-port"),
                                                 QStringLiteral("0"), QStringLiteral("--remote-address"), QString()});
    QByteArray out;
    quint16 port = 0;
    for (int i = 0; i < 150 && port == 0; ++i) {
        sim.waitForReadyRead(100);
        out += sim.readAll();
        const qsizetype at = out.indexOf("READY ");
        if (at >= 0 && out.indexOf('\n', at) > at) port = quint16(out.mid(at + 6, out.indexOf('\n', at) - at - 6).toUInt());
    }
    if (port == 0) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    // The storage a first run leaves: agreement, host, credentials and the trusted certificate.
    QProcess prepare;
    QProcessEnvironment prepareEnv = QProcessEnvironment::systemEnvironment();
    prepareEnv.insert(QStringLiteral("DORVIA_DEMO_PASSWORD"), QStringLiteral("demo"));
    start(prepare, QStringLiteral(DORVIA_DEMO_STORAGE),
          {QStringLiteral("--storage"), storage, QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
           QString::number(port), QStringLiteral("--user"), QStringLiteral("demo"), QStringLiteral("--trust"),
           QStringLiteral(DORVIA_SERVER_CERTIFICATE)},
          prepareEnv);
    if (!prepare.waitForFinished(30000) || prepare.exitCode() != 0) {
        state.SkipWithError("the demo storage could not be prepared");
        return;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // On the display when there is one (the bench itself always runs offscreen), as a user meets it.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), env.contains(QStringLiteral("DISPLAY")) ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), data.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), data.path());
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    QProcess client;
    QProcess bare;
    start(client, QStringLiteral(DORVIA_CLIENT), {}, env);
    start(bare, QStringLiteral(DORVIA_BARE_WINDOW), {QStringLiteral("--stay")}, env);
    // Start-up, the session and the user's first refresh are over.
    QThread::sleep(SETTLE_SECONDS);
    const QByteArray log = [&] {
        QFile f(storage + QStringLiteral("/eventLog1.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The user came with the session: what the homepage shows.
    const bool onHomepage = log.contains("Main.User_resultHandler:");

    for (auto _ : state) {
        const Usage client0 = usageOf(client.processId());
        const Usage bare0 = usageOf(bare.processId());
        QElapsedTimer wall;
        wall.start();
        QThread::sleep(MEASURED_SECONDS);
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        const Usage client1 = usageOf(client.processId());
        const Usage bare1 = usageOf(bare.processId());
        state.SetIterationTime(seconds);
        const double clientWakeups = double(since(client0.wakeups, client1.wakeups)) / seconds;
        const double bareWakeups = double(since(bare0.wakeups, bare1.wakeups)) / seconds;
        state.counters["client_wakeups_per_s"] = clientWakeups;
        state.counters["bare_wakeups_per_s"] = bareWakeups;
        state.counters["excess_wakeups_per_s"] = clientWakeups - bareWakeups;
        state.counters["client_cpu_percent"] = 100 * double(since(client0.cpuNs, client1.cpuNs)) / 1e9 / seconds;
        state.counters["bare_cpu_percent"] = 100 * double(since(bare0.cpuNs, bare1.cpuNs)) / 1e9 / seconds;
    }
    const bool stillRunning = client.state() == QProcess::Running;
    stop(client);
    stop(bare);
    sim.write("quit\n");
    if (!sim.waitForFinished(3000)) sim.kill();
    if (!stillRunning) state.SkipWithError("the client ended during the minute");
    else if (!onHomepage) state.SkipWithError("the client did not reach the homepage");
}

} // namespace

BENCHMARK(BM_AtRestOnTheHomepageBesideABareWindow)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
