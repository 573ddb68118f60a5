// qsv-sim-ctl: sends control lines to a running simulator through its control socket and prints
// the answers. The line is the arguments (qsv-sim-ctl call 2001), or, without arguments, each
// line of standard input in turn.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocalSocket>
#include <QTextStream>
#include <cstdio>

namespace {

constexpr int TIMEOUT_MILLISECONDS = 10000;

// One line out, its answer back; false when the simulator did not answer.
bool ask(QLocalSocket& socket, const QString& line) {
    socket.write(line.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(TIMEOUT_MILLISECONDS)) return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(TIMEOUT_MILLISECONDS)) return false;
    const QByteArray answer = socket.readLine();
    std::fputs(answer.constData(), stdout);
    std::fflush(stdout);
    return !answer.startsWith("error");
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Sends a control line (e.g. \"call 2001\", \"event chat\", \"down primary\") to the simulator that "
        "scripts/run started, and prints its answer. Without a line, reads lines from standard input."));
    parser.addHelpOption();
    const QCommandLineOption socketPath(QStringLiteral("socket"), QStringLiteral("The simulator's control socket."),
                                        QStringLiteral("path"), QStringLiteral("build/demo/simulator/qsv-sim.ctl"));
    parser.addOption(socketPath);
    parser.addPositionalArgument(QStringLiteral("line"), QStringLiteral("The control line."), QStringLiteral("[line...]"));
    parser.process(app);

    QLocalSocket socket;
    socket.connectToServer(parser.value(socketPath));
    if (!socket.waitForConnected(TIMEOUT_MILLISECONDS)) {
        std::fprintf(stderr, "qsv-sim-ctl: no simulator at %s (%s); is scripts/run running?\n",
                     qPrintable(parser.value(socketPath)), qPrintable(socket.errorString()));
        return 2;
    }
    const QStringList words = parser.positionalArguments();
    if (!words.isEmpty()) return ask(socket, words.join(QLatin1Char(' '))) ? 0 : 1;
    QTextStream input(stdin);
    bool good = true;
    QString line;
    while (input.readLineInto(&line)) {
        if (line.trimmed().isEmpty()) continue;
        if (!ask(socket, line.trimmed())) good = false;
        if (socket.state() != QLocalSocket::ConnectedState) return 1;
    }
    return good ? 0 : 1;
}
