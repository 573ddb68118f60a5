// qsv-sim: a QSV server on this machine, with a seeded company, for demos and end-to-end tests.
#include "Company.h"
#include "ControlSocket.h"
#include "Simulator.h"
#include "gateway/MediaGateway.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// Flushed line by line: standard output into a pipe is buffered in blocks, and a program waiting
// for a reply or for READY would otherwise not see it.
void say(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

// Exits with 2 when the seed, the port or the event timeline is bad, and with 1 when the simulator
// or the control socket cannot start. Otherwise it serves until "quit" arrives on standard input
// or on the control socket.
int main(int argc, char* argv[]) {
    // The pictures are drawn with the toolkit's fonts; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen in this constructor, so the variable has to be set by now; a
    // value from the environment wins.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("qsv-sim"));

    QCommandLineParser parser;
    // Both texts come from static functions, so the help can be printed before a simulator or
    // gateway exists.
    parser.setApplicationDescription(QStringLiteral("A simulated QSV server on loopback. Control lines on standard input:\n") +
                                     qsvsim::Simulator::usage() + qsvsim::MediaGateway::controlLines());
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port of both hosts (0: a free one)."),
                                  QStringLiteral("port"), QStringLiteral("8185"));
    const QCommandLineOption address(QStringLiteral("address"), QStringLiteral("Address of the primary host."),
                                     QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption remote(QStringLiteral("remote-address"),
                                    QStringLiteral("Address of the remote host (empty: none)."), QStringLiteral("address"),
                                    QStringLiteral("127.0.0.2"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("The seed of the company (JSON)."),
                                  QStringLiteral("file"), QStringLiteral(QSVSIM_SOURCE_DIR "/data/company.json"));
    const QCommandLineOption certificate(QStringLiteral("certificate"), QStringLiteral("The hosts' certificate (PEM)."),
                                         QStringLiteral("file"), QStringLiteral(QSVSIM_CERT_DIR "/server.crt"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("The certificate's private key (PEM)."),
                                 QStringLiteral("file"), QStringLiteral(QSVSIM_CERT_DIR "/server.key"));
    const QCommandLineOption events(QStringLiteral("events"),
                                    QStringLiteral("The company's events, SECONDS:EVENT[,...], e.g. 20:chat,40:missed."),
                                    QStringLiteral("timeline"));
    const QCommandLineOption run(QStringLiteral("command"), QStringLiteral("A control line to run at start (repeatable)."),
                                 QStringLiteral("line"));
    const QCommandLineOption push(QStringLiteral("push-endpoint"),
                                  QStringLiteral("Deliver pushes to the client's push endpoint (a local socket)."),
                                  QStringLiteral("path"));
    const QCommandLineOption gatewayPort(QStringLiteral("gateway-port"),
                                         QStringLiteral("Port of the media gateway (RTMP; 0: a free one)."),
                                         QStringLiteral("port"), QStringLiteral("8190"));
    const QCommandLineOption control(QStringLiteral("control"),
                                     QStringLiteral("Also take control lines on a local socket at <path> (qsv-sim-ctl)."),
                                     QStringLiteral("path"));
    parser.addOptions({port, address, remote, data, certificate, key, events, run, push, gatewayPort, control});
    // Ends the process itself for --help and for unknown options, before the seed is read or a
    // port is opened.
    parser.process(app);

    QString error;
    const auto seed = qsvsim::Company::loadSeed(parser.value(data), &error);
    if (!seed) {
        say(QStringLiteral("qsv-sim: ") + error);
        return 2;
    }
    bool good = false;
    const uint portNumber = parser.value(port).toUInt(&good);
    // The range is checked before the cast to 16 bits below, which would turn 70000 into 4464
    // without a word.
    if (!good || portNumber > 65535) {
        say(QStringLiteral("qsv-sim: bad port %1").arg(parser.value(port)));
        return 2;
    }

    qsvsim::Simulator simulator(*seed);
    auto gateway = std::make_unique<qsvsim::MediaGateway>(quint16(parser.value(gatewayPort).toUInt()));
    // Ownership moves to the simulator in the next line; this pointer stays for the start-up line
    // that names the gateway's address.
    const qsvsim::MediaGateway* gatewayShown = gateway.get();
    simulator.addListener(std::move(gateway));
    // Pushes are printed whether or not they are also delivered; the option below adds the
    // delivery and the client's answers.
    QObject::connect(&simulator, &qsvsim::Simulator::pushPosted, [](const QString& type, const QByteArray& message) {
        say(QStringLiteral("push %1 %2").arg(type, QString::fromUtf8(message)));
    });
    if (parser.isSet(push)) {
        simulator.deliverPushesTo(parser.value(push));
        QObject::connect(&simulator, &qsvsim::Simulator::pushAnswered, [](const QByteArray&, const QString& answer) {
            say(QStringLiteral("push answered %1").arg(answer));
        });
    }
    qsvsim::Simulator::Options options;
    options.port = quint16(portNumber);
    options.address = parser.value(address);
    options.remoteAddress = parser.value(remote);
    options.certificate = parser.value(certificate);
    options.key = parser.value(key);
    if (!simulator.start(options, &error)) {
        say(QStringLiteral("qsv-sim: ") + error);
        return 1;
    }
    // Run in the order given and before READY, so whoever waits for that line finds their effects
    // in place. A reply that reports an error is printed but does not stop the start.
    for (const QString& line : parser.values(run)) say(simulator.command(line));
    if (parser.isSet(events) && !simulator.scheduleEvents(parser.value(events), &error)) {
        say(QStringLiteral("qsv-sim: ") + error);
        return 2;
    }

    // Declared after the simulator and so destroyed before it, since its handler refers to the
    // simulator.
    qsvsim::ControlSocket controlSocket([&simulator](const QString& line) {
        if (line != QLatin1String("quit")) return simulator.command(line);
        // Queued, so that the handler first returns its "ok" to the socket and the event loop ends
        // only afterwards.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return QStringLiteral("ok");
    });
    if (parser.isSet(control)) {
        if (!controlSocket.listen(parser.value(control), &error)) {
            say(QStringLiteral("qsv-sim: ") + error);
            return 1;
        }
        say(QStringLiteral("qsv-sim: control lines on %1").arg(controlSocket.path()));
    }

    // The port is asked of the simulator and not of the options, because with --port 0 the real
    // one is known only after the start.
    QString hosts = QStringLiteral("https://%1:%2").arg(options.address).arg(simulator.port());
    if (!options.remoteAddress.isEmpty()) hosts += QStringLiteral(" and https://%1:%2").arg(options.remoteAddress).arg(simulator.port());
    say(QStringLiteral("qsv-sim: serving %1 on %2").arg(parser.value(data), hosts));
    say(QStringLiteral("qsv-sim: %1 on %2").arg(gatewayShown->name(), gatewayShown->describe()));
    // Comes last, once the hosts and the control socket are up, and carries the port for callers
    // that asked for a free one. Lines written to standard input before this wait in the pipe.
    say(QStringLiteral("READY %1").arg(simulator.port()));

    // Control lines on standard input; at its end the simulator goes on serving.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // Holds the bytes of an unfinished line between reads. They stay bytes until the line is
    // whole, because a read may end in the middle of a UTF-8 character.
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // At the end of input the descriptor stays readable, so without disabling the notifier it
        // would fire without pause.
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        // One read may bring several lines or part of one: "calls", a line break and "gate" runs
        // the first and keeps "gate" until the rest arrives. Input beyond the 4096 bytes fires the
        // notifier again.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            if (line.isEmpty()) continue;
            // The reply is printed and flushed before quitting, so no queued call is needed here.
            // Lines that follow "quit" in the same read are not run.
            if (line == QLatin1String("quit")) {
                say(QStringLiteral("ok"));
                QGuiApplication::quit();
                return;
            }
            say(simulator.command(line));
        }
    });
    return QGuiApplication::exec();
}
