/*
 * Supplies the tests with a real RTMP server and a way to wait for it. NginxRtmp picks a port,
 * writes a configuration into a temporary directory, runs nginx as a child process and returns
 * from start() once the port accepts connections. url() is meaningful after that, and log() gives
 * the server's error log for failure messages. pumpUntil() runs the Qt event loop, so sockets and
 * timers of the test make progress while it waits.
 */
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

// A private nginx with its RTMP module on a free loopback port, configured by the test: one
// live application "live". Stopped when the object goes.
class NginxRtmp {
public:
    static QString modulePath() { return QStringLiteral("/usr/lib/nginx/modules/ngx_rtmp_module.so"); }

    // Returns true once nginx accepts connections; otherwise fills *why, which must not be null.
    bool start(QString* why) {
        const QString exe = QFile::exists(QStringLiteral("/usr/sbin/nginx")) ? QStringLiteral("/usr/sbin/nginx")
                                                                             : QStandardPaths::findExecutable(QStringLiteral("nginx"));
        if (exe.isEmpty() || !QFile::exists(modulePath())) {
            *why = QStringLiteral("nginx with the RTMP module is not installed");
            return false;
        }
        // Another process can take the port between the probe and nginx's own bind, so each
        // attempt picks a new one.
        for (int attempt = 0; attempt < 5; ++attempt) {
            {
                // Port 0 lets the system choose. The probe closes at the end of this block, as
                // nginx could not bind the port while it is held.
                QTcpServer probe;
                if (!probe.listen(QHostAddress::LocalHost, 0)) continue;
                _port = probe.serverPort();
            }
            QFile conf(_dir.filePath(QStringLiteral("nginx.conf")));
            if (!conf.open(QIODevice::WriteOnly)) break;
            // Without daemon and master process, nginx stays the very process that QProcess
            // started, so stop() reaches it.
            conf.write(QStringLiteral("load_module %1;\n"
                                      "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                                      "pid %2/nginx.pid;\nerror_log %2/error.log info;\n"
                                      "events { worker_connections 64; }\n"
                                      "rtmp { server { listen 127.0.0.1:%3; chunk_size 4096; ping 30s;\n"
                                      "  application live { live on; } } }\n")
                           .arg(modulePath(), _dir.path(), QString::number(_port))
                           .toUtf8());
            conf.close();
            _process.setProcessChannelMode(QProcess::MergedChannels);
            // -e sets the error log from the start, so that errors in reading the configuration
            // also reach log().
            _process.start(exe, {QStringLiteral("-p"), _dir.path(), QStringLiteral("-e"), _dir.filePath(QStringLiteral("error.log")),
                                 QStringLiteral("-c"), conf.fileName()});
            if (!_process.waitForStarted(5000)) continue;
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 5000 && _process.state() == QProcess::Running) {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, _port);
                // A successful connect proves that nginx is listening; waitForStarted() only says
                // that the process runs.
                if (s.waitForConnected(200)) return true;
                QThread::msleep(20);
            }
            stop();
        }
        *why = QStringLiteral("nginx did not start: ") + log();
        return false;
    }

    void stop() {
        // Makes a second call harmless, as when a test stops nginx itself and the destructor
        // follows.
        if (_process.state() == QProcess::NotRunning) return;
        _process.terminate();
        // Up to 5 s for an orderly exit, then a forced one.
        if (!_process.waitForFinished(5000)) {
            _process.kill();
            _process.waitForFinished(2000);
        }
    }

    // Runs before the members go, so nginx has been told to stop before its directory is removed.
    ~NginxRtmp() { stop(); }

    quint16 port() const { return _port; }
    QString url(const QString& app = QStringLiteral("live")) const {
        return QStringLiteral("rtmp://127.0.0.1:%1/%2").arg(_port).arg(app);
    }
    QString log() const {
        QFile f(_dir.filePath(QStringLiteral("error.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QTemporaryDir _dir;
    quint16 _port = 0;
    QProcess _process;
};

// Pumps the event loop in real time until done() or the time is up.
inline bool pumpUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    // The condition is tested before the time, so one that already holds succeeds without pumping,
    // even with ms = 0. A condition that stays false makes this a plain wait.
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() returns at once when nothing is pending; the pause keeps the loop from
        // using a full core.
        QThread::msleep(1);
    }
    return true;
}
