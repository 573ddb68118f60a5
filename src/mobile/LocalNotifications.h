#pragma once

#include "SipCall.h"
#include "platform/events/EventDispatcher.h"

#include <QObject>
#include <QString>

class ISoftphone;
namespace platform::ane::kit {
class LocalNotificationService;
}

// The incoming-call notification: posted when a softphone call rings in, with accept and
// reject actions that answer or reject whichever call is current when the user picks one.
// Works on Android (the host runs that profile); on iOS every operation does nothing.
class LocalNotifications : public QObject, public platform::EventDispatcher {
    Q_OBJECT
public:
    static constexpr const char CALL_NOTIFICATION_CATEGORY[] = "SOFTPHONE_CALL";
    static constexpr const char ACCEPT_ACTION[] = "ACCEPT_CALL";
    static constexpr const char REJECT_ACTION[] = "REJECT_CALL";
    static constexpr int NOTIFICATION_ID = 1001;
    static constexpr const char TITLE[] = "Softphone Call Incoming";
    static constexpr const char CHANNEL_ID[] = "silent_channel";

    // Uses the process's notification service when service is null.
    explicit LocalNotifications(ISoftphone& softphone, platform::ane::kit::LocalNotificationService* service = nullptr,
                                QObject* parent = nullptr);

    ~LocalNotifications() override = default;

    virtual void initialise();
    virtual void sendNotification(const SipCallPtr& call);
    virtual void cancelNotification();

private:
    void registerWithService();
    void onAction(const QString& actionId);
    void warn(const QString& text);

    ISoftphone& _softphone;
    platform::ane::kit::LocalNotificationService& _service;
    bool _listening = false;
};
