#pragma once

#include "platform/ane/NativeSide.h"

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace platform::ane::kit {

// The push service's stand-in on this machine. Registration gives a token that stays the same
// from run to run (kept in the encrypted store, never logged). Messages come in through a local
// endpoint in private storage that only this user can open, so that a local server program (or
// a test) can deliver pushes to the running client:
//
//   endpoint  <private storage>/push-endpoint, a local (Unix domain) stream socket
//   framing   one message per line: the push message as the service delivers it, UTF-8 JSON
//             text without line breaks, ended by "\n"; at most MAX_MESSAGE_BYTES per line
//   reply     one line per message: "OK" when it was handed to the client, otherwise
//             "ERROR not-registered", "ERROR not-utf8" or "ERROR too-long" (after which the
//             endpoint closes the connection)
//
// Functions: isSupported(kind) -> bool ("FCM", "GCM"), setup(descriptionJson) -> "OK",
// authorisationStatus() -> "authorised" | "not_determined" | "denied" | "unknown",
// requestAuthorisation(), canOpenDeviceSettings() -> bool, openDeviceSettings(),
// register() -> bool, unregister(). Status codes: AUTHORISATION_CHANGED (level: status),
// REGISTERING, REGISTERED (level: token), CHANGED (level: token), REGISTRATION_FAILED,
// UNREGISTERED, ERROR, NOTIFICATION_ERROR, NOTIFICATION (level: the message text).
class HostPushNotifications : public NativeSide {
public:
    static inline const QString ExtensionId = QStringLiteral("net.dorvia.kit.PushNotifications");
    static inline const QString TOKEN_ITEM = QStringLiteral("PushToken");
    static constexpr int MAX_MESSAGE_BYTES = 256 * 1024;

    HostPushNotifications();
    ~HostPushNotifications() override;

    // Where the endpoint listens.
    static QString endpointPath();

    // What a permission check reports at first, and what a request for it then gives. Tests
    // set these; the desktop grants at once.
    static void setAuthorisation(const QString& initial, const QString& afterRequest);
    // How many times the settings page was opened (the desktop has none to show).
    static int settingsOpened();
    static void resetForTesting();

    bool registered() const { return _registered; }

private:
    QVariant doRegister();
    void listen();
    void onReadable(QLocalSocket* socket);
    static QString token();

    std::unique_ptr<QObject> _owner;  // parent of the endpoint and its connections
    QLocalServer* _server = nullptr;
    bool _setUp = false;
    bool _registered = false;
};

} // namespace platform::ane::kit
