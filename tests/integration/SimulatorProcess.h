#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// The local server simulator (qsv-sim) as a separate process on a free loopback port, with the
// demo company; control lines go to its standard input and their answers come back.
class SimulatorProcess {
public:
    SimulatorProcess() = default;
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // Starts it and waits for its ready line; false (with its output in error) when it did not come.
    bool start(const QStringList& extraArguments = {}, QString* error = nullptr);
    void stop();
    quint16 port() const { return _port; }
    // The media gateway's port, as its start-up line names it.
    quint16 gatewayPort() const { return _gatewayPort; }

    // Sends one control line and returns its answer line ("ok ..." or "error ..."), empty on time-out.
    QString command(const QString& line, int timeoutMs = 5000);

    // Everything it has printed so far.
    QByteArray output() const { return _output; }

private:
    bool readLine(QByteArray* line, int timeoutMs);

    QProcess _process;
    QByteArray _output;
    qsizetype _consumed = 0;
    quint16 _port = 0;
    quint16 _gatewayPort = 0;
};
