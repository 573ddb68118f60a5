/*
 * Brings up evolution-data-server on a bus of its own and edits its default address book from the
 * test process. start() goes through startBus(), which points DBUS_SESSION_BUS_ADDRESS at the
 * shared daemon, then through startService() for the registry and after it the factory. add()
 * opens the client on first use, and remove() needs that client. The bus daemon and its libgio
 * connection are shared by the instances of one process, while home, services and client belong to
 * one instance. A failing step writes its reason through why, which must not be null.
 */
#include "support/PrivateAddressBook.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <csignal>
#include <sys/prctl.h>

#pragma push_macro("signals")
#undef signals
#include <libebook/libebook.h>
#pragma pop_macro("signals")

namespace support {

namespace {

constexpr int kStartMs = 20000;

// The fixed folders come first because these daemons are usually installed outside PATH. The
// result is empty when the program is nowhere, which startService() checks for.
QString findProgram(const QString& name) {
    for (const QString& dir : {QStringLiteral("/usr/libexec"), QStringLiteral("/usr/lib/evolution"),
                               QStringLiteral("/usr/libexec/evolution-data-server")}) {
        const QString path = dir + QLatin1Char('/') + name;
        if (QFile::exists(path)) return path;
    }
    return QStandardPaths::findExecutable(name);
}

// Takes over the error and frees it, so a caller must not touch its pointer afterwards. A null
// error gives a fixed text.
QString errorText(GError* error) {
    const QString m = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
    if (error) g_error_free(error);
    return m;
}

} // namespace

PrivateAddressBook::PrivateAddressBook() {
    // Kept apart from the value because qgetenv() returns an empty array both for an unset
    // variable and for an empty one, and the destructor has to restore the right one of the two.
    _hadAddress = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    _savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
}

PrivateAddressBook::~PrivateAddressBook() {
    // Teardown runs against the order of start(): the client lets go first, then the factory ends,
    // then the registry.
    if (_client) g_object_unref(_client);
    stopProcess(_factory);
    stopProcess(_registry);
    // connectToBus() hands back an existing connection of the same name, so without this the next
    // instance would inherit this one's.
    QDBusConnection::disconnectFromBus(QStringLiteral("private-address-book"));
    // The bus stays for the rest of the process (see startBus); the address of the process's
    // own session bus comes back.
    if (_hadAddress) qputenv("DBUS_SESSION_BUS_ADDRESS", _savedAddress);
    else qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// Asks with SIGTERM and gives the process 3 s before SIGKILL. The last wait collects the killed
// process and returns at once when it has already finished.
void PrivateAddressBook::stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(3000)) process.kill();
    process.waitForFinished(1000);
}

namespace {

// A child that goes when this process goes, however it ends.
void dieWithParent(QProcess& process) {
    // Runs in the child between fork and exec, where only async-signal-safe calls are allowed. It
    // has to be installed before start() to have an effect.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// libgio keeps one session-bus connection per process and never lets it go while anything
// holds it; a bus that closed under it would stay closed for every later test. So the private
// bus is one per process, started by the first test that needs it and gone with the process;
// each test brings its own services and home to it.
struct SharedBus {
    QProcess daemon;
    QTemporaryDir dir;
    QString address;
    GDBusConnection* connection = nullptr;
};

SharedBus& sharedBus() {
    static SharedBus* bus = new SharedBus;  // never destroyed: the daemon ends with the process
    return *bus;
}

} // namespace

bool PrivateAddressBook::startBus(QString* why) {
    // The home belongs to this object, so it is checked even when the shared bus is already
    // running.
    if (!_home.isValid()) {
        *why = QStringLiteral("no private home");
        return false;
    }
    SharedBus& bus = sharedBus();
    if (bus.address.isEmpty() || bus.daemon.state() != QProcess::Running) {
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (exe.isEmpty()) {
            *why = QStringLiteral("dbus-daemon is not installed");
            return false;
        }
        // A session bus that starts nothing by itself: what runs on it is what the test started.
        const QString config = bus.dir.filePath(QStringLiteral("bus.conf"));
        QFile conf(config);
        if (!conf.open(QIODevice::WriteOnly)) {
            *why = QStringLiteral("cannot write the bus configuration");
            return false;
        }
        // No service directory is listed, which leaves the bus nothing to activate. The policy
        // lets a peer own any name, as the registry and the factory must.
        conf.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                   "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir=" + bus.dir.path().toUtf8() + "</listen><auth>EXTERNAL</auth>"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        // Closing flushes the text to disk before the daemon reads it.
        conf.close();
        dieWithParent(bus.daemon);
        // With --nofork the daemon stays the direct child that QProcess watches and the
        // parent-death signal reaches. --print-address=1 sends the address to standard output,
        // where the loop below picks it up.
        bus.daemon.start(exe, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                               QStringLiteral("--print-address=1")});
        if (!bus.daemon.waitForStarted(5000)) {
            *why = QStringLiteral("dbus-daemon did not start");
            return false;
        }
        // The address may arrive in pieces, so output is gathered until a newline comes, for about
        // 5 s at most.
        QDeadlineTimer deadline(5000);
        QByteArray line;
        while (!line.contains('\n') && !deadline.hasExpired()) {
            bus.daemon.waitForReadyRead(100);
            line += bus.daemon.readAllStandardOutput();
        }
        bus.address = QString::fromUtf8(line).trimmed();
        if (bus.address.isEmpty()) {
            *why = QStringLiteral("dbus-daemon gave no address: ") + QString::fromUtf8(bus.daemon.readAllStandardError());
            return false;
        }
    }
    _address = bus.address;
    // Must precede g_bus_get_sync(), which takes the session address from the environment. It is
    // set again for each instance because the destructor of the one before put the old value back.
    qputenv("DBUS_SESSION_BUS_ADDRESS", _address.toUtf8());
    if (!bus.connection) {
        GError* error = nullptr;
        bus.connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!bus.connection) {
            *why = QStringLiteral("cannot reach the private bus: ") + errorText(error);
            return false;
        }
        // A session connection from g_bus_get_sync() ends the process by default when its bus
        // closes; the test process has to outlive that.
        g_dbus_connection_set_exit_on_close(bus.connection, FALSE);
    }
    return true;
}

// Succeeds only once busName has an owner on the bus, since a process that has started may not
// answer yet.
bool PrivateAddressBook::startService(QProcess& process, const QString& program, const QString& busName, QString* why) {
    const QString path = findProgram(program);
    if (path.isEmpty()) {
        *why = program + QStringLiteral(" is not installed (scripts/deps installs evolution-data-server)");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = _home.path();
    // Home and XDG folders all lead into the temporary home, and the memory backend keeps settings
    // out of the user's stored ones.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), _address);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    dieWithParent(process);
    process.start(path, {});
    if (!process.waitForStarted(5000)) {
        *why = program + QStringLiteral(" did not start");
        return false;
    }
    // The factory's call gets the connection already opened for the registry, because both use the
    // same name.
    QDBusConnection bus = QDBusConnection::connectToBus(_address, QStringLiteral("private-address-book"));
    QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired()) {
        if (bus.interface() && bus.interface()->isServiceRegistered(busName)) return true;
        // A service that exits early is reported at once instead of after the full 20 s.
        if (process.state() == QProcess::NotRunning) {
            *why = program + QStringLiteral(" stopped at start");
            return false;
        }
        // processEvents() returns as soon as nothing is pending, so the wait on the process is
        // what spaces the polls by about 50 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        process.waitForFinished(50);
    }
    *why = program + QStringLiteral(" did not take ") + busName + QStringLiteral(" in time");
    return false;
}

bool PrivateAddressBook::start(QString* why) {
    // A bus already brought up by startBus() is kept, so a test can begin with a silent bus and
    // add the services later.
    if (_address.isEmpty() && !startBus(why)) return false;
    QDir(_home.path()).mkpath(QStringLiteral(".config"));
    return startService(_registry, QStringLiteral("evolution-source-registry"),
                        QStringLiteral("org.gnome.evolution.dataserver.Sources5"), why) &&
           startService(_factory, QStringLiteral("evolution-addressbook-factory"),
                        QStringLiteral("org.gnome.evolution.dataserver.AddressBook10"), why);
}

// Returns the ids in the order the server reports them. Each batch is a call of its own, so
// entries from earlier batches stay in the book when a later one fails.
QStringList PrivateAddressBook::add(const QStringList& vcards, QString* why) {
    if (!_client) {
        GError* error = nullptr;
        ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
        if (!registry) {
            *why = QStringLiteral("no registry: ") + errorText(error);
            return {};
        }
        ESource* source = e_source_registry_ref_default_address_book(registry);
        // Opened on the event loop: the backend's news that it is ready needs one to arrive.
        struct Opening {
            EClient* client = nullptr;
            GError* error = nullptr;
            bool done = false;
        };
        auto* opening = new Opening;
        // The 15 is in seconds and bounds the wait for the backend to connect. It is below the 20
        // s deadline, so the callback normally comes before the loop gives up.
        e_book_client_connect(source, 15, nullptr, [](GObject*, GAsyncResult* result, gpointer data) {
            auto* o = static_cast<Opening*>(data);
            o->client = e_book_client_connect_finish(result, &o->error);
            o->done = true;
        }, opening);
        QDeadlineTimer deadline(kStartMs);
        while (!opening->done && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!opening->done) {
            // The call still holds the opening; it is left to finish into a leaked box rather than a dead one.
            g_object_unref(source);
            g_object_unref(registry);
            *why = QStringLiteral("the address book did not open in time");
            return {};
        }
        // The box owns neither pointer: the client reference passes to _client and the error to
        // errorText(), so deleting the box loses nothing.
        EClient* client = opening->client;
        error = opening->error;
        delete opening;
        g_object_unref(source);
        g_object_unref(registry);
        if (!client) {
            *why = QStringLiteral("cannot open the address book: ") + errorText(error);
            return {};
        }
        // Set only on success, so a later add() tries the opening again after a failure.
        _client = client;
    }
    QStringList uids;
    constexpr int kBatch = 500;
    // With 1200 cards the batches start at 0, 500 and 1000, and the last one holds 200.
    for (qsizetype at = 0; at < vcards.size(); at += kBatch) {
        GSList* contacts = nullptr;
        // Walks backwards because prepending is constant time and reverses the order. For the
        // batch at 500, i starts at 1000, the body sees 999 down to 500, and card 500 ends up at
        // the head.
        for (qsizetype i = std::min(at + kBatch, vcards.size()); i-- > at;)
            contacts = g_slist_prepend(contacts, e_contact_new_from_vcard(vcards[i].toUtf8().constData()));
        GSList* added = nullptr;
        GError* error = nullptr;
        const gboolean ok = e_book_client_add_contacts_sync(static_cast<EBookClient*>(_client), contacts,
                                                            E_BOOK_OPERATION_FLAG_NONE, &added, nullptr, &error);
        // Released before the result is checked, so the failing path frees the contacts too.
        g_slist_free_full(contacts, g_object_unref);
        if (!ok) {
            *why = QStringLiteral("cannot add the entries: ") + errorText(error);
            return {};
        }
        for (GSList* u = added; u; u = u->next) uids << QString::fromUtf8(static_cast<const char*>(u->data));
        g_slist_free_full(added, g_free);
    }
    return uids;
}

// Works on the client that add() opened, so it fails until an add() has got that far.
bool PrivateAddressBook::remove(const QStringList& uids, QString* why) {
    if (!_client) {
        *why = QStringLiteral("nothing added yet");
        return false;
    }
    GSList* list = nullptr;
    // Each id is duplicated because the temporary UTF-8 array dies with the statement, while the
    // list must last until the call returns.
    for (const QString& u : uids) list = g_slist_append(list, g_strdup(u.toUtf8().constData()));
    GError* error = nullptr;
    const gboolean ok = e_book_client_remove_contacts_sync(static_cast<EBookClient*>(_client), list,
                                                           E_BOOK_OPERATION_FLAG_NONE, nullptr, &error);
    g_slist_free_full(list, g_free);
    if (!ok) *why = errorText(error);
    return ok;
}

QString PrivateAddressBook::vcard(const QStringList& lines) {
    return QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\n") + lines.join(QStringLiteral("\r\n")) +
           QStringLiteral("\r\nEND:VCARD\r\n");
}

} // namespace support
