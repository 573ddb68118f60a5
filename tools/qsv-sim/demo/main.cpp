// qsv-sim-demo-storage: prepares the private storage folder of a demo client so that it starts
// straight into a server, through the client's own persistence (the same encrypted store and
// preferences record the client reads). Only ever pointed at a folder of its own, never at the
// user's. The password is read from the environment, never from the command line.
#include "Preferences.h"
#include "StoredTypes.h"
#include "UserCredentials.h"
#include "platform/runtime/Storage.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <exception>

namespace {

int fail(const QString& why) {
    std::fprintf(stderr, "qsv-sim-demo-storage: %s\n", why.toUtf8().constData());
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes the connection settings, the accepted agreement and the credentials (user from --user, "
        "password from the environment variable DORVIA_DEMO_PASSWORD) into a demo client's private storage."));
    parser.addHelpOption();
    const QCommandLineOption storage(QStringLiteral("storage"), QStringLiteral("The demo client's private storage folder."),
                                     QStringLiteral("dir"));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("The primary host."), QStringLiteral("host"));
    const QCommandLineOption remote(QStringLiteral("remote-host"), QStringLiteral("The remote host (optional)."),
                                    QStringLiteral("host"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("The server's port."), QStringLiteral("port"),
                                  QStringLiteral("8185"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("The server user name."), QStringLiteral("name"));
    parser.addOptions({storage, host, remote, port, user});
    parser.process(app);

    if (!parser.isSet(storage) || !parser.isSet(host) || !parser.isSet(user))
        return fail(QStringLiteral("--storage, --host and --user are needed"));
    const QString password = qEnvironmentVariable("DORVIA_DEMO_PASSWORD");
    if (password.isEmpty()) return fail(QStringLiteral("DORVIA_DEMO_PASSWORD is not set"));
    bool good = false;
    const uint portNumber = parser.value(port).toUInt(&good);
    if (!good || portNumber == 0 || portNumber > 65535) return fail(QStringLiteral("bad port"));

    const QString dir = QDir(parser.value(storage)).absolutePath();
    if (!QDir().mkpath(dir)) return fail(QStringLiteral("cannot make the folder"));
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    platform::Storage::setPrivateDir(dir);
    try {
        StoredTypes::registerAll();
        Preferences prefs = Preferences::GetCurrentPreferences(QStringLiteral("demo-storage"));
        prefs.Host = parser.value(host);
        prefs.RemoteHost = parser.value(remote);
        prefs.WcfPort = QString::number(portNumber);
        prefs.HasAcceptedLicenceAgreement = true;
        Preferences::SetCurrentPreferences(QStringLiteral("demo-storage"), prefs);
        Preferences::SaveToPersistence(QStringLiteral("demo-storage"));
        UserCredentials& credentials = UserCredentials::Current();
        credentials.QsvUsername = parser.value(user);
        credentials.QsvPassword = password;
        if (!credentials.SaveToPersistence()) return fail(QStringLiteral("cannot store the credentials"));
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    std::printf("qsv-sim-demo-storage: %s is set up for %s:%u\n", dir.toUtf8().constData(),
                parser.value(host).toUtf8().constData(), portNumber);
    return 0;
}
