/*
 * Turns the caller's own notification ids into calls on the desktop's notification service and
 * keeps the map from those ids to the numbers the service gives back. A post goes out through
 * send(), whose reply handler stores the number. Until that reply comes the id sits in _pending, a
 * newer post of it waits in _queued, and a cancel waits in _cancelWhenNamed; the reply handler
 * settles what is waiting. Signals from the service go the other way, from its number back to the
 * caller's id.
 */
#include "platform/ane/kit/DesktopNotifications.h"

#include "platform/logging/Log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>

namespace platform::ane::kit {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

const logging::Logger& logger() { return logging::Log::getLogger(QStringLiteral("platform.kit.notifications")); }

QString& defaultAddress() {
    static QString address;
    return address;
}

// Gives each private connection its own name, because Qt finds connections by name and would hand
// a second object the first one's connection.
int g_nextConnection = 1;

} // namespace

// The constructor does not read this address; it counts only where a caller passes
// defaultBusAddress() on.
void DesktopNotifications::setDefaultBusAddress(const QString& address) { defaultAddress() = address; }
QString DesktopNotifications::defaultBusAddress() { return defaultAddress(); }

DesktopNotifications::DesktopNotifications(const QString& busAddress, QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!busAddress.isEmpty()) {
        _connectionName = QStringLiteral("dorvia-notifications-%1").arg(g_nextConnection++);
        bus = QDBusConnection::connectToBus(busAddress, _connectionName);
    }
    _connected = bus.isConnected();
    // _connected is set only here, so an object made without a bus drops its posts for its whole
    // life.
    if (!_connected) return;
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

DesktopNotifications::~DesktopNotifications() {
    // Only a private connection is closed; the session bus is shared by the whole process.
    if (!_connectionName.isEmpty()) QDBusConnection::disconnectFromBus(_connectionName);
}

void DesktopNotifications::dropped(const QString& why) {
    if (_droppedLogged) return;
    _droppedLogged = true;
    logger().info(QStringLiteral("DesktopNotifications: notifications are dropped on this desktop: %1").arg(why));
}

void DesktopNotifications::post(int id, const QString& title, const QString& body, const QList<Action>& actions, bool urgent) {
    if (!_connected) {
        dropped(QStringLiteral("no session bus"));
        return;
    }
    // A post made after cancelAll() takes the cancel back for this id, else the reply handler
    // would discard the new post too.
    _cancelWhenNamed.remove(id);
    const Post post{title, body, actions, urgent};
    // With posts A, B and C of one id in quick succession, A is under way, B is queued and C
    // overwrites B, so the server gets A and then C.
    if (_pending.contains(id)) {
        _queued.insert(id, post);
        return;
    }
    send(id, post);
}

void DesktopNotifications::send(int id, const Post& post) {
    QStringList flatActions;
    for (const Action& a : post.actions) flatActions << a.identifier << a.title;
    QVariantMap hints;
    // The service expects the urgency as a byte, hence uchar: 2 is critical, 1 is normal.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(post.urgent ? 2 : 1));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // A number of 0 asks for a new notification, a known one replaces what is shown; -1 leaves the
    // expiry to the server.
    call << QCoreApplication::applicationName() << _serverIds.value(id, 0u) << QString() << post.title << post.body
         << flatActions << hints << qint32(-1);
    QDBusConnection bus = _connectionName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(_connectionName);
    _pending.insert(id);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<uint> reply = *w;
        w->deleteLater();
        // Removed before the send() below, which puts the same id back for the queued post.
        _pending.remove(id);
        if (reply.isError())
            dropped(reply.error().name());
        else
            _serverIds.insert(id, reply.value());
        if (_cancelWhenNamed.remove(id)) {
            _queued.remove(id);
            if (_serverIds.contains(id)) {
                QDBusMessage close = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
                close << _serverIds.take(id);
                QDBusConnection c = _connectionName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(_connectionName);
                c.asyncCall(close);
            }
            return;
        }
        if (_queued.contains(id)) send(id, _queued.take(id));
    });
}

void DesktopNotifications::cancelAll() {
    if (!_connected) return;
    _queued.clear();
    // These have no new number to close yet, so their reply handlers close them.
    for (int id : std::as_const(_pending)) _cancelWhenNamed.insert(id);
    QDBusConnection bus = _connectionName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(_connectionName);
    for (uint serverId : std::as_const(_serverIds)) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
        call << serverId;
        bus.asyncCall(call);
    }
    _serverIds.clear();
}

void DesktopNotifications::onActionInvoked(uint serverId, const QString& actionKey) {
    for (auto it = _serverIds.constBegin(); it != _serverIds.constEnd(); ++it)
        if (it.value() == serverId) {
            // A slot may post or cancel and so change _serverIds; returning at once keeps the
            // iterator from being used afterwards.
            Q_EMIT actionInvoked(it.key(), actionKey);
            return;
        }
}

void DesktopNotifications::onClosed(uint serverId, uint) {
    for (auto it = _serverIds.begin(); it != _serverIds.end(); ++it)
        if (it.value() == serverId) {
            // With the number forgotten, the next post of this id goes out with 0, as a new
            // notification.
            _serverIds.erase(it);
            return;
        }
}

} // namespace platform::ane::kit
