#pragma once

#include <QHash>
#include <QSet>
#include <QObject>
#include <QString>
#include <QStringList>

class QDBusPendingCallWatcher;

namespace platform::ane::kit {

// The desktop's notification service (org.freedesktop.Notifications on the session bus): posts
// a notification with actions, withdraws them, and reports the action a user picks. Calls are
// asynchronous, so the UI thread never waits on the bus. Without a bus or a server, a post is
// logged once and dropped.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    struct Action {
        QString identifier;
        QString title;
    };

    // busAddress empty: the session bus.
    explicit DesktopNotifications(const QString& busAddress = QString(), QObject* parent = nullptr);
    ~DesktopNotifications() override;

    // Posts (or, for the same id, replaces) one notification.
    void post(int id, const QString& title, const QString& body, const QList<Action>& actions, bool urgent);
    void cancelAll();

    // The bus the host's notifications go to (tests point it at a private bus); empty: the
    // session bus. Read when a service is made.
    static void setDefaultBusAddress(const QString& address);
    static QString defaultBusAddress();

Q_SIGNALS:
    // A user picked an action of notification id.
    void actionInvoked(int id, const QString& identifier);

private Q_SLOTS:
    void onActionInvoked(uint serverId, const QString& actionKey);
    void onClosed(uint serverId, uint reason);

private:
    void dropped(const QString& why);
    struct Post {
        QString title;
        QString body;
        QList<Action> actions;
        bool urgent = false;
    };
    void send(int id, const Post& post);

    QString _connectionName;
    bool _connected = false;
    QHash<int, uint> _serverIds;  // our id -> the server's
    // Posts the server has not named yet: a later post of the same id waits for the name so that
    // it replaces the first, and a cancel closes it as soon as the name comes.
    QSet<int> _pending;
    QHash<int, Post> _queued;
    QSet<int> _cancelWhenNamed;
    bool _droppedLogged = false;
};

} // namespace platform::ane::kit
