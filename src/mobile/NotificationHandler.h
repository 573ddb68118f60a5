#pragma once

#include "platform/events/EventDispatcher.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "dto/ClientSession.h"

namespace platform::ane {
class ExtensionContext;
class StatusEvent;
}

// The push handler: after every server session it sets the push service up once (sender id,
// Android channels), obtains permission, registers for a token and hands the token to the
// server; it reads each push message (the current and the older Android forms, iOS) and acts on
// it by type. Views listen to it for "chatMessage" and "presenceChanged".
class NotificationHandler : public QObject, public platform::EventDispatcher {
    Q_OBJECT
public:
    // The product's push sender id (its cloud-messaging project number).
    static constexpr const char DEFAULT_GCM_SENDER_ID[] = "318253962047";
    static constexpr const char GCM_PROJECT_ID_OVERRIDE[] = "GcmProjectIdOverride";
    // The push-notification extension of the kit (its native side is in platform/ane/kit).
    static inline const QString PUSH_EXTENSION_ID = QStringLiteral("net.dorvia.kit.PushNotifications");

    // Server code tables.
    enum PushDeliveryServices { GoogleCloudMessaging = 0, FirebaseCloudMessaging = 1 };
    enum PushMessageFormats { Apple = 0, Android_Legacy = 1, Android_Standard = 2 };

    static NotificationHandler& Instance();
    // Forgets the instance, as a new process would. Tests only.
    static void resetInstance();

    // What the handler reaches of the application and the softphone. Each may stay empty; the
    // action that needs it then does nothing.
    struct Hooks {
        std::function<void()> openHistoryTab;
        std::function<void(const QString& chatId)> openChatConversation;
        std::function<void(int chat, int history, int voicemail)> setBadges;
        std::function<void()> userChanged;
        std::function<QDateTime()> lastActivated;
        // True when the softphone's call handler exists and is not connected to the gateway.
        std::function<bool()> softphoneHandlerDisconnected;
        std::function<void(bool forceReconnect)> initialiseSoftphone;
        // Defaults to Telephony::PromptCallVoicemail.
        std::function<void()> promptCallVoicemail;
    };
    static Hooks& hooks();

    void updateProjectIdOverride(const QString& senderId);
    void initialise(ClientSession* sessionData);
    void authoriseAndRegister();
    void deRegister();
    void updateUserNotifications();
    void handleNotification(const std::optional<QJsonObject>& payload, const std::optional<QJsonObject>& dvmPayload,
                            bool causedAppLoad);
    // One push message as the extension delivers it (JSON text). Never throws.
    void onNotification(const QString& payloadText);

    // A push message read into its two parts (notification part, application payload). Reads
    // only: nothing is logged or changed. Throws std::runtime_error for text that is not JSON or
    // not of the form; returns no message (with why set) for a form the handler drops.
    struct Message {
        QJsonObject payload;
        QJsonObject dvmPayload;
    };
    static std::optional<Message> readMessage(const QString& text, bool android, QString* why);

    // The older Android form's "values" entries mapped to (notification part, application payload).
    static std::pair<QJsonObject, QJsonObject> mapLegacyValues(const QJsonValue& values);

    bool isServiceSetUp() const { return _service.has_value(); }
    const std::optional<QJsonObject>& service() const { return _service; }
    ClientSession* sessionData() const { return _sessionData; }

    ~NotificationHandler() override;

private:
    NotificationHandler();

    QVariant callExtension(const QString& function, const QVariantList& args = {});
    void onStatus(const platform::ane::StatusEvent& event);
    void doRegister();
    void sendRegistration(const QString& token);
    QJsonObject buildService(const QString& senderId, bool gcm) const;

    void presence(const QJsonObject& dvm);
    void voicemail(const QJsonObject& dvm);
    void missedCall(bool causedAppLoad);
    void chat(const QJsonObject& dvm, bool causedAppLoad);
    void voipCall();
    void callRouting(const QJsonObject& payload, const QJsonObject& dvm);

    std::optional<QJsonObject> _service;
    QPointer<ClientSession> _sessionData;
    bool _isReregisterPending = false;
    // Set by deRegister: the next session registers again (the token goes to the new server).
    bool _registerAtNextSession = false;
    std::shared_ptr<platform::ane::ExtensionContext> _extension;
};
