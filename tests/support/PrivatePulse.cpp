/*
 * Runs a PulseAudio daemon in a temporary folder, or attaches to the one named by PULSE_SERVER,
 * and drives it through the pactl program. start() or attach() must come first: they fill _server,
 * and pactl(), which carries the queries and device changes, refuses to run while it is empty.
 * environment() hands the same address to pactl and to the children that runChild() starts from
 * this test binary. A device is removed by unloading the module whose arguments name it.
 */
#include "support/PrivatePulse.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

namespace support {

namespace {

// The string serves whole on the daemon's command line and split at spaces for pactl, so a name
// must not contain a space.
QString nullSinkArgs(const QString& name) {
    return QStringLiteral("sink_name=%1 rate=%2 channels=1").arg(name).arg(PrivatePulse::Rate);
}

// Qt lists no monitor sources: a remapped source stands for the microphone.
QString remapSourceArgs(const QString& name, const QString& master) {
    // For mic and micfeed this gives "source_name=mic master=micfeed.monitor"; the monitor is the
    // source PulseAudio offers for what a sink plays.
    return QStringLiteral("source_name=%1 master=%2.monitor").arg(name, master);
}

} // namespace

PrivatePulse::~PrivatePulse() { stop(); }

bool PrivatePulse::start(QString* why) {
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (exe.isEmpty()) {
        *why = QStringLiteral("pulseaudio is not installed");
        return false;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty()) {
        *why = QStringLiteral("pactl is not installed");
        return false;
    }
    _dir = std::make_unique<QTemporaryDir>();
    const QString socket = _dir->filePath(QStringLiteral("native"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), _dir->path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), _dir->path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), _dir->path());
    env.remove(QStringLiteral("PULSE_SERVER"));
    _daemon.setProcessEnvironment(env);
    // The daemon logs to standard error; merging the channels lets readAll() put that log into
    // why.
    _daemon.setProcessChannelMode(QProcess::MergedChannels);
    // -n skips the default script, so only the modules listed here are loaded. The daemon stays a
    // direct child that stop() can end, and an idle time of -1 keeps it up without clients.
    // micfeed comes before mic, whose master is its monitor.
    _daemon.start(exe, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                        QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"), QStringLiteral("--log-target=stderr"),
                        QStringLiteral("--load=module-null-sink ") + nullSinkArgs(QLatin1String(Speaker)),
                        QStringLiteral("--load=module-null-sink ") + nullSinkArgs(QLatin1String(MicFeed)),
                        QStringLiteral("--load=module-remap-source ") + remapSourceArgs(QLatin1String(Mic), QLatin1String(MicFeed)),
                        QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket});
    if (!_daemon.waitForStarted(5000)) {
        *why = QStringLiteral("pulseaudio did not start");
        return false;
    }
    // A started daemon is not yet a ready one. The protocol module is last in the list, so its
    // socket file shows that the devices were handled before it; the file is polled every 20 ms
    // for up to 10 s.
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(socket)) {
        if (_daemon.state() != QProcess::Running || t.elapsed() > 10000) {
            *why = QStringLiteral("pulseaudio did not open its socket: ") + QString::fromUtf8(_daemon.readAll());
            stop();
            return false;
        }
        QThread::msleep(20);
    }
    // Set before the first pactl() call, which would otherwise return false.
    _server = QStringLiteral("unix:") + socket;
    if (!pactl({QStringLiteral("set-default-sink"), QLatin1String(Speaker)}) ||
        !pactl({QStringLiteral("set-default-source"), QLatin1String(Mic)})) {
        *why = QStringLiteral("pulseaudio did not take its default devices: ") + QString::fromUtf8(_daemon.readAll());
        stop();
        return false;
    }
    return true;
}

// _daemon is never started on this path, so stop() and the destructor only forget the address and
// leave the server running.
bool PrivatePulse::attach(QString* why) {
    _server = qEnvironmentVariable("PULSE_SERVER");
    if (_server.isEmpty()) {
        *why = QStringLiteral("no PULSE_SERVER to attach to");
        return false;
    }
    return true;
}

// May be called repeatedly or after a failed start(). The folder goes last because the daemon's
// socket and home are in it.
void PrivatePulse::stop() {
    if (_daemon.state() != QProcess::NotRunning) {
        _daemon.terminate();
        if (!_daemon.waitForFinished(5000)) {
            _daemon.kill();
            _daemon.waitForFinished(2000);
        }
    }
    _server.clear();
    _dir.reset();
}

QProcessEnvironment PrivatePulse::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), _server);
    return env;
}

bool PrivatePulse::pactl(const QStringList& args, QString* out) const {
    if (_server.isEmpty()) return false;
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(QStringLiteral("pactl"), args);
    // A program that cannot start, runs past 5 s, crashes or exits non-zero counts as failure, and
    // *out then keeps its old value.
    if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return false;
    if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
    return true;
}

int PrivatePulse::sinkInputs() const {
    QString out;
    if (!pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")}, &out)) return -1;
    // The short listing has one line per stream, so empty output means 0, distinct from the -1 of
    // a failed query.
    return static_cast<int>(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

// Short listings are tab-separated with the index first and the name second. The whole field is
// compared, so "mic" does not match "micfeed". A failed query also gives false, so false alone
// does not prove that the device is gone.
bool PrivatePulse::listed(const QString& kind, const QString& name) const {
    QString out;
    if (!pactl({QStringLiteral("list"), QStringLiteral("short"), kind}, &out)) return false;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() > 1 && fields[1] == name) return true;
    }
    return false;
}

bool PrivatePulse::hasSink(const QString& name) const { return listed(QStringLiteral("sinks"), name); }
bool PrivatePulse::hasSource(const QString& name) const { return listed(QStringLiteral("sources"), name); }

bool PrivatePulse::unloadModuleOf(const QString& key, const QString& name) const {
    QString out;
    if (!pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")}, &out)) return false;
    // For sink_name and speaker this is "sink_name=speaker". It must equal one whole argument of
    // the module, so a longer name with the same beginning is not unloaded.
    const QString wanted = key + QLatin1Char('=') + name;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // The third field holds the arguments; a line without one cannot name a device.
        if (fields.size() < 3) continue;
        if (fields[2].split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(wanted))
            return pactl({QStringLiteral("unload-module"), fields[0]});
    }
    return false;
}

bool PrivatePulse::removeSink(const QString& name) const { return unloadModuleOf(QStringLiteral("sink_name"), name); }
bool PrivatePulse::removeSource(const QString& name) const { return unloadModuleOf(QStringLiteral("source_name"), name); }

bool PrivatePulse::addSink(const QString& name) const {
    QStringList args{QStringLiteral("load-module"), QStringLiteral("module-null-sink")};
    // QProcess uses no shell, so each setting has to be an argument of its own.
    args << nullSinkArgs(name).split(QLatin1Char(' '));
    return pactl(args);
}

bool PrivatePulse::addSource(const QString& name, const QString& master) const {
    QStringList args{QStringLiteral("load-module"), QStringLiteral("module-remap-source")};
    // master is the plain sink name; the helper adds the monitor suffix.
    args << remapSourceArgs(name, master).split(QLatin1Char(' '));
    return pactl(args);
}

bool PrivatePulse::ChildRun::passed(int tests) const {
    // GoogleTest writes "1 test." but "3 tests.", so the count decides the wording. Skipped tests
    // are looked for separately because they leave the exit code at 0.
    const QString summary = tests == 1 ? QStringLiteral("[  PASSED  ] 1 test.") : QStringLiteral("[  PASSED  ] %1 tests.").arg(tests);
    return finished && exitCode == 0 && output.contains(summary) && !output.contains(QStringLiteral("[  FAILED  ]")) &&
           !output.contains(QStringLiteral("[  SKIPPED ]"));
}

PrivatePulse::ChildRun PrivatePulse::runChild(const QString& filter, int timeoutMs, bool leakChecks,
                                              const QStringList& extraEnvironment) const {
    QProcessEnvironment env = environment();
    for (const QString& setting : extraEnvironment) {
        // Splits at the first equals sign, so "A=b=c" sets A to "b=c". An entry with no name or no
        // equals sign is ignored.
        const qsizetype eq = setting.indexOf(QLatin1Char('='));
        if (eq > 0) env.insert(setting.left(eq), setting.mid(eq + 1));
    }
    // Comes after the extra settings, so they cannot replace the offscreen platform.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Appended at the end because a later sanitizer option overrides an earlier one, while the
    // caller's other options stay.
    if (!leakChecks)
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + filter, QStringLiteral("--gtest_also_run_disabled_tests")});
    ChildRun run;
    // False after a crash as well as after a timeout, so passed() never relies on the exit code
    // alone.
    run.finished = child.waitForFinished(timeoutMs) && child.exitStatus() == QProcess::NormalExit;
    // Only a child that outlived the timeout is still running here; it is ended before its exit
    // code and output are read.
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished(2000);
    }
    run.exitCode = child.exitCode();
    run.output = QString::fromUtf8(child.readAll());
    if (!run.finished) run.output += QStringLiteral("\n(the child did not finish in time)");
    return run;
}

} // namespace support
