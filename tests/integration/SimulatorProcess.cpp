/*
 * Runs the simulator as a child process and talks to it in lines of text. Starting reads until the
 * ports are announced, a command reads until its answer, and both take their lines from one buffer
 * that keeps all the text while an offset marks what has been handed out.
 */
#include "SimulatorProcess.h"

#include "support/FakeQsvServer.h"

#include <QDeadlineTimer>

SimulatorProcess::~SimulatorProcess() { stop(); }

bool SimulatorProcess::start(const QStringList& extraArguments, QString* error) {
    // Free ports for both listeners: tests run side by side on one machine.
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--gateway-port"),
                          QStringLiteral("0")};
    arguments << extraArguments;
    _process.setProcessChannelMode(QProcess::MergedChannels);
    _process.start(QStringLiteral(QSVSIM_EXECUTABLE), arguments);
    QByteArray line;
    static const QByteArray gatewayLine = "qsv-sim: media gateway on rtmp://";
    // The 15 seconds apply to each line, not to the whole start. The gateway line has to come
    // before READY, which ends the loop.
    while (readLine(&line, 15000)) {
        if (line.startsWith(gatewayLine)) {
            // rtmp://ADDRESS:PORT/SIPGateway
            const QByteArray rest = line.mid(gatewayLine.size());
            const qsizetype colon = rest.indexOf(':');
            const qsizetype slash = rest.indexOf('/', colon);
            // For "HOST:5000/SIPGateway" the colon is at 4 and the slash at 9, so the four
            // characters from 5 are the port.
            if (colon > 0 && slash > colon) _gatewayPort = quint16(rest.mid(colon + 1, slash - colon - 1).toUInt());
        }
        if (line.startsWith("READY ")) {
            _port = quint16(line.mid(6).trimmed().toUInt());
            return _port != 0;
        }
    }
    if (error) *error = QString::fromUtf8(_output);
    stop();
    return false;
}

void SimulatorProcess::stop() {
    // Makes a repeated stop harmless, such as the destructor's after an explicit one.
    if (_process.state() == QProcess::NotRunning) return;
    _process.write("quit\n");
    if (!_process.waitForFinished(3000)) {
        _process.kill();
        _process.waitForFinished(3000);
    }
}

bool SimulatorProcess::readLine(QByteArray* line, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        // Buffered lines are served before the deadline and the process state are looked at, so
        // they can still be read after it has exited.
        const qsizetype end = _output.indexOf('\n', _consumed);
        if (end >= 0) {
            *line = _output.mid(_consumed, end - _consumed);
            _consumed = end + 1;
            return true;
        }
        if (deadline.hasExpired() || _process.state() == QProcess::NotRunning) return false;
        // The client under test lives on this thread too: keep its event loop turning.
        support::FakeQsvServer::waitUntil([&] { return _process.bytesAvailable() > 0; }, 20);
        _output += _process.readAll();
    }
}

QString SimulatorProcess::command(const QString& line, int timeoutMs) {
    _process.write(line.toUtf8() + '\n');
    QByteArray answer;
    while (readLine(&answer, timeoutMs)) {
        // Push reports and other lines may come in between.
        if (answer.startsWith("ok") || answer.startsWith("error")) return QString::fromUtf8(answer);
    }
    return {};
}
