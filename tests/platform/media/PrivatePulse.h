/*
 * Runs a pulseaudio process inside a temporary folder, so a test needs no sound hardware and
 * leaves the user's own server alone. start() launches the daemon, waits for its socket and then
 * picks the default devices through pactl. The socket path is set only in start(), so server() and
 * environment() are of use only after it.
 */
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

// A private PulseAudio for one test: its own runtime folder and socket, a null sink "speaker"
// (the output the client plays to) and a null sink "micfeed" behind the default source "mic"
// (what a test plays into it is what the microphone hears). Stopped with the object.
class PrivatePulse {
public:
    // Writes the reason through why on a failure, so the pointer must not be null.
    bool start(QString* why) {
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (exe.isEmpty()) {
            *why = QStringLiteral("pulseaudio is not installed");
            return false;
        }
        _socket = _dir.filePath(QStringLiteral("native"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With these three folders redirected, the daemon neither reads the user's PulseAudio
        // settings nor writes beside them.
        env.insert(QStringLiteral("HOME"), _dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), _dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), _dir.path());
        _daemon.setProcessEnvironment(env);
        // The log goes to stderr; merging the channels lets readAll() below put it into the error
        // text.
        _daemon.setProcessChannelMode(QProcess::MergedChannels);
        // -n skips the default startup script, so only the modules named here are loaded.
        // --daemonize=no keeps the server a direct child that _daemon can stop, and an idle time
        // of -1 keeps it running without clients. micfeed has to be loaded before mic, which uses
        // its monitor as master.
        _daemon.start(exe, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                            QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"), QStringLiteral("--log-target=stderr"),
                            QStringLiteral("--load=module-null-sink sink_name=speaker rate=16000 channels=1"),
                            QStringLiteral("--load=module-null-sink sink_name=micfeed rate=16000 channels=1"),
                            // Qt lists no monitor sources: a remapped source stands for the microphone.
                            QStringLiteral("--load=module-remap-source source_name=mic master=micfeed.monitor"),
                            QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + _socket});
        if (!_daemon.waitForStarted(5000)) {
            *why = QStringLiteral("pulseaudio did not start");
            return false;
        }
        QElapsedTimer t;
        t.start();
        // A started process does not yet accept clients, so the loop looks for the socket every 20
        // ms, for at most about 10 seconds.
        while (!QFileInfo::exists(_socket)) {
            if (_daemon.state() != QProcess::Running || t.elapsed() > 10000) {
                *why = QStringLiteral("pulseaudio did not open its socket: ") + QString::fromUtf8(_daemon.readAll());
                return false;
            }
            QThread::msleep(20);
        }
        return pactl({QStringLiteral("set-default-sink"), QStringLiteral("speaker")}) &&
               pactl({QStringLiteral("set-default-source"), QStringLiteral("mic")});
    }

    // Gives false when pactl cannot be started, takes longer than 5 seconds or exits with an error
    // code.
    bool pactl(const QStringList& args) const {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QStringLiteral("pactl"), args);
        return p.waitForFinished(5000) && p.exitCode() == 0;
    }

    // PULSE_SERVER sends a client started with this environment to the private socket instead of
    // the user's server.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), server());
        return env;
    }

    ~PrivatePulse() {
        if (_daemon.state() == QProcess::NotRunning) return;
        _daemon.terminate();
        // The daemon gets 5 seconds to end by itself before it is killed; the second wait lets the
        // killed process be collected before the QProcess is destroyed.
        if (!_daemon.waitForFinished(5000)) {
            _daemon.kill();
            _daemon.waitForFinished(2000);
        }
    }
    QString server() const { return QStringLiteral("unix:") + _socket; }

private:
    // Members are destroyed in reverse order, so the folder is removed only after _daemon is gone.
    QTemporaryDir _dir;
    QString _socket;
    QProcess _daemon;
};
