#pragma once

#include "support/FakeGateway.h"
#include "support/FakeNotificationServer.h"
#include "support/FakeQsvServer.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class ConnectionManager;
class SIPCallHandler;
class Softphone;
namespace platform::ane::kit {
class LocalNotificationService;
}

namespace support {

class RecordingAudio;
class RecordingShell;

// The real softphone facade with its real call handler, call-display handler and media-gateway
// connection (a connection manager of the fixture's own), against the simulator's media gateway over loopback
// RTMP, with a session opened on the loopback QSV server. A signed-in user with a desk phone
// (2040) and the softphone extension 4455; commands travel over the gateway. Real time.
//
// Audio is either the real audio handler (microphone, speaker and tones through the host's audio
// manager on the default sound server: a test points the process at a private PulseAudio first)
// or the recording double. The incoming-call notification goes to a fake notification server on
// a private D-Bus when asked for, else there is none.
//
// The phone state the audio manager reports can be set, standing for a cellular call.
class SoftphoneOnGateway {
public:
    struct Options {
        bool realAudio = false;
        bool notifications = false;
        // A recording shell (alerts kept in shell()) as the current shell; a test whose
        // application object is the shell says false.
        bool ownShell = true;
    };

    SoftphoneOnGateway();
    explicit SoftphoneOnGateway(Options options);
    ~SoftphoneOnGateway();
    SoftphoneOnGateway(const SoftphoneOnGateway&) = delete;
    SoftphoneOnGateway& operator=(const SoftphoneOnGateway&) = delete;

    // Opens the session, enables the softphone with this gateway and initialises the facade;
    // true once the handler is registered and ready. why tells what did not come.
    bool start(QString* why = nullptr, int timeoutMs = 15000);

    Softphone& softphone() const;
    SIPCallHandler& handler() const;
    ConnectionManager& connection() const { return *_connection; }
    // The recording audio; null with the real one.
    RecordingAudio* recordingAudio() const { return _recordingAudio; }
    // The recording shell; null when the test brings its own.
    RecordingShell* shell() const { return _shell.get(); }
    // The notification server; null without notifications.
    FakeNotificationServer* notificationServer() const { return _notificationServer.get(); }

    // "CALL_STATE_IDLE", "CALL_STATE_OFFHOOK" (a cellular call), ...
    void setPhoneState(const QString& state);

    // The state of the handler's call, -1 when it has none of that id.
    int stateOf(const QString& callId) const;
    // Runs the event loop until done() holds; false after timeoutMs.
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs = 8000);
    static void pump(int ms);

    FakeGateway gateway;
    FakeQsvServer server{QStringLiteral("127.0.0.1")};
    // "id:state" for every "callStateChanged" the facade dispatched since start().
    QStringList events;

private:
    Options _options;
    std::unique_ptr<ConnectionManager> _connection;
    std::unique_ptr<RecordingShell> _shell;
    std::unique_ptr<PrivateSessionBus> _bus;
    std::unique_ptr<FakeNotificationServer> _notificationServer;
    std::unique_ptr<platform::ane::kit::LocalNotificationService> _notificationService;
    RecordingAudio* _recordingAudio = nullptr;
    SIPCallHandler* _handler = nullptr;
    std::shared_ptr<QString> _phoneState;
    bool _started = false;
};

} // namespace support
