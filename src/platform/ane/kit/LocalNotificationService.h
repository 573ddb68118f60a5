#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <memory>

namespace platform {
class Event;
}

namespace platform::ane {
class ExtensionContext;
}

namespace platform::ane::kit {

// The kit's local-notification service as the application sees it: support test, channels,
// authorisation with its request and change reports, registration, posting and cancelling, and
// the action a user picks. It talks to the kit's native side through an extension context; on
// this machine that side shows the notifications on the desktop (HostLocalNotifications).
// Without the native side every operation does nothing and the service reports no support.
class LocalNotificationService : public QObject {
    Q_OBJECT
public:
    static const QString ExtensionId;

    enum class Authorisation { NotDetermined, Authorised, Denied };

    struct Channel {
        QString id;
        QString name;
        QString soundPath;
        int importance = 3;
    };

    struct Notification {
        int id = 0;
        QString title;
        QString alertText;
        QString body;
        QString channelId;
        QString category;
        QString icon;
        bool highestPriority = false;
        // (identifier, label) of each button, in order.
        QList<QPair<QString, QString>> actions;
    };

    // The process's service.
    static LocalNotificationService& Instance();
    explicit LocalNotificationService(QObject* parent = nullptr);
    ~LocalNotificationService() override;

    bool isSupported() const;
    void setShowInForeground(bool show) { _showInForeground = show; }
    void addChannel(const Channel& channel);
    const QList<Channel>& channels() const { return _channels; }
    // Hands the channels and the foreground choice to the native side.
    void applyConfiguration();
    Authorisation authorisationStatus() const;
    // The answer comes as authorisationChanged.
    void requestAuthorisation();
    bool canOpenSettings() const { return false; }
    void openSettings();
    bool registerService();

    // Shows the notification; one with the id of a notification still shown replaces it.
    bool notify(const Notification& notification);
    void cancelAll();

signals:
    void authorisationChanged(platform::ane::kit::LocalNotificationService::Authorisation status);
    void actionReported(const QString& actionId);

private:
    static Authorisation authorisationFrom(const QString& text);
    void onStatus(platform::Event& event);

    std::shared_ptr<ExtensionContext> _context;
    QList<Channel> _channels;
    bool _showInForeground = false;
};

} // namespace platform::ane::kit
