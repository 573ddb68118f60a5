/*
 * Runs the softphone's calls: it connects to the gateway, keeps a list of calls with one current
 * call, sends call commands and acts on what the gateway reports. Commands go over the REST
 * service or the gateway connection, as initialise decided, and their effects come back through
 * callbacks such as OnCallStateChanged, which update the call, the audio and the screens. An
 * outgoing call lives under NEW_CALL_ID until findCall gives it the gateway's id. When the
 * connection drops, one timer retries while another limits how long the calls are kept. initialise
 * has to run before connect can succeed.
 */
#include "SIPCallHandler.h"

#include "AppShell.h"
#include "Constants.h"
#include "IAudio.h"
#include "ICallDisplayHandler.h"
#include "ISoftphone.h"
#include "SipCallCapabilities.h"
#include "User.h"
#include "WCF.h"
#include "audioManager/AudioManager.h"
#include "dto/ClientSession.h"
#include "dto/ContactNumber.h"
#include "dto/ContactSummary.h"
#include "enums/DestinationTypes.h"
#include "enums/DirectoryItemTypes.h"
#include "enums/PhysicalDeviceTypes.h"
#include "events/CallDirection.h"
#include "events/ErrorEvent.h"
#include "events/SipCallEvent.h"
#include "events/SoftphoneStateEvent.h"
#include "events/TransferStates.h"
#include "logging/LogHelper.h"
#include "mediaGateway/CallError.h"
#include "mediaGateway/CallState.h"
#include "mediaGateway/ConnectionEvent.h"
#include "mediaGateway/ConnectionState.h"
#include "mediaGateway/IConnectionManager.h"
#include "mediaGateway/PhoneState.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/runtime/RunningMode.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/ResourceManager.h"
#include "util/VersionNumber.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <exception>
#include <stdexcept>

namespace {

QString text(const char* key, const QStringList& params = {}) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key),
                                                           params);
}

// The live cached record, so a changed setting counts at once. _preferencesApplied, in contrast,
// is the copy taken when initialise ran.
Preferences& currentPreferences() { return Preferences::GetCurrentPreferences(QStringLiteral("SIPCallHandler")); }

// Runs one step of the handler; a failure is logged and goes no further.
void step(const char* where, const std::function<void()>& fn) {
    // A return inside fn ends only the step, and the code after it runs even when fn throws.
    // connect relies on this to clear its in-progress flag.
    try {
        fn();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("SIPCallHandler.{0}: {1}"), where, e.what());
    } catch (...) {
        LogHelper::error(QStringLiteral("SIPCallHandler.{0}: unknown failure"), where);
    }
}

bool isKnownState(int state) {
    // Regular states are multiples of ten between CREATED and FORWARDED, with DND tested on its
    // own. A value such as 15 leaves a remainder of 5 and is refused unless it is DND.
    return (state >= CallState::CREATED && state <= CallState::FORWARDED && state % 10 == 0) || state == CallState::DND;
}

platform::net::Responder loggingResponder(const char* label) {
    // Copied into a QString because the responder's functions run later, when the answer arrives.
    const QString name = QString::fromLatin1(label);
    return {[name](const platform::net::ResultEvent&) { LogHelper::debug(QStringLiteral("SIPCallHandler.{0}: result"), name); },
            [name](const platform::net::FaultEvent& fault) {
                LogHelper::error(QStringLiteral("SIPCallHandler.{0}: fault {1} - {2}"), name, fault.statusCode(), fault.fault.faultDetail);
            }};
}

} // namespace

// The timers are children of the handler and go with it. Each is set to fire once, so whoever
// wants another round has to start it again.
SIPCallHandler::SIPCallHandler(ISoftphone& softphone, IAudio& audio, IConnectionManager& connection, QObject* parent)
    : QObject(parent),
      _softphone(softphone),
      _audio(audio),
      _connection(connection),
      _keepAliveTimeout(new platform::Timer(KEEP_ALIVE_INTERVAL, 1, this)),
      _clearCallsTimeout(new platform::Timer(10000, 1, this)),
      _notReadyTimeout(new platform::Timer(3000, 1, this)),
      _reconnectTimer(new platform::Timer(DEFAULT_RECONNECT_DELAY, 1, this)) {
    QObject::connect(_keepAliveTimeout, &platform::Timer::timer, this, [this] { onKeepAlive(); });
    // Ends the retention period: the connection did not return in time, so calls kept for it are
    // given up. The delay of 10000 given above is replaced from the settings before each start.
    QObject::connect(_clearCallsTimeout, &platform::Timer::timer, this, [this] {
        step("retention", [this] {
            _clearCallsArmed = false;
            LogHelper::info(QStringLiteral("SIPCallHandler: the gateway stayed away; dropping {0} call(s)"), CallCount());
            // The dropped calls give their audio and the keep-awake back, as an ended call does.
            const QList<SipCallPtr> dropped = _callList;
            if (!dropped.isEmpty()) {
                _currentAudioCallId = QStringLiteral("");
                _softphone.resetRunningMode();
                _audio.callStopped();
                _softphone.toggleProximity(false);
            }
            // Empties _callList; the copy in dropped keeps the calls alive for the loops that
            // follow.
            resetCallState();
            for (const SipCallPtr& c : dropped) {
                c->setPhoneState(QString::fromLatin1(PhoneState::READY));
                c->setDialOnAnswer(QString());
                c->setCallEndState(CallState::CANCELLED);
            }
            platform::EventDispatcher& events = _softphone.SoftphoneEventDispatcher();
            // A disconnect made on purpose sets _suppressConnectionError and so causes neither a
            // retry nor an error here. Without a listener for the error both are left out as well.
            if (!_suppressConnectionError && events.hasEventListener(QString::fromLatin1(CONNECTION_ERROR))) {
                retryConnection();
                events.dispatchEvent(ErrorEvent(QString::fromLatin1(CONNECTION_ERROR), text("SoftphoneConnectionFailed")));
            }
            // Each dropped call is announced as ended here, so that banners and screens stop
            // showing it. After the connection error: the call screen stops listening on that
            // error and shows its own message, which a refresh finding no call would pre-empt.
            for (const SipCallPtr& c : dropped) raiseCallEvent(c->CallID(), CallState::CANCELLED);
        });
    });
    // Fires only if the gateway stays not ready for 3 seconds. Not ready at 0 s and ready again at
    // 2 s stops the timer in OnSetReadyStatus, and the user sees no error.
    QObject::connect(_notReadyTimeout, &platform::Timer::timer, this,
                     [] { WCF::RaiseError(text("Softphone_RegistrationError")); });
    QObject::connect(_reconnectTimer, &platform::Timer::timer, this, [this] { step("reconnect", [this] { retryConnection(); }); });
}

SIPCallHandler::~SIPCallHandler() {
    // The connection is held by reference and can outlive the handler, so it must let go of this
    // pointer before the object is gone.
    _connection.releaseClient(this, this);
    try {
        _connection.unsubscribe(QString::fromLatin1(ConnectionEvent::CONNECTION_STATE_CHANGED), this);
    } catch (...) {
        // never configured: nothing was subscribed
    }
}

// ---- state ----------------------------------------------------------------------------------

void SIPCallHandler::setisReady(bool ready) {
    // Observers are told of real changes only, as in the setters for the transfer state and
    // multiple calls.
    if (_isReady == ready) return;
    _isReady = ready;
    emit isReadyChanged();
}

bool SIPCallHandler::isConnected() const { return _connection.isConnected(); }

void SIPCallHandler::setCurrentCall(const SipCallPtr& call) {
    _currentCall = call;
    // Also for the same call: observers read its capabilities again.
    emit CurrentCallChanged();
}

void SIPCallHandler::setTransferState(int state) {
    if (_transferState == state) return;
    _transferState = state;
    emit TransferStateChanged();
}

void SIPCallHandler::setHasMultipleCalls(bool multiple) {
    if (_hasMultipleCalls == multiple) return;
    _hasMultipleCalls = multiple;
    emit HasMultipleCallsChanged();
}

// Reading this also logs the whole list. Code inside the handler uses CallCount() where it needs
// just the number.
int SIPCallHandler::NumberOfActiveCalls() const {
    dumpCallList();
    return CallCount();
}

void SIPCallHandler::dumpCallList() const {
    LogHelper::info(QStringLiteral("SIPCallHandler.dumpCallList: {0} call(s)"), CallCount());
    for (const SipCallPtr& c : _callList)
        LogHelper::info(QStringLiteral("SIPCallHandler.dumpCallList: id {0} number {1} state {2}"), c->CallID(),
                        ContactNumber::loggable(c->CallerID()), c->State());
}

// ---- set-up and the gateway connection -------------------------------------------------------

void SIPCallHandler::initialise(Preferences* prefs, bool force) {
    step("initialise", [&] {
        // A copy, so later edits to the settings do not alter the connection parameters until the
        // next initialise.
        _preferencesApplied = prefs ? *prefs : currentPreferences();
        _callList.clear();
        setHasMultipleCalls(false);
        _currentCallId = QString();
        setCurrentCall(nullptr);

        // Without a session or a server version the earlier choice of call control stays as it
        // was.
        const ClientSession* session = WCF::Instance().SessionData();
        if (session && session->ServerVersion())
            _useWcfCallControl =
                session->ServerVersion()->isGreaterThanOrEqualTo(VersionNumber(QString::fromLatin1(WCF_CALL_CONTROL_MIN_VERSION)));
        // Comes after the version test because the user's setting has to win over what the server
        // could do.
        if (_preferencesApplied->ForceSipCallControl) _useWcfCallControl = false;
        LogHelper::info(QStringLiteral("SIPCallHandler.initialise: call control over {0}"),
                        _useWcfCallControl ? QStringLiteral("the REST service") : QStringLiteral("the gateway"));

        // Done on the first run only. A later initialise must not stop a retry under way or reset
        // its growing delay.
        if (!_initialised) {
            _initialised = true;
            _callControlResponser = loggingResponder("callControl");
            _hangupControlResponser = loggingResponder("hangupControl");
            _keepAliveResponder = loggingResponder("keepAlive");
            _reconnectTimer->stop();
            _clearCallsTimeout->stop();
            _clearCallsArmed = false;
            _reconnectDelayMilliseconds = DEFAULT_RECONNECT_DELAY;
            _connectTimeout = DEFAULT_CONNECT_TIMEOUT;
        }

        // With the softphone switched off no applied settings remain. connect then refuses with an
        // exception that its step logs, so a server change cannot start the softphone, and restore
        // does nothing.
        if (_preferencesApplied->IsSoftphoneEnabled)
            connect(force);
        else
            _preferencesApplied.reset();

        // initialise may run many times; without this flag each run would add a listener and one
        // server change would reconnect several times.
        if (!_listeningToServerChanges) {
            _listeningToServerChanges = true;
            WCF::Instance().addEventListener(
                QString::fromLatin1(ConnectionEvent::CONNECTION_STATE_CHANGED),
                [this](platform::Event& e) {
                    auto* change = dynamic_cast<ConnectionEvent*>(&e);
                    // Forced, because an existing connection still points at the server used
                    // before the change.
                    if (change && change->connectionState() == QLatin1String(ConnectionState::CHANGED)) connect(true);
                },
                this);
        }
        restartKeepAlive();
    });
}

void SIPCallHandler::restore() {
    // The settings may have turned the softphone off since it was started: that wins.
    if (_preferencesApplied && _preferencesApplied->IsSoftphoneEnabled && currentPreferences().IsSoftphoneEnabled)
        connect(true);
}

void SIPCallHandler::reset() { step("reset", [this] { deregister(); }); }

void SIPCallHandler::deregister() {
    // Asks the gateway to close and changes nothing locally; the connection itself stays until it
    // reports otherwise or disconnect is called.
    step("deregister", [this] {
        if (isConnected()) _connection.invokeOnConnection(QStringLiteral("Close"), {});
    });
}

bool SIPCallHandler::softphoneRunning() const {
    // Looks at the reported connection state. reject uses it to decide whether a command can still
    // reach the other side.
    return _connection.NetworkConnectionState() == QLatin1String(ConnectionState::SUCCESS);
}

void SIPCallHandler::connect(bool forceReconnect) {
    // One attempt at a time, and this holds for forced calls too. The flag is cleared at the end
    // of connect and on each state report.
    if (_connectInProgress) return;
    if (isConnected() && !forceReconnect) return;
    _connectInProgress = true;
    step("connect", [&] {
        // A forced reconnect drops the old connection first, which also hands back its audio and
        // keep-awake.
        if (isConnected()) disconnect();
        if (!_preferencesApplied) throw std::logic_error("the softphone was never started; no preferences applied");
        _softphone.setStatusText(text("Softphone_Connecting"));
        // Has to follow the disconnect above, which sets the flag; left true, it would keep a
        // later loss of this connection from being retried.
        _suppressConnectionError = false;

        // An override in the settings wins over the host the REST client is using.
        const QString host =
            _preferencesApplied->SipHostOverride.isEmpty() ? WCF::Instance().CurrentHost() : _preferencesApplied->SipHostOverride;
        const QString port =
            _preferencesApplied->SipPort.isEmpty() ? QStringLiteral("8190/SIPGateway") : _preferencesApplied->SipPort;
        // SipPort carries the path as well as the port: host "pbx" with the default setting gives
        // "pbx:8190/SIPGateway".
        const QString address = host + QLatin1Char(':') + port;

        const QString extension = getSipExtension();
        // These early returns leave only the step, with the reason in the status text. No retry is
        // scheduled for them here, as they need a setting, a user or a session first.
        if (extension.isEmpty()) {
            _softphone.setStatusText(text("Softphone_NoEndpoint"));
            return;
        }
        const QString sessionId = WCF::Instance().SessionID();
        if (sessionId.isEmpty()) {
            _softphone.setStatusText(text("SessionNotInitialised"));
            return;
        }
        LogHelper::info(QStringLiteral("SIPCallHandler.connect: to {0}"), address);
        // The connection has to be configured before it is used. It is given this object as the
        // client that receives the gateway's callbacks.
        _connection.configureConnection(this, this, address, _connectTimeout);
        _connection.connect(sessionId, extension);
        _connection.subscribe(QString::fromLatin1(ConnectionEvent::CONNECTION_STATE_CHANGED), this,
                              [this](platform::Event&) { step("connectionState", [this] { onConnectionStateChanged(); }); });
    });
    // Reached after each outcome of the step, including a thrown exception; otherwise no later
    // connect would get past the first test.
    _connectInProgress = false;
}

void SIPCallHandler::disconnect() {
    if (!isConnected()) return;
    step("disconnect", [this] {
        // Audio, proximity and running mode are released first, while the handler still counts as
        // connected.
        _currentAudioCallId = QStringLiteral("");
        _softphone.resetRunningMode();
        _audio.callStopped();
        _softphone.toggleProximity(false);
        // Set before the connection closes, so the state report that follows finds it and
        // schedules no reconnect.
        _suppressConnectionError = true;
        _connection.disconnect();
        setisReady(false);
        _softphone.setStatusText(text("Softphone_Disconnected"));
    });
}

void SIPCallHandler::onConnectionStateChanged() {
    // Any report settles the attempt in progress, so a waiting retry is cancelled first and
    // scheduled anew below if it is still needed.
    _reconnectTimer->stop();
    _connectInProgress = false;
    if (isConnected()) {
        LogHelper::info(QStringLiteral("SIPCallHandler: connected to the gateway"));
        _audio.sipConnected();
        // Success takes the retry logic back to its start: short delays first, with the count at
        // zero. Stopping the retention timer lets the kept calls live on.
        _connectTimeout = DEFAULT_CONNECT_TIMEOUT;
        _reconnectDelayMilliseconds = DEFAULT_RECONNECT_DELAY;
        _reconnectCount = 0;
        _clearCallsTimeout->stop();
        _clearCallsArmed = false;
        _softphone.setStatusText(text("Softphone_Connected"));
        _softphone.SoftphoneEventDispatcher().dispatchEvent(SoftphoneStateEvent());
        registerFailoverDevice();
        return;
    }
    LogHelper::info(QStringLiteral("SIPCallHandler: the gateway connection is {0} with {1} call(s)"),
                    _connection.NetworkConnectionState(), CallCount());
    _currentAudioCallId = QStringLiteral("");
    _softphone.resetRunningMode();
    // Armed once per outage. With the default retention of 10000 ms, a loss at 0 s and a failed
    // retry at 4 s still drop the calls at 10 s, not at 14 s.
    if (!_clearCallsArmed) {
        _clearCallsArmed = true;
        // qMax turns a negative setting into no wait at all.
        _clearCallsTimeout->setDelay(qMax(0, currentPreferences().SoftphoneCallRetentionMilliseconds));
        _clearCallsTimeout->start();
    }
    // Quick retries are for saving a call in progress. The first attempts use the short fixed
    // delay and later ones the delay that retryConnection lengthens.
    if (HasCall() && !_suppressConnectionError) {
        _softphone.setStatusText(text("Softphone_Reconnecting"));
        _reconnectTimer->setDelay(_reconnectCount < MAX_AGGRESSIVE_RECONNECT_ATTEMPTS ? AGGRESSIVE_RECONNECT_DELAY
                                                                                     : _reconnectDelayMilliseconds);
        _reconnectTimer->start();
    }
}

void SIPCallHandler::retryConnection() {
    // Read from the live settings, so switching the softphone off ends the retries.
    if (!currentPreferences().IsSoftphoneEnabled) return;
    ++_reconnectCount;
    // While a call is at stake and few attempts were made, the connect timeout is short, so that a
    // dead attempt makes room for the next one soon.
    if (HasCall() && _reconnectCount < MAX_AGGRESSIVE_RECONNECT_ATTEMPTS) {
        _connectTimeout = AGGRESSIVE_CONNECT_TIMEOUT;
    } else {
        // The limit is tested before doubling, so the delay stops growing at the first value that
        // reaches or passes it.
        if (_reconnectDelayMilliseconds < MAX_RECONNECT_DELAY_MILLISECONDS) _reconnectDelayMilliseconds *= 2;
        _connectTimeout = DEFAULT_CONNECT_TIMEOUT;
    }
    LogHelper::info(QStringLiteral("SIPCallHandler.retryConnection: attempt {0}"), _reconnectCount);
    connect();
}

// Names the device that takes over when the softphone is lost. It is sent again after each
// successful connect.
void SIPCallHandler::registerFailoverDevice() {
    QString device = currentPreferences().SoftphoneFailoverDevice;
    User* user = User::CurrentUser();
    if (device == Constants::PRIMARY_DEVICE_ID) {
        device = user ? user->PrimaryDevice() : QString();
    } else if (!device.isEmpty()) {
        // A device the user no longer has (another user's, or one taken away) is never named.
        bool owned = false;
        for (ContactNumber* n : user ? user->Numbers() : QList<ContactNumber*>())
            if (n && n->Number() == device) owned = true;
        if (!owned) {
            LogHelper::info(QStringLiteral("SIPCallHandler.registerFailoverDevice: the stored failover device is not the user's"));
            return;
        }
    }
    // An empty device means there is nothing to name, and the softphone's own extension cannot
    // stand in for itself.
    if (device.isEmpty() || device == getSipExtension()) return;
    sendCommand([device] { return WCF::Instance().Sip_SetFailoverDevice(device); }, _callControlResponser,
                QStringLiteral("SetFailOverDevice"), {device});
}

void SIPCallHandler::restartKeepAlive() {
    // Stopping first makes the full interval begin again, even if the timer was already running.
    _keepAliveTimeout->stop();
    _keepAliveTimeout->start();
}

void SIPCallHandler::onKeepAlive() {
    step("keepAlive", [this] {
        // No token means that the REST client could not send; this round is then skipped.
        if (WCF::Token token = WCF::Instance().HelloWorld()) token->addResponder(_keepAliveResponder);
    });
    // Outside the step, so a failed request does not end the series; the timer fires only once per
    // start.
    restartKeepAlive();
}

QString SIPCallHandler::getSipExtension() const {
    const Preferences& prefs = currentPreferences();
    // A configured endpoint wins. Otherwise the first of the user's numbers that is a SIP
    // extension or a softphone destination is taken, in list order.
    if (!prefs.SoftphoneEndpoint.isEmpty()) return prefs.SoftphoneEndpoint;
    if (User* user = User::CurrentUser()) {
        for (ContactNumber* n : user->Numbers()) {
            if (!n) continue;
            if (n->PhysicalDeviceType() == PhysicalDeviceTypes::SIPExtension ||
                n->DestinationType() == DestinationTypes::Softphone || n->DestinationType() == DestinationTypes::Softphone2)
                return n->Number();
        }
    }
    // The setting is known to be empty here, and connect reads the empty result as having no
    // endpoint.
    return prefs.SoftphoneEndpoint;
}

// ---- the call list --------------------------------------------------------------------------

bool SIPCallHandler::newCallInProgress() const {
    // True while an outgoing call still waits for its id. call refuses to start another one then,
    // which keeps the placeholder unique.
    for (const SipCallPtr& c : _callList)
        if (c->CallID() == QLatin1String(NEW_CALL_ID)) return true;
    return false;
}

bool SIPCallHandler::callInProgress() const {
    return _currentCall && _currentCall->StatusReason() == QLatin1String("Connected");
}

// Finds a call by id and, if asked to, lets the waiting outgoing call take an id that is not on
// the list. With one call under NEW_CALL_ID, findCall("17", true) renames it to "17" and returns
// it; with useNewifNotFound false the result is null and the placeholder stays.
SipCallPtr SIPCallHandler::findCall(const QString& callId, bool useNewifNotFound) {
    SipCallPtr found;
    int matches = 0;
    for (const SipCallPtr& c : _callList) {
        if (c->CallID() == callId) {
            found = c;
            ++matches;
        }
    }
    if (matches == 1) return found;
    // Two calls under one id are no call at all; and a placeholder must never take an id that a
    // call already carries.
    if (matches > 1 || !useNewifNotFound || callId == QLatin1String(NEW_CALL_ID) || callId.isEmpty()) return nullptr;
    SipCallPtr placeholder;
    int placeholders = 0;
    for (const SipCallPtr& c : _callList) {
        if (c->CallID() == QLatin1String(NEW_CALL_ID)) {
            placeholder = c;
            ++placeholders;
        }
    }
    if (placeholders != 1) return nullptr;
    placeholder->setCallID(callId);
    // The current id has to move along with the rename, or it would name a call that is no longer
    // on the list.
    if (_currentCallId == QLatin1String(NEW_CALL_ID)) _currentCallId = callId;
    LogHelper::info(QStringLiteral("SIPCallHandler.findCall: the new call is {0}"), callId);
    return placeholder;
}

// The one call in conversation besides callId. With none or with several the answer is null, since
// there is no single call to put on hold.
SipCallPtr SIPCallHandler::otherActiveCall(const QString& callId) const {
    SipCallPtr other;
    int count = 0;
    for (const SipCallPtr& c : _callList) {
        if (c->CallID() != callId && c->State() == CallState::IN_CALL) {
            other = c;
            ++count;
        }
    }
    return count == 1 ? other : nullptr;
}

void SIPCallHandler::addCall(const SipCallPtr& call) {
    if (!call) return;
    _callList.append(call);
    // A new call becomes the current one at once, even if another is in conversation.
    _currentCallId = call->CallID();
    setCurrentCall(call);
    setHasMultipleCalls(_callList.size() > 1);
}

void SIPCallHandler::removeCall(const QString& id) {
    // A copy, because the caller may pass _currentCallId itself, which changes below.
    const QString callId = id;
    SipCallPtr removed;
    for (qsizetype i = 0; i < _callList.size(); ++i) {
        if (_callList.at(i)->CallID() == callId) {
            removed = _callList.takeAt(i);
            break;
        }
    }
    setHasMultipleCalls(_callList.size() > 1);
    if (_callList.isEmpty()) {
        _currentCallId = QStringLiteral("");
        if (_currentCall) setCurrentCall(nullptr);
    } else if (callId == _currentCallId || (removed && removed == _currentCall)) {
        _currentCallId = _callList.first()->CallID();
        setCurrentCall(_callList.first());
    }
}

void SIPCallHandler::resetCallState() {
    // Sends nothing to the gateway; it only forgets the calls and any transfer on this side.
    _callList.clear();
    setHasMultipleCalls(false);
    _currentCallId = QString();
    setCurrentCall(nullptr);
    resetTransferState();
}

void SIPCallHandler::stopCall(const QString& callId) {
    step("stopCall", [&] {
        // Clears _transferringCallId, so callers that still need that id have to copy it first.
        resetTransferState();
        // The keep-awake belongs to the call that carries the audio; the end of a different call
        // must not release it.
        if (!callId.isEmpty() && callId == _currentAudioCallId) {
            _currentAudioCallId = QStringLiteral("");
            _softphone.resetRunningMode();
        }
        bool others = false;
        for (const SipCallPtr& c : _callList)
            if (c->CallID() != callId) others = true;
        // The audio is shut down only when no other call remains. With others left, just the ring
        // tone stops and their sound goes on.
        if (!others) {
            _audio.callStopped();
            _softphone.toggleProximity(false);
            if (AppShell* shell = AppShell::current()) shell->showHomepageTab();
        } else {
            _audio.stopRingTone();
        }
    });
}

// Like stopCall for the audio alone: the transfer state, the running mode and the visible tab are
// left as they are. force releases the audio even though other calls are listed.
void SIPCallHandler::releaseAudio(const QString& callId, bool force) {
    bool others = false;
    for (const SipCallPtr& c : _callList)
        if (c->CallID() != callId) others = true;
    if (!others || force) {
        _audio.callStopped();
        _softphone.toggleProximity(false);
    } else {
        _audio.stopRingTone();
    }
}

void SIPCallHandler::raiseCallEvent(const QString& callId, int state) {
    _softphone.SoftphoneEventDispatcher().dispatchEvent(
        SipCallEvent(QString::fromLatin1(SipCallEvent::CALL_STATE_CHANGED), callId, state));
}

// ---- call control -----------------------------------------------------------------------------

void SIPCallHandler::sendCommand(const RestRequest& rest, const platform::net::Responder& responder,
                                 const QString& method, const QVariantList& args) {
    // rest is called only on this path, so building the request has no effect when the gateway is
    // used. The gateway path has no use for the responder; its results arrive as callbacks.
    if (_useWcfCallControl) {
        if (WCF::Token token = rest()) token->addResponder(responder);
        else LogHelper::error(QStringLiteral("SIPCallHandler: {0} not sent; the REST client is not ready"), method);
    } else {
        _connection.invokeOnConnection(method, args);
    }
}

SipCallPtr SIPCallHandler::call(const QString& number, const QString& dialOnAnswer, ContactSummary* contact) {
    // Two placeholders would share one id, and findCall could not tell which of them the gateway's
    // id belongs to.
    if (newCallInProgress()) {
        LogHelper::error(QStringLiteral("SIPCallHandler.call: an earlier call is still being placed; refused"));
        return nullptr;
    }
    // While this is set, iOS keeps the proximity handling off until the stored digits have been
    // sent.
    if (!dialOnAnswer.isEmpty()) _dialingVoicemail = true;
    auto placeholder = std::make_shared<SipCall>();
    placeholder->setCallID(QString::fromLatin1(NEW_CALL_ID));
    placeholder->setCallerID(number);
    placeholder->setContact(contact);
    placeholder->setDirection(CallDirection::Outbound);
    placeholder->setPhoneState(QString::fromLatin1(PhoneState::OUTRINGING));
    placeholder->setDialOnAnswer(dialOnAnswer.isEmpty() ? QString() : dialOnAnswer);
    placeholder->setisAnswered(false);
    addCall(placeholder);
    LogHelper::info(QStringLiteral("SIPCallHandler.call: {0}"), ContactNumber::loggable(number));

    // Iterates over a copy, so the loop does not depend on what hold does to the list. Unlike
    // answerCall, it sends Hold to each other call whatever its state.
    const QList<SipCallPtr> calls = _callList;
    for (const SipCallPtr& other : calls)
        if (other != placeholder) hold(other->CallID());

    // A placeholder whose request is lost or refused must not stay on the list: it would block
    // every later call and show a call that does not exist.
    std::weak_ptr<SipCall> weak = placeholder;
    auto abandon = [this, weak](const std::function<void()>& tellUser) {
        SipCallPtr c = weak.lock();
        // Once the gateway has named the call it exists, and a late fault must not remove it. The
        // list test covers a placeholder that was ended meanwhile.
        if (!c || c->CallID() != QLatin1String(NEW_CALL_ID) || !_callList.contains(c)) return;
        LogHelper::error(QStringLiteral("SIPCallHandler.call: the call could not be placed"));
        c->setPhoneState(QString::fromLatin1(PhoneState::READY));
        // Stopping and removing by NEW_CALL_ID hits only this call, as call lets no second
        // placeholder in. The event comes after the removal, so listeners already see the list
        // without it.
        stopCall(c->CallID());
        removeCall(c->CallID());
        raiseCallEvent(QString::fromLatin1(NEW_CALL_ID), CallState::CANCELLED);
        tellUser();
    };
    auto notConnected = [] {
        if (AppShell* shell = AppShell::current()) shell->Alert(text("SoftphoneNotConnected"), 5000, QString());
    };

    if (_useWcfCallControl) {
        WCF::Token token = WCF::Instance().Sip_Call(number);
        if (!token) {
            abandon(notConnected);
        } else {
            // Two responders on one token: the first logs the outcome, the second acts only on a
            // fault and shows it to the user if the placeholder was still waiting.
            token->addResponder(_callControlResponser);
            token->addResponder({nullptr, [abandon](const platform::net::FaultEvent& fault) {
                                     abandon([fault] { WCF::HandleError(fault); });
                                 }});
        }
    } else if (isConnected()) {
        _connection.invokeOnConnection(QStringLiteral("Call"), {number});
    } else {
        // Without a connection the request gets one more chance after 1.1 seconds, in case a
        // reconnect finishes by then. The call is on the list and visible meanwhile.
        platform::Timer::singleShot(1100, this, [this, number, abandon, notConnected] {
            if (isConnected())
                _connection.invokeOnConnection(QStringLiteral("Call"), {number});
            else
                abandon(notConnected);
        });
    }
    // Returned even if abandon has already taken it off the list; the CANCELLED event tells
    // listeners about that.
    return placeholder;
}

void SIPCallHandler::dialDigits(const QString& digits) {
    sendCommand([digits] { return WCF::Instance().Sip_SendDigits(digits); }, _callControlResponser,
                QStringLiteral("SendDigits"), {digits});
}

void SIPCallHandler::connectIncommingCall(const QString& callId) {
    sendCommand([callId] { return WCF::Instance().Sip_Accept(callId); }, _callControlResponser, QStringLiteral("Accept"),
                {callId});
}

void SIPCallHandler::answer(const QString& callId) {
    // Set even if no such call is found; the current call then becomes null and nothing is sent.
    _currentCallId = callId;
    SipCallPtr c = findCall(callId);
    setCurrentCall(c);
    if (c) answerCall(c);
}

void SIPCallHandler::answerCall(const SipCallPtr& call) {
    if (!call) return;
    const QList<SipCallPtr> calls = _callList;
    // Only calls in conversation are held, and before Accept is sent, so that two calls do not
    // talk at once.
    for (const SipCallPtr& other : calls)
        if (other != call && other->State() == CallState::IN_CALL) hold(other->CallID());
    connectIncommingCall(call->CallID());
}

void SIPCallHandler::reject(const QString& id) {
    const QString callId = id;  // removing the call may change what id refers to
    stopCall(callId);
    removeCall(callId);
    // The call is already off the list here. With a connection the event comes with the gateway's
    // own report, which OnCallStateChanged passes on even for an unknown call; without one it has
    // to be raised here.
    if (softphoneRunning())
        sendCommand([callId] { return WCF::Instance().Sip_Reject(callId); }, _callControlResponser,
                    QStringLiteral("Reject"), {callId});
    else
        raiseCallEvent(callId, CallState::REJECTED);
}

void SIPCallHandler::mute(bool muted) { _audio.mute(muted); }

void SIPCallHandler::hold(const QString& callId) {
    _audio.callHeld();
    sendCommand([callId] { return WCF::Instance().Sip_Hold(callId); }, _callControlResponser, QStringLiteral("Hold"),
                {callId});
    if (SipCallPtr c = findCall(callId)) {
        // Marks a hold that was asked for but not confirmed; the LOCAL_HELD report clears it.
        c->setHoldInProgress(true);
        // Second half of switchToCall. The marks are cleared before retrieve, so a later hold of
        // this call is a plain hold again.
        if (c->isSwitching()) {
            const QString target = c->switchToCallId();
            c->setswitchToCallId(QString());
            c->setisSwitching(false);
            retrieve(target);
        }
    }
}

void SIPCallHandler::retrieve(const QString& callId) {
    _audio.callResumed();
    // Stays set until the IN_CALL report confirms that the call is back.
    if (SipCallPtr c = findCall(callId)) c->setRetrieveInProgress(true);
    sendCommand([callId] { return WCF::Instance().Sip_Retrieve(callId); }, _callControlResponser,
                QStringLiteral("Retrieve"), {callId});
}

void SIPCallHandler::handoff() {
    User* user = User::CurrentUser();
    const QString device = user ? user->PrimaryDevice() : QString();
    // Not run inside a step, so the exception reaches the caller, who has the message to show.
    if (device.isEmpty()) throw std::runtime_error(text("PrimaryDeviceNotConfigured").toStdString());
    // Tells endOfCall that the end of the call on this device is the expected result, which it
    // then reports to the user.
    _isHandoffPending = true;
    sendCommand([device] { return WCF::Instance().Sip_HandOff(device); }, _callControlResponser,
                QStringLiteral("HandOff"), {device});
}

// Changes the conversation to another call. With A in call and B held, A is marked as switching to
// B, and hold(A) sends Hold for A and then retrieves B.
void SIPCallHandler::switchToCall(const QString& callId) {
    if (callId == _currentCallId) return;
    resetTransferState();
    SipCallPtr other = otherActiveCall(callId);
    if (other) {
        other->setisSwitching(true);
        other->setswitchToCallId(callId);
        hold(other->CallID());
    }
    _currentCallId = callId;
    setCurrentCall(findCall(callId));
    // Nothing had to be held, so no hold triggers the retrieve; a held target is fetched directly.
    if (!other && _currentCall && _currentCall->State() == CallState::LOCAL_HELD) retrieve(callId);
}

void SIPCallHandler::endCall(const QString& id) {
    // A copy: the caller may pass the current call id, which removing the call changes.
    const QString callId = id;
    step("endCall", [&] {
        SipCallPtr c = findCall(callId);
        if (!c) return;
        // Digits still waiting to be dialled after the answer must not go out once the user has
        // hung up.
        c->setDialOnAnswer(QString());
        // The call leaves the list before the request goes out, so the screens need not wait for
        // the answer. c keeps the object alive for the lines below.
        stopCall(callId);
        removeCall(callId);
        c->setCallEndState(CallState::CANCELLED);
        bool localEvent = false;
        // Over REST or the gateway the other side reports the end. If no request goes out, because
        // there is no connection or the call was already hung up, the event is raised locally so
        // that listeners still learn of it.
        if (_useWcfCallControl) {
            if (WCF::Token token = WCF::Instance().Sip_HangUp(callId)) token->addResponder(_hangupControlResponser);
        } else if (isConnected() && c->StateChangeReason() != QLatin1String("Hung up")) {
            _connection.invokeOnConnection(QStringLiteral("HangUp"), {callId});
        } else {
            localEvent = true;
        }
        _audio.reset(callId);
        if (localEvent) raiseCallEvent(callId, CallState::CANCELLED);
    });
}

void SIPCallHandler::stopCallAndForget(const QString& id, int callState) {
    const QString callId = id;  // removing the call may change what id refers to
    // endCall may have removed the call before the gateway reports its end; stopping it again
    // could disturb the audio of the remaining state.
    if (!findCall(callId)) return;
    LogHelper::info(QStringLiteral("SIPCallHandler.stopCallAndForget: {0} ended with {1}"), callId, callState);
    stopCall(callId);
    removeCall(callId);
}

void SIPCallHandler::startAnnouncedTransfer(const QString& callId) {
    // The id is stored before the state changes, because observers of TransferStateChanged may
    // read it at once.
    _transferringCallId = callId;
    setTransferState(TransferStates::AwaitingAnnouncedTransfer);
    hold(callId);
}

void SIPCallHandler::startBlindTransfer(const QString& callId) {
    _transferringCallId = callId;
    setTransferState(TransferStates::AwaitingBlindTransfer);
    hold(callId);
}

void SIPCallHandler::completeTransfer(const QString& destination) {
    if (_transferringCallId.isEmpty()) return;
    const QString held = _transferringCallId;
    if (_transferState == TransferStates::AwaitingAnnouncedTransfer) {
        // Joins the held call with the one dialled to announce it. If A was held and B dialled
        // since, A is held and B the enquiry; destination plays no part.
        const QString enquiry = _currentCallId;
        sendCommand([held, enquiry] { return WCF::Instance().Sip_TransferAnnounced(held, enquiry); },
                    _callControlResponser, QStringLiteral("TransferAnnounced"), {held, enquiry});
        // With just these two calls nobody is left talking on this device, so the audio goes even
        // though A is still listed. With a third call only the ring tone stops.
        releaseAudio(enquiry, CallCount() == 2);
    } else {
        sendCommand([held, destination] { return WCF::Instance().Sip_TransferBlind(held, destination); },
                    _callControlResponser, QStringLiteral("TransferBlind"), {held, destination});
    }
}

void SIPCallHandler::cancelTransfer() {
    step("cancelTransfer", [this] {
        if (_transferState == TransferStates::None) return;
        // Copied because endCall runs stopCall, which clears _transferringCallId, and the held
        // call is still to be retrieved.
        const QString held = _transferringCallId;
        // Before an enquiry is dialled the current call is still the held one, and ending it would
        // lose the caller.
        if (_transferState == TransferStates::AwaitingAnnouncedTransfer && _currentCallId != held)
            endCall(_currentCallId);
        if (!held.isEmpty()) retrieve(held);
        // Still needed when no enquiry was ended, since endCall has then not cleared the state.
        resetTransferState();
    });
}

void SIPCallHandler::resetTransferState() {
    _transferringCallId = QString();
    setTransferState(TransferStates::None);
}

// ---- the gateway's callbacks ------------------------------------------------------------------

void SIPCallHandler::OnSetReadyStatus(bool ready, const QString& name) {
    LogHelper::info(QStringLiteral("SIPCallHandler.OnSetReadyStatus: {0} {1}"), ready, name);
    setisReady(ready);
    _softphone.setStatusText(text(ready ? "Softphone_Connected" : "Softphone_Offline"));
    _softphone.SoftphoneEventDispatcher().dispatchEvent(SoftphoneStateEvent());
    // Each report restarts or cancels the wait, so the 3 seconds count from the latest not-ready
    // report.
    _notReadyTimeout->stop();
    if (!ready) _notReadyTimeout->start();
}

void SIPCallHandler::OnRegistrationStateChanged(const QString& errorText) {
    // Empty text means there is no error to show, and the connection is left alone.
    if (errorText.isEmpty()) return;
    LogHelper::error(QStringLiteral("SIPCallHandler.OnRegistrationStateChanged: {0}"), errorText);
    const QString message = text("Softphone_RegistrationError") + QStringLiteral(": \n") + errorText;
    disconnect();
    // After disconnect, which writes its own status text and would otherwise replace the error.
    _softphone.setStatusText(QStringLiteral("Error: ") + errorText);
    WCF::RaiseError(message);
}

void SIPCallHandler::OnCallRequest(const QString& callId, const QString& remotePartyId) {
    // An incoming call under NEW_CALL_ID would be taken for the outgoing placeholder.
    if (callId.isEmpty() || callId == QLatin1String(NEW_CALL_ID)) {
        LogHelper::error(QStringLiteral("SIPCallHandler.OnCallRequest: no usable call id; ignored"));
        return;
    }
    // Looked up without the placeholder option: an incoming call must not take over an outgoing
    // one that waits for its id.
    SipCallPtr known = findCall(callId);
    if (!known) {
        auto incoming = std::make_shared<SipCall>();
        const QString caller = remotePartyId.trimmed();
        incoming->setCallerID(caller);
        incoming->setDisplayName(caller);
        incoming->setCallID(callId);
        incoming->setDirection(CallDirection::Inbound);
        incoming->setState(CallState::RINGING);
        incoming->setPhoneState(QString::fromLatin1(PhoneState::INRINGING));
        incoming->setisAnswered(false);
        addCall(incoming);
        LogHelper::info(QStringLiteral("SIPCallHandler.OnCallRequest: {0} from {1}"), callId,
                        ContactNumber::loggable(caller));
        // During a call of the mobile network the user gets only a notification. It is sent before
        // reject, which takes the call off the list again.
        if (_softphone.mobileCallActive()) {
            _softphone.sendNotification(incoming);
            reject(callId);
            return;
        }
        IncomingCallRequest(callId, remotePartyId);
    } else if (known->State() != CallState::RINGING && known->State() != CallState::RINGING_WITH_EARLY_MEDIA) {
        // A repeated request for a call that is no longer ringing is answered after a short wait.
        // The call is looked up again by then, as it may have ended.
        platform::Timer::singleShot(250, this, [this, callId] {
            if (SipCallPtr c = findCall(callId)) answerCall(c);
        });
    }
}

void SIPCallHandler::IncomingCallRequest(const QString& callId, const QString&) {
    // Both flags serve for one call and are then cleared. If both are set, answering wins and the
    // rejection stays armed for the next call.
    if (_autoAnswerCall) {
        _autoAnswerCall = false;
        platform::Timer::singleShot(250, this, [this, callId] { answer(callId); });
    } else if (_autoRejectCall) {
        _autoRejectCall = false;
        platform::Timer::singleShot(250, this, [this, callId] { reject(callId); });
    } else if (AppShell* shell = AppShell::current()) {
        shell->showCallTab();
    }
}

void SIPCallHandler::endOfCall(const SipCallPtr& call, const QString& callId, int callState) {
    call->setPhoneState(QString::fromLatin1(PhoneState::READY));
    // Removes the call from the list; the caller still holds it and raises the event afterwards.
    stopCallAndForget(callId, callState);
    if (_isHandoffPending)
        if (AppShell* shell = AppShell::current()) shell->Alert(text("SoftphoneHandoffMessage"), 5000, QString());
}

void SIPCallHandler::OnCallStateChanged(const QString& callID, int callState, const QString& reason) {
    if (!isKnownState(callState)) {
        LogHelper::error(QStringLiteral("SIPCallHandler.OnCallStateChanged: unknown state {0} for {1}; ignored"),
                         callState, callID);
        return;
    }
    LogHelper::info(QStringLiteral("SIPCallHandler.OnCallStateChanged: {0} {1} {2}"), callID, callState, reason);
    // Only SETUP and DND may give the waiting outgoing call its id, as either can be the first
    // report about it. Other states for an unknown id change no call but are still passed on as an
    // event.
    SipCallPtr c = findCall(callID, callState == CallState::SETUP || callState == CallState::DND);
    if (c) {
        c->setStatusReason(callState == CallState::DND ? reason : QStringLiteral(""));
        c->setState(callState);
        c->setStateChangeReason(reason);
        AppShell* shell = AppShell::current();
        ICallDisplayHandler* display = _softphone.CallHandler();
        switch (callState) {
        case CallState::SETUP:
            if (shell) shell->showCallTab();
            break;
        case CallState::ERROR:
            // A declined feature does not end the call. The message shows for 5 seconds, then the
            // call returns to IN_CALL.
            if (reason == QLatin1String("Decline")) {
                c->setStatusText(text("CannotAccessFeature"));
                std::weak_ptr<SipCall> weak = c;
                platform::Timer::singleShot(5000, this, [this, weak] {
                    SipCallPtr still = weak.lock();
                    // A newer report or the end of the call wins; only a call still in the ERROR
                    // state is set back.
                    if (!still || !_callList.contains(still) || still->State() != CallState::ERROR) return;
                    still->setState(CallState::IN_CALL);
                    still->setStatusText(QStringLiteral(""));
                });
            } else {
                endOfCall(c, callID, callState);
            }
            break;
        case CallState::RINGING:
            if (platform::PlatformProfile::isAndroid() && shell) shell->NativeAudioManager().connectToDevice();
            if (display) display->callConnecting(c);
            if (c->Direction() == CallDirection::Outbound) _softphone.alertUser(c);
            break;
        case CallState::RINGING_WITH_EARLY_MEDIA:
            // For an outgoing external call the far side supplies the ringing sound, so no local
            // tone is added. This return leaves the method, so no call event follows either.
            if (c->Direction() == CallDirection::Outbound && !c->IsInternal()) return;
            _softphone.alertUser(c);
            break;
        case CallState::ANSWERED: {
            // A repeated report keeps the first answer time.
            if (!c->CallAnswered().isValid()) c->setCallAnswered(platform::Clock::now());
            c->setisAnswered(true);
            if (platform::PlatformProfile::isAndroid()) _softphone.toggleProximity(true);
            if (!c->DialOnAnswer().isEmpty()) {
                std::weak_ptr<SipCall> weak = c;
                // Waits 2 seconds after the answer before dialling. The weak pointer and the
                // checks drop the digits if the call ended or its DialOnAnswer was cleared
                // meanwhile.
                platform::Timer::singleShot(2000, this, [this, weak] {
                    SipCallPtr still = weak.lock();
                    if (!still || !_callList.contains(still) || still->DialOnAnswer().isEmpty()) return;
                    dialDigits(still->DialOnAnswer());
                    // OnInCall and OnConnectAudioStream skipped this on iOS while
                    // _dialingVoicemail was set, so it is made up for here.
                    if (platform::PlatformProfile::isIOS()) _softphone.toggleProximity(true);
                    _dialingVoicemail = false;
                    still->setDialOnAnswer(QString());
                });
            }
            if (display) display->callConnected(c);
            break;
        }
        case CallState::LOCAL_HELD:
            c->setHoldInProgress(false);
            break;
        case CallState::IN_CALL:
            c->setPhoneState(QString::fromLatin1(PhoneState::INCALL));
            // The gateway decides which call is in conversation, so the selection follows its
            // report even if the user had chosen another.
            _currentCallId = c->CallID();
            setCurrentCall(c);
            c->setisAnswered(true);
            if (platform::PlatformProfile::isAndroid()) _audio.requestAudioFocus();
            c->setRetrieveInProgress(false);
            break;
        case CallState::COMPLETED:
        case CallState::REJECTED:
        case CallState::CANCELLED:
        case CallState::BUSY:
        case CallState::DND:
            endOfCall(c, callID, callState);
            break;
        default:
            break;
        }
    }
    // Comes after the switch because endOfCall reads the flag. Any report that gets here closes a
    // pending hand-off, not just the end of a call.
    _isHandoffPending = false;
    raiseCallEvent(callID, callState);
}

void SIPCallHandler::keepAwake() {
    platform::RunningMode::setKeepAwake(true);
    platform::RunningMode::setExecuteInBackground(true);
}

void SIPCallHandler::OnInCall(const QString& microphoneStreamName, const QString& speakerStreamName) {
    if (!_currentCall) {
        // Audio is offered but the current id has no call object; the handler asks for that call
        // again and starts no sound yet.
        if (!_currentCallId.isEmpty()) retrieve(_currentCallId);
        return;
    }
    _audio.stopRingTone();
    // Audio already running on the same two streams is left alone, so a repeated report does not
    // interrupt the sound. IAudio takes the speaker stream first, the reverse of this method's
    // order.
    if (!_audio.streamNamesMatch(speakerStreamName, microphoneStreamName)) {
        _audio.callStarted(_softphone.CurrentPreferences(), speakerStreamName, microphoneStreamName);
        // Remembers which call holds the keep-awake, so that stopCall can release it when that
        // call ends.
        _currentAudioCallId = _currentCallId;
    }
    keepAwake();
    if (platform::PlatformProfile::isIOS() && !_dialingVoicemail) _softphone.toggleProximity(true);
}

void SIPCallHandler::OnConnectAudioStream(const QString& callId, const QString& outgoingStreamName,
                                          const QString& incomingStreamName) {
    LogHelper::info(QStringLiteral("SIPCallHandler.OnConnectAudioStream: {0}"), callId);
    _audio.stopRingTone();
    // The incoming stream is the one played and the outgoing one carries the microphone, as in
    // OnInCall.
    if (!_audio.streamNamesMatch(incomingStreamName, outgoingStreamName)) {
        _audio.callStarted(_softphone.CurrentPreferences(), incomingStreamName, outgoingStreamName);
        _currentAudioCallId = _currentCallId;
    }
    keepAwake();
    if (platform::PlatformProfile::isIOS() && !_dialingVoicemail) _softphone.toggleProximity(true);
}

void SIPCallHandler::OnCallInfo(const QString& callInfoJson) {
    if (callInfoJson.isEmpty()) return;
    const std::optional<SipCallCapabilities> info = SipCallCapabilities::FromJson(callInfoJson);
    if (!info) return;
    // May be the first message to name an outgoing call, so the placeholder can take its id here
    // too.
    SipCallPtr c = findCall(info->CallID, true);
    if (!c) {
        LogHelper::error(QStringLiteral("SIPCallHandler.OnCallInfo: no call {0}"), info->CallID);
        return;
    }
    c->setCanHoldOrTransfer(info->CanHoldTransferCall);
    // Sets the same call again just to send the signal, so that hold and transfer buttons follow
    // the new capability.
    if (c == _currentCall) setCurrentCall(c);
}

void SIPCallHandler::OnContactMatch(const QString& callId, const QVariant& contact) {
    SipCallPtr c = findCall(callId);
    if (!c) return;
    if (contact.typeId() != QMetaType::QVariantMap) {
        LogHelper::error(QStringLiteral("SIPCallHandler.OnContactMatch: the contact of {0} is no object"), callId);
        return;
    }
    const QString json = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(contact.toMap())).toJson(QJsonDocument::Compact));
    // Stays null if parsing throws, and the method then leaves the call as it was.
    ContactSummary* matched = nullptr;
    try {
        matched = ContactSummary::FromJSON(json);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("SIPCallHandler.OnContactMatch: {0}"), e.what());
    }
    if (!matched) return;
    // The name shown would not change, so the new object is freed here; nothing else owns it yet.
    if (c->DisplayName() == matched->Name()) {
        delete matched;
        return;
    }
    matched->setType(DirectoryItemTypes::User);
    matched->setHasProfileImage(true);
    matched->setParent(c.get());  // the call owns it from here
    c->setContact(matched);
    // While the call still rings, its notification is replaced by one that carries the matched
    // contact.
    if (c->State() == CallState::RINGING || c->State() == CallState::RINGING_WITH_EARLY_MEDIA) {
        _softphone.cancelNotification();
        _softphone.sendNotification(c);
    }
}

void SIPCallHandler::OnCallErrorOccurred(int errorCode) {
    LogHelper::error(QStringLiteral("SIPCallHandler.OnCallErrorOccurred: {0}"), errorCode);
    if (errorCode == CallError::NOT_FOUND)
        _softphone.setStatusText(text("Softphone_NotFound"));
    else if (errorCode == CallError::UNKNOWN_ERROR)
        _softphone.setStatusText(text("Softphone_UnknownError"));
    else
        _softphone.setStatusText(text("Softphone_CallErrorX", {QString::number(errorCode)}));
    // The keep-awake is released, but the call stays listed until a state report ends it.
    _currentAudioCallId = QStringLiteral("");
    _softphone.resetRunningMode();
}

void SIPCallHandler::OnTransferStateChanged(const QString& callId, int transferResult) {
    LogHelper::info(QStringLiteral("SIPCallHandler.OnTransferStateChanged: {0} {1}"), callId, transferResult);
    const char* key = nullptr;
    // 486 gives the busy message, 403 and 405 the general failure. Any other result resets the
    // transfer without an alert.
    if (transferResult == 486)
        key = "Softphone_UserBusy";
    else if (transferResult == 403 || transferResult == 405)
        key = "Softphone_TransferFailed";
    // The attempt is over whatever the result, so a failed transfer has to be started again from
    // the beginning.
    resetTransferState();
    _isHandoffPending = false;
    if (key)
        if (AppShell* shell = AppShell::current()) shell->Alert(text(key), 5000, QString());
}
