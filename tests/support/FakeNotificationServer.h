#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace support {

// A private D-Bus session bus for one test: its own dbus-daemon, gone with the object.
class PrivateSessionBus {
public:
    PrivateSessionBus() = default;
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool start(QString* why);
    const QString& address() const { return _address; }
    // A new connection to the bus under the given name.
    QDBusConnection connect(const QString& name) const;

private:
    QProcess _daemon;
    QString _address;
    QStringList _names;
};

// The desktop's notification server as a test plays it: it keeps what is shown, answers Notify
// with the id it gives, and sends ActionInvoked and NotificationClosed when a test asks.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        uint id;
        QString appName;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout;
    };

    // Takes the service name on the connection; false when it could not.
    bool serve(QDBusConnection connection);

    QList<Shown> shown;  // in the order shown; a replaced one keeps its place
    int notifyCalls = 0;
    int closeCalls = 0;

    // What a user's click would send.
    void invokeAction(uint id, const QString& actionKey);
    void closeByUser(uint id);

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();

private:
    void closed(uint id, uint reason);

    QDBusConnection _connection{QStringLiteral("unset")};
    uint _next = 1;
};

} // namespace support
