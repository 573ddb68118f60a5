#pragma once

#include <QString>
#include <QVariant>

// The receiver of the media gateway's callbacks: the call handler implements it and ProxyClient
// dispatches exactly these ten to it, each with the gateway's arguments converted to the types
// below. A callback may throw; the delivery then ends and the failure is logged by the link.
class IMediaGatewayClient {
public:
    virtual ~IMediaGatewayClient() = default;

    virtual void OnSetReadyStatus(bool ready, const QString& name) = 0;
    virtual void OnRegistrationStateChanged(const QString& errorText) = 0;
    virtual void OnCallRequest(const QString& callId, const QString& remotePartyId) = 0;
    // reason is the null QString when the gateway left it out.
    virtual void OnCallStateChanged(const QString& callID, int callState, const QString& reason) = 0;
    virtual void OnInCall(const QString& microphoneStreamName, const QString& speakerStreamName) = 0;
    virtual void OnConnectAudioStream(const QString& callId, const QString& outgoingStreamName,
                                      const QString& incomingStreamName) = 0;
    // The call's capabilities as JSON text (read with SipCallCapabilities::FromJson).
    virtual void OnCallInfo(const QString& callInfoJson) = 0;
    // contact is the gateway's object as decoded from AMF: a QVariantMap of its members.
    virtual void OnContactMatch(const QString& callId, const QVariant& contact) = 0;
    virtual void OnCallErrorOccurred(int errorCode) = 0;
    virtual void OnTransferStateChanged(const QString& callId, int transferResult) = 0;
};
