/*
 * Models a softphone's calls as one Qt object that QML or widgets can watch through properties
 * while other code drives it through its interfaces. Commands go out through a shared send step
 * that takes both a REST form and a gateway form, and the gateway answers through the On...
 * callbacks. Both directions work on the same state: the call list, the current call and its id,
 * the audio call id and the transfer state. The settings passed to initialise are copied, and
 * later connects work from that copy, so initialise comes first.
 */
#pragma once

#include "IActiveCalls.h"
#include "ISIPCallHandler.h"
#include "mediaGateway/IMediaGatewayClient.h"
#include "Preferences.h"
#include "SipCall.h"
#include "platform/events/EventDispatcher.h"
#include "WcfAsyncToken.h"
#include "platform/net/Responder.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

// Forward declarations are enough because the class holds these only as references; the source
// file that calls them needs their full headers.
class IAudio;
class IConnectionManager;
class ISoftphone;
namespace platform {
class Timer;
}

// The softphone's call handler: the calls and the current call, the channel that call control
// travels by (the server's REST service or the media gateway), the gateway connection with its
// keep-alives and its recovery after a drop, the call-control commands, and the gateway's
// callbacks that drive each call through its states.
//
// Every call report ends in a "callStateChanged" SipCallEvent on the facade's dispatcher. The
// handler never logs the server session id, nor digits sent on a call (they can hold a
// voicemail code).
class SIPCallHandler : public QObject,
                       public platform::EventDispatcher,
                       public ISIPCallHandler,
                       public IActiveCalls,
                       public IMediaGatewayClient {
    Q_OBJECT
    Q_PROPERTY(bool isReady READ isReady WRITE setisReady NOTIFY isReadyChanged)
    Q_PROPERTY(int TransferState READ TransferState WRITE setTransferState NOTIFY TransferStateChanged)
    Q_PROPERTY(SipCall* CurrentCall READ currentCallObject NOTIFY CurrentCallChanged)
    Q_PROPERTY(bool HasMultipleCalls READ HasMultipleCalls NOTIFY HasMultipleCallsChanged)

public:
    static constexpr const char NEW_CALL_ID[] = "new";
    static constexpr const char CONNECTION_ERROR[] = "connectionError";

    // Delays are in milliseconds. Fifty aggressive retries at 100 ms add up to only 5 s of
    // waiting, not counting the attempts themselves, while the ceiling of 256000 is 256 times the
    // ordinary 1000 ms delay.
    static constexpr int DEFAULT_CONNECT_TIMEOUT = 10000;
    static constexpr int AGGRESSIVE_CONNECT_TIMEOUT = 3000;
    static constexpr int DEFAULT_RECONNECT_DELAY = 1000;
    static constexpr int AGGRESSIVE_RECONNECT_DELAY = 100;
    static constexpr int MAX_AGGRESSIVE_RECONNECT_ATTEMPTS = 50;
    static constexpr int MAX_RECONNECT_DELAY_MILLISECONDS = 256000;
    static constexpr int KEEP_ALIVE_INTERVAL = 30000;
    // Compare this part by part as numbers, not as text: as strings "4.3.10" sorts before "4.3.7",
    // although it is the later version.
    static constexpr const char WCF_CALL_CONTROL_MIN_VERSION[] = "4.3.7";

    // Keeps the three for its lifetime; does nothing else.
    SIPCallHandler(ISoftphone& softphone, IAudio& audio, IConnectionManager& connection, QObject* parent = nullptr);
    ~SIPCallHandler() override;

    // ---- state ----
    bool isReady() const override { return _isReady; }
    // Change readiness through this setter rather than by writing _isReady, because property
    // bindings reread the value only when isReadyChanged is emitted.
    void setisReady(bool ready) override;
    bool isConnected() const override;
    QString CurrentCallId() const override { return _currentCallId; }
    // Stores the id alone: _currentCall stays as it was and CurrentCallChanged is not emitted.
    // Code that needs the id and the object to agree must see to both.
    void setCurrentCallId(const QString& callId) override { _currentCallId = callId; }
    SipCallPtr CurrentCall() const override { return _currentCall; }
    void setCurrentCall(const SipCallPtr& call) override;
    // The raw pointer is borrowed for the CurrentCall property. It is null when there is no
    // current call, and is valid only while some SipCallPtr still holds the call.
    SipCall* currentCallObject() const { return _currentCall.get(); }
    // This is the live list, not a snapshot. Take a copy before looping if the loop body can add
    // or remove calls, since that would invalidate the iterators.
    const QList<SipCallPtr>& CallList() const override { return _callList; }
    // Returns a stored flag, whereas HasCall and CallCount read the list itself. After the list
    // changes, the flag is right only once setHasMultipleCalls has been called.
    bool HasMultipleCalls() const override { return _hasMultipleCalls; }
    bool HasCall() const override { return !_callList.isEmpty(); }
    int CallCount() const override { return int(_callList.size()); }
    void setCurrentAudioCallId(const QString& callId) override { _currentAudioCallId = callId; }
    QString CurrentAudioCallId() const override { return _currentAudioCallId; }
    int TransferState() const override { return _transferState; }
    void setTransferState(int state) override;
    int NumberOfActiveCalls() const override;
    bool UseWcfCallControl() const { return _useWcfCallControl; }
    bool DialingVoicemail() const { return _dialingVoicemail; }

    // ---- set-up and the gateway connection ----
    void initialise(Preferences* prefs, bool force = false) override;
    void restore() override;
    void reset() override;
    // This name hides QObject::connect inside the class, as disconnect below hides
    // QObject::disconnect, so signal hook-ups in members must be written QObject::connect(...).
    // The default argument is chosen by the static type of the caller's pointer, so keep it the
    // same as the interface's.
    void connect(bool forceReconnect = false) override;
    void disconnect() override;
    void deregister() override;
    bool softphoneRunning() const override;
    QString getSipExtension() const override;

    // ---- the call list ----
    bool newCallInProgress() const override;
    bool callInProgress() const override;
    SipCallPtr findCall(const QString& callId, bool useNewifNotFound = false) override;
    void addCall(const SipCallPtr& call) override;
    // The id arrives by reference. If a caller passes a field such as _currentCallId and that
    // field is changed during the removal, the argument changes with it; pass a copy in that case.
    void removeCall(const QString& callId) override;
    void resetCallState() override;
    void stopCall(const QString& callId) override;
    void releaseAudio(const QString& callId, bool force) override;
    void dumpCallList() const;

    // ---- call control ----
    SipCallPtr call(const QString& number, const QString& dialOnAnswer = QString(),
                    ContactSummary* contact = nullptr) override;
    void dialDigits(const QString& digits) override;
    void connectIncommingCall(const QString& callId) override;
    void endCall(const QString& callId) override;
    void stopCallAndForget(const QString& callId, int callState) override;
    // Only arms a flag; no call is answered at this point. It does not clear the flag set by
    // autoReject, so both can be armed at once.
    void autoAnswer() override { _autoAnswerCall = true; }
    void autoReject() override { _autoRejectCall = true; }
    void answer(const QString& callId) override;
    void answerCall(const SipCallPtr& call);
    void reject(const QString& callId) override;
    void hold(const QString& callId) override;
    void retrieve(const QString& callId) override;
    // Throws std::runtime_error with the "PrimaryDeviceNotConfigured" text without a desk phone.
    void handoff() override;
    void switchToCall(const QString& callId) override;
    void mute(bool muted) override;
    void cancelTransfer() override;
    void resetTransferState() override;
    void startBlindTransfer(const QString& callId) override;
    void startAnnouncedTransfer(const QString& callId) override;
    void completeTransfer(const QString& destination = QString()) override;

    // ---- the gateway's callbacks ----
    void OnSetReadyStatus(bool ready, const QString& name) override;
    void OnRegistrationStateChanged(const QString& errorText) override;
    void OnCallRequest(const QString& callId, const QString& remotePartyId) override;
    void OnCallStateChanged(const QString& callID, int callState, const QString& reason) override;
    void OnInCall(const QString& microphoneStreamName, const QString& speakerStreamName) override;
    void OnConnectAudioStream(const QString& callId, const QString& outgoingStreamName,
                              const QString& incomingStreamName) override;
    void OnCallInfo(const QString& callInfoJson) override;
    void OnContactMatch(const QString& callId, const QVariant& contact) override;
    void OnCallErrorOccurred(int errorCode) override;
    void OnTransferStateChanged(const QString& callId, int transferResult) override;
    void IncomingCallRequest(const QString& callId, const QString& remotePartyId);

signals:
    // The signals carry no values, so receivers read the property again. Update the field before
    // emitting, or they will read the old value.
    void isReadyChanged();
    void TransferStateChanged();
    void CurrentCallChanged();
    void HasMultipleCallsChanged();

private:
    // How a command travels: its REST request (null when the REST client is not ready) or its
    // gateway remote call.
    using RestRequest = std::function<std::shared_ptr<WcfAsyncToken>()>;
    // The REST request comes as a function so that nothing in it runs unless that route is tried.
    // Its result must be checked for null before use, and method with args describes the same
    // command for the gateway.
    void sendCommand(const RestRequest& rest, const platform::net::Responder& responder, const QString& method,
                     const QVariantList& args);
    void onConnectionStateChanged();
    void retryConnection();
    void registerFailoverDevice();
    void restartKeepAlive();
    void onKeepAlive();
    void setHasMultipleCalls(bool multiple);
    void raiseCallEvent(const QString& callId, int state);
    void endOfCall(const SipCallPtr& call, const QString& callId, int callState);
    SipCallPtr otherActiveCall(const QString& callId) const;
    void keepAwake();

    // References cannot be reseated or tested for null, so these three objects must outlive the
    // handler.
    ISoftphone& _softphone;
    IAudio& _audio;
    IConnectionManager& _connection;

    QString _currentCallId;
    QString _currentAudioCallId;
    bool _dialingVoicemail = false;
    // The delay and the count persist between attempts. They start with the ordinary values, 1000
    // ms and a 10000 ms connect timeout, not the aggressive 100 and 3000.
    int _reconnectDelayMilliseconds = DEFAULT_RECONNECT_DELAY;
    int _reconnectCount = 0;
    int _connectTimeout = DEFAULT_CONNECT_TIMEOUT;
    bool _useWcfCallControl = false;
    bool _suppressConnectionError = false;
    bool _isHandoffPending = false;
    QString _transferringCallId;
    // The timer pointers have no default value here, so the constructor must set each one before a
    // method reads it.
    platform::Timer* _keepAliveTimeout;
    platform::Timer* _clearCallsTimeout;
    bool _clearCallsArmed = false;
    platform::Timer* _notReadyTimeout;
    platform::Timer* _reconnectTimer;
    // A copy taken at initialise: connect and restore use the settings the softphone was
    // started with.
    std::optional<Preferences> _preferencesApplied;
    platform::net::Responder _callControlResponser;
    platform::net::Responder _hangupControlResponser;
    platform::net::Responder _keepAliveResponder;
    bool _initialised = false;
    bool _listeningToServerChanges = false;
    bool _autoAnswerCall = false;
    bool _autoRejectCall = false;
    bool _connectInProgress = false;
    bool _isReady = false;
    int _transferState = 0;
    // Held separately from the list: taking a call out of _callList does not clear this pointer.
    SipCallPtr _currentCall;
    bool _hasMultipleCalls = false;
    QList<SipCallPtr> _callList;
};
