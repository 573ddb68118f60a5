/*
 * Runs the real softphone facade and call handler against the fixture's own gateway and QSV
 * server, in one process. The constructor registers factories for the parts of the facade; start()
 * then brings up the servers, fills in the preferences, opens a session and waits until the
 * handler has registered. The factories leave plain pointers to the handler and the recording
 * audio in the fixture, which the facade owns. Much of the set-up is process-wide, so the
 * destructor undoes it in a fixed order. The waits run the event loop on the calling thread.
 */
#include "support/SoftphoneOnGateway.h"

#include "LocalNotifications.h"
#include "Audio.h"
#include "Preferences.h"
#include "SIPCallHandler.h"
#include "Softphone.h"
#include "StoredTypes.h"
#include "User.h"
#include "UserCredentials.h"
#include "WCF.h"
#include "audioManager/AudioManager.h"
#include "dto/ContactNumber.h"
#include "enums/DestinationTypes.h"
#include "enums/DiallingModes.h"
#include "enums/UserDeviceTypes.h"
#include "events/SipCallEvent.h"
#include "mediaGateway/ConnectionManager.h"
#include "platform/ane/ExtensionRegistry.h"
#include "platform/ane/host/HostAudioManager.h"
#include "platform/ane/kit/DesktopNotifications.h"
#include "platform/ane/kit/HostLocalNotifications.h"
#include "platform/ane/kit/LocalNotificationService.h"
#include "platform/net/HttpService.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Storage.h"
#include "support/RecordingAudio.h"
#include "support/RecordingShell.h"
#include "support/DeskPhoneUser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QThread>

namespace support {

namespace {

// The host's audio manager with the phone state a test sets, for a cellular call on a machine
// that has no radio.
class PhoneStateAudioManager : public platform::ane::host::HostAudioManager {
public:
    // The function holds the shared string itself, so a state set later through setPhoneState is
    // what the next getPhoneState returns.
    explicit PhoneStateAudioManager(std::shared_ptr<QString> state) {
        addFunction(QStringLiteral("getPhoneState"), [state](const QVariantList&) { return QVariant(*state); });
    }
};

// The recording shell with a bridge of its own, so each test's bridge talks to that test's side.
class BridgeShell : public RecordingShell {
public:
    AudioManager& NativeAudioManager() override {
        // Made at the first request and then kept, so later requests from the same shell get the
        // same bridge.
        if (!_bridge) _bridge = std::make_unique<AudioManager>();
        return *_bridge;
    }
    ~BridgeShell() override = default;

private:
    std::unique_ptr<AudioManager> _bridge;
};

Preferences& prefs() { return Preferences::GetCurrentPreferences(QStringLiteral("test")); }

} // namespace

SoftphoneOnGateway::SoftphoneOnGateway() : SoftphoneOnGateway(Options{}) {}

SoftphoneOnGateway::SoftphoneOnGateway(Options options)
    : _options(options), _connection(std::make_unique<ConnectionManager>()), _phoneState(std::make_shared<QString>(QStringLiteral("CALL_STATE_IDLE"))) {
    platform::Clock::useReal();
    StoredTypes::registerAll();
    // A local copy lets the factory capture the string without capturing the fixture.
    const std::shared_ptr<QString> state = _phoneState;
    platform::ane::ExtensionRegistry::registerNativeSide(platform::ane::host::HostAudioManager::ExtensionId,
                                                         [state](const QString&) { return std::make_unique<PhoneStateAudioManager>(state); });
    // Without this option the shell that is already current stays in use.
    if (_options.ownShell) _shell = std::make_unique<BridgeShell>();

    // The factories below are only stored here and run when the facade makes its parts. They
    // capture this, so the fixture must outlive the facade.
    Softphone::Parts parts = Softphone::makeParts();
    if (_options.realAudio) {
        parts.audio = [this](Softphone& facade) { return std::make_unique<Audio>(facade, _connection.get()); };
    } else {
        parts.audio = [this](Softphone&) {
            auto audio = std::make_unique<RecordingAudio>();
            // Ownership goes to the facade with the return; this pointer is just for looking and
            // is cleared in the destructor.
            _recordingAudio = audio.get();
            return audio;
        };
    }
    parts.callHandler = [this](Softphone& facade, IAudio& audio) {
        auto handler = std::make_unique<SIPCallHandler>(facade, audio, *_connection);
        _handler = handler.get();
        return handler;
    };
    // The process-wide notification service stays bound to the first native side it met: the
    // fixture brings a service of its own, made once its side is registered.
    parts.notifications = [this](Softphone& facade) -> std::unique_ptr<LocalNotifications> {
        // The service exists only after start() with the notifications option; otherwise the
        // facade gets no notifications part.
        if (!_notificationService) return nullptr;
        return std::make_unique<LocalNotifications>(facade, _notificationService.get());
    };
    Softphone::setParts(parts);
}

SoftphoneOnGateway::~SoftphoneOnGateway() {
    // The handler is reset while the facade and the connection still exist, and the short pump
    // gives queued work a chance to run before they go.
    if (_handler) _handler->reset();
    pump(20);
    Softphone::resetInstance();
    // The facade owned both objects, so these pointers must not be used after resetInstance().
    _handler = nullptr;
    _recordingAudio = nullptr;
    // The connection goes after the facade whose handler it calls back.
    _connection.reset();
    _notificationService.reset();
    pump(50);
    // From here on process-wide settings are put back, so that the next test does not inherit this
    // one's user, session, certificates or login.
    User::setCurrentUser(nullptr);
    WCF::resetInstance();
    platform::net::HttpService::setTrustedCaCertificates({});
    platform::net::HttpService::clearLoginCredentials();
    platform::ane::ExtensionRegistry::unregisterNativeSide(platform::ane::host::HostAudioManager::ExtensionId);
    // Set only when start() reached the notification step, so a run without notifications leaves
    // that registration alone.
    if (_notificationServer) {
        platform::ane::ExtensionRegistry::unregisterNativeSide(platform::ane::kit::HostLocalNotifications::ExtensionId);
        platform::ane::kit::DesktopNotifications::setDefaultBusAddress(QString());
    }
    _shell.reset();
    // Objects given to deleteLater() wait for an event loop; sending the events now deletes them
    // before the next test begins.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool SoftphoneOnGateway::start(QString* why, int timeoutMs) {
    QString ignored;
    // With no string from the caller the reason goes to a local one, so the steps below need no
    // null check.
    QString& reason = why ? *why : ignored;
    // A second call after a success does nothing. After a failure _started is still false and the
    // steps run again.
    if (_started) return true;
    if (!gateway.started) {
        reason = QStringLiteral("the media gateway did not start");
        return false;
    }
    if (_options.notifications) {
        // The order matters: the bus must run before the server can take its name on it, and the
        // address and native side must be set before the service is made.
        _bus = std::make_unique<PrivateSessionBus>();
        if (!_bus->start(&reason)) return false;
        _notificationServer = std::make_unique<FakeNotificationServer>();
        if (!_notificationServer->serve(_bus->connect(QStringLiteral("notification-server")))) {
            reason = QStringLiteral("the notification server could not take its name");
            return false;
        }
        platform::ane::kit::DesktopNotifications::setDefaultBusAddress(_bus->address());
        platform::ane::ExtensionRegistry::registerNativeSide(
            platform::ane::kit::HostLocalNotifications::ExtensionId,
            [](const QString&) { return std::make_unique<platform::ane::kit::HostLocalNotifications>(); });
        _notificationService = std::make_unique<platform::ane::kit::LocalNotificationService>();
    }
    if (_options.realAudio) {
        // What start-up does on Android: the shipped tones copied into private storage.
        const QString audioDir = platform::Storage::privateDir() + QStringLiteral("/audio/");
        QDir().mkpath(audioDir);
        for (const QString& name : QDir(QStringLiteral(":/assets/Sounds")).entryList({QStringLiteral("*.mp3")})) {
            // QFile::copy does not overwrite an existing file, so a tone left by an earlier run is
            // removed first.
            QFile::remove(audioDir + name);
            QFile::copy(QStringLiteral(":/assets/Sounds/") + name, audioDir + name);
        }
    }
    platform::net::HttpService::setTrustedCaCertificates(FakeQsvServer::testAuthority());
    // A test may have started the server itself beforehand; it is then used as it is. A result of
    // 0 from start() counts as failure.
    if (!server.running() && server.start() == 0) {
        reason = QStringLiteral("the QSV server did not start");
        return false;
    }
    // Below the version that moves call control to the REST service: commands go to the gateway.
    server.session().serverVersion = QStringLiteral("4.3.6");

    // The addresses and ports come from the running servers, so this has to follow their start and
    // precede the session.
    Preferences& p = prefs();
    p.HasAcceptedLicenceAgreement = true;
    p.Host = server.address();
    p.WcfPort = QString::number(server.port());
    p.IsSoftphoneEnabled = true;
    p.SoftphoneEndpoint = QStringLiteral("4455");
    p.SipPort = gateway.sipPort();
    p.DiallingMode = DiallingModes::SoftPhone;
    UserCredentials::Current().QsvUsername = QStringLiteral("alex.example");
    UserCredentials::Current().QsvPassword = QStringLiteral("secret");

    support::installDeskPhoneUser(true);

    // The facade exists before the session, as at start-up: it makes its handlers when the
    // session is created.
    WCF::resetInstance();
    Softphone& facade = Softphone::Instance();
    facade.addEventListener(QString::fromLatin1(SipCallEvent::CALL_STATE_CHANGED), [this](platform::Event& e) {
        // Each change of state is kept as "id:state", so call "abc" going to state 2 adds "abc:2".
        if (auto* call = dynamic_cast<SipCallEvent*>(&e)) events << call->CallID + QLatin1Char(':') + QString::number(call->State);
    });
    WCF::Instance().initialise();
    WCF::Instance().CreateSession();
    // The session arrives through the event loop, so the wait has to keep it turning; a plain
    // sleep would never see it.
    if (!waitUntil([] { return !WCF::Instance().SessionID().isEmpty(); }, timeoutMs)) {
        reason = QStringLiteral("no session from the QSV server");
        return false;
    }
    // Filled in by the callHandler factory, so null means that the facade has not run it.
    if (!_handler) {
        reason = QStringLiteral("the facade made no call handler at the session");
        return false;
    }
    facade.initialise(true);
    // Both are needed: a connected link alone does not mean that the handler is ready for calls.
    // This wait has its own full timeout, so start() can take about twice timeoutMs.
    if (!waitUntil([&] { return _handler->isConnected() && _handler->isReady(); }, timeoutMs)) {
        reason = QStringLiteral("the handler did not register with the gateway");
        return false;
    }
    _started = true;
    return true;
}

Softphone& SoftphoneOnGateway::softphone() const { return Softphone::Instance(); }

SIPCallHandler& SoftphoneOnGateway::handler() const {
    if (!_handler) throw std::logic_error("SoftphoneOnGateway: no call handler before start()");
    return *_handler;
}

// Changes the string that the native side reads, without sending any event.
void SoftphoneOnGateway::setPhoneState(const QString& state) { *_phoneState = state; }

// -1 stands for no handler as well as for a call the handler does not know.
int SoftphoneOnGateway::stateOf(const QString& callId) const {
    if (!_handler) return -1;
    const SipCallPtr call = _handler->findCall(callId);
    return call ? call->State() : -1;
}

// The condition is tested before the time, so one that already holds succeeds even with a timeout
// of 0. It runs again on each turn and should be cheap.
bool SoftphoneOnGateway::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents does not carry out deferred deletes, so they are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

// The condition never holds, so this runs the loop for about the whole time, and the false result
// is ignored.
void SoftphoneOnGateway::pump(int ms) { waitUntil([] { return false; }, ms); }

} // namespace support
