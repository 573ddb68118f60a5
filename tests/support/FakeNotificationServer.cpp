/*
 * Runs a private D-Bus daemon for a test and plays the desktop's notification service on it. The
 * order is start(), then connect() for each side, then serve() on the server's connection. Client
 * calls arrive over the bus in the public slots, which keep the list of shown notifications. The
 * signals for clicks and closings go out on the connection given to serve().
 */
#include "support/FakeNotificationServer.h"

#include <QDBusMessage>
#include <QElapsedTimer>
#include <QStandardPaths>

namespace support {

// Qt keeps named connections for the whole process, so they are closed by name before the daemon
// goes. The daemon gets three seconds to end by itself and is killed after that; the last wait
// lets QProcess see the exit before it is destroyed.
PrivateSessionBus::~PrivateSessionBus() {
    for (const QString& name : _names) QDBusConnection::disconnectFromBus(name);
    if (_daemon.state() != QProcess::NotRunning) {
        _daemon.terminate();
        if (!_daemon.waitForFinished(3000)) _daemon.kill();
        _daemon.waitForFinished(1000);
    }
}

// The reason is written only when false is returned, and the pointer must not be null.
bool PrivateSessionBus::start(QString* why) {
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (exe.isEmpty()) {
        *why = QStringLiteral("dbus-daemon is not installed");
        return false;
    }
    // Without forking, the daemon stays the direct child that the destructor can stop. It prints
    // its address on standard output, which is read below.
    _daemon.start(exe, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                        QStringLiteral("--print-address=1")});
    if (!_daemon.waitForStarted(5000)) {
        *why = QStringLiteral("dbus-daemon did not start");
        return false;
    }
    QElapsedTimer t;
    t.start();
    QByteArray line;
    // The address may come in pieces, so they are gathered up to the line break, for five seconds
    // at most. The short waits let the time limit be checked in between.
    while (!line.contains('\n') && t.elapsed() < 5000) {
        _daemon.waitForReadyRead(100);
        line += _daemon.readAllStandardOutput();
    }
    _address = QString::fromUtf8(line).trimmed();
    if (_address.isEmpty()) {
        *why = QStringLiteral("dbus-daemon gave no address: ") + QString::fromUtf8(_daemon.readAllStandardError());
        return false;
    }
    return true;
}

QDBusConnection PrivateSessionBus::connect(const QString& name) const {
    // Remembered for the destructor to disconnect. Use a new name for each connection, since Qt
    // returns the existing one for a name it already knows.
    const_cast<QStringList&>(_names) << name;
    return QDBusConnection::connectToBus(_address, name);
}

bool FakeNotificationServer::serve(QDBusConnection connection) {
    _connection = connection;
    // The object is registered before the service name, so a client that sees the name can call
    // the object at once. The first step that fails ends the chain.
    return _connection.isConnected() &&
           _connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this, QDBusConnection::ExportAllSlots) &&
           _connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

// An id that is still shown is replaced in place and returned again; 0 or an id no longer shown
// gets a new one. After two new notifications with ids 1 and 2, a call that replaces 1 returns 1,
// and the next new one gets 3.
uint FakeNotificationServer::Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                                    const QString& body, const QStringList& actions, const QVariantMap& hints,
                                    int expireTimeout) {
    ++notifyCalls;
    for (Shown& s : shown) {
        if (replacesId != 0 && s.id == replacesId) {
            s = {replacesId, appName, appIcon, summary, body, actions, hints, expireTimeout};
            return replacesId;
        }
    }
    const uint id = _next++;
    shown.append({id, appName, appIcon, summary, body, actions, hints, expireTimeout});
    return id;
}

void FakeNotificationServer::CloseNotification(uint id) {
    // Counts each call, even one for an id that is not shown and so sends no signal.
    ++closeCalls;
    closed(id, 3);
}

QStringList FakeNotificationServer::GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

// Sends the signal only for a notification that is still shown, so closing it twice announces it
// once. The reason tells clients who closed it: 3 for their own call, 2 for the user.
void FakeNotificationServer::closed(uint id, uint reason) {
    for (int i = 0; i < shown.size(); ++i) {
        if (shown[i].id != id) continue;
        shown.removeAt(i);
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("NotificationClosed"));
        signal << id << reason;
        _connection.send(signal);
        return;
    }
}

// Sends the signal for any id and leaves the notification in the list; a test that wants it gone
// calls closeByUser() as well.
void FakeNotificationServer::invokeAction(uint id, const QString& actionKey) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                     QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    signal << id << actionKey;
    _connection.send(signal);
}

void FakeNotificationServer::closeByUser(uint id) { closed(id, 2); }

} // namespace support
