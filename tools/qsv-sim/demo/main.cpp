// qsv-sim-demo-storage: prepares the private storage folder of a demo client so that it starts
// straight into a server, through the client's own persistence (the same encrypted store and
// preferences record the client reads). Only ever pointed at a folder of its own, never at the
// user's. The password is read from the environment, never from the command line.
#include "Preferences.h"
#include "StoredTypes.h"
#include "UserCredentials.h"
#include "httpProxy/AndroidHttpService.h"
#include "platform/ane/host/HostExtensions.h"
#include "platform/net/HttpService.h"
#include "platform/runtime/Storage.h"
#include "platform/storage/ApplicationStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <cstdio>
#include <exception>

namespace {

// Returns the exit status, so that main can report a problem and end in one statement.
int fail(const QString& why) {
    std::fprintf(stderr, "qsv-sim-demo-storage: %s\n", why.toUtf8().constData());
    return 1;
}

} // namespace

// Arguments, password and port are checked before anything is written, so a bad call leaves no
// folder behind. The settings, the credentials and the UserID entry follow, and the certificate
// exception comes last if one is asked for.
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
    const QCommandLineOption trust(QStringLiteral("trust"),
                                   QStringLiteral("A server certificate (PEM) to trust, as the trust prompt's Confirm does."),
                                   QStringLiteral("file"));
    parser.addOptions({storage, host, remote, port, user, trust});
    parser.process(app);

    if (!parser.isSet(storage) || !parser.isSet(host) || !parser.isSet(user))
        return fail(QStringLiteral("--storage, --host and --user are needed"));
    const QString password = qEnvironmentVariable("DORVIA_DEMO_PASSWORD");
    if (password.isEmpty()) return fail(QStringLiteral("DORVIA_DEMO_PASSWORD is not set"));
    bool good = false;
    // Text that is not a number clears good; 0 and 70000 do parse and are caught by the range.
    const uint portNumber = parser.value(port).toUInt(&good);
    if (!good || portNumber == 0 || portNumber > 65535) return fail(QStringLiteral("bad port"));

    const QString dir = QDir(parser.value(storage)).absolutePath();
    if (!QDir().mkpath(dir)) return fail(QStringLiteral("cannot make the folder"));
    // Only the owner gets access to the folder, and this is requested before the password is
    // stored in it. It applies to a folder that already existed as well.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Has to come before the first use of preferences, credentials or store, so that they work in
    // this folder.
    platform::Storage::setPrivateDir(dir);
    try {
        StoredTypes::registerAll();
        // prefs is a copy: the four fields below are changed in it and the rest keep their values.
        // It has to be handed back with SetCurrentPreferences before SaveToPersistence, or the
        // changes would stay in the copy.
        Preferences prefs = Preferences::GetCurrentPreferences(QStringLiteral("demo-storage"));
        prefs.Host = parser.value(host);
        // Without --remote-host this is an empty string, which also clears a remote host left by
        // an earlier run.
        prefs.RemoteHost = parser.value(remote);
        // Written from the parsed number, so "08185" is stored as "8185".
        prefs.WcfPort = QString::number(portNumber);
        prefs.HasAcceptedLicenceAgreement = true;
        Preferences::SetCurrentPreferences(QStringLiteral("demo-storage"), prefs);
        Preferences::SaveToPersistence(QStringLiteral("demo-storage"));
        // A reference this time, not a copy, so the assignments reach the current credentials
        // directly.
        UserCredentials& credentials = UserCredentials::Current();
        credentials.QsvUsername = parser.value(user);
        credentials.QsvPassword = password;
        if (!credentials.SaveToPersistence()) return fail(QStringLiteral("cannot store the credentials"));
        // As a walked first run leaves it: a session was had with these settings (its user id,
        // unknown here, comes with the next), so the client starts at the homepage.
        platform::ApplicationStore store;
        // What counts is that the key is there, so an empty QVariant will do. An id left by an
        // earlier session is not overwritten.
        if (!store.hasProperty(QStringLiteral("UserID"))) {
            store.setProperty(QStringLiteral("UserID"), QVariant());
            if (!store.save()) return fail(QStringLiteral("cannot write the application store"));
        }
        if (parser.isSet(trust)) {
            // Only the first certificate in the file is used, so in a chain file the server's own
            // has to stand first. A file that is missing or holds no PEM certificate gives an
            // empty list.
            const QList<QSslCertificate> certificates = QSslCertificate::fromPath(parser.value(trust));
            if (certificates.isEmpty()) return fail(QStringLiteral("cannot read the certificate to trust"));
            platform::ane::registerHostExtensions();
            // What is stored is the thumbprint, not the certificate, so a server that gets a new
            // certificate needs another run with --trust.
            AndroidHttpService::storeCertificateException(platform::net::HttpService::thumbprintOf(certificates.first()));
        }
    } catch (const std::exception& e) {
        // What was saved before the exception stays in the folder; a later run sets the same
        // fields again.
        return fail(QString::fromUtf8(e.what()));
    }
    std::printf("qsv-sim-demo-storage: %s is set up for %s:%u\n", dir.toUtf8().constData(),
                parser.value(host).toUtf8().constData(), portNumber);
    return 0;
}
