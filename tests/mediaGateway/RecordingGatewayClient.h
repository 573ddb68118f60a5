/*
 * Stands in for the application's end of the gateway link. Tests compare the collected lines as a
 * whole, which checks the number, order and values of callbacks at once, so a change to a line's
 * format breaks the expectations in those tests.
 */
#pragma once

#include "mediaGateway/IMediaGatewayClient.h"

#include <QJsonDocument>
#include <QStringList>

// Records each callback as one line: its name and its arguments as received.
class RecordingGatewayClient : public IMediaGatewayClient {
public:
    // Grows until a test clears it; nothing in the class does.
    QStringList calls;

    void OnSetReadyStatus(bool ready, const QString& name) override {
        calls << QStringLiteral("OnSetReadyStatus(%1,%2)").arg(ready ? "true" : "false", name);
    }
    void OnRegistrationStateChanged(const QString& errorText) override {
        calls << QStringLiteral("OnRegistrationStateChanged(%1)").arg(errorText);
    }
    void OnCallRequest(const QString& callId, const QString& remotePartyId) override {
        // Passing both strings to one arg() call fills them in a single pass, so a "%2" inside the
        // call id would not be replaced.
        calls << QStringLiteral("OnCallRequest(%1,%2)").arg(callId, remotePartyId);
    }
    void OnCallStateChanged(const QString& callID, int callState, const QString& reason) override {
        calls << QStringLiteral("OnCallStateChanged(%1,%2,%3)").arg(callID).arg(callState).arg(reason.isNull() ? QStringLiteral("<none>") : reason);
    }
    void OnInCall(const QString& mic, const QString& speaker) override { calls << QStringLiteral("OnInCall(%1,%2)").arg(mic, speaker); }
    void OnConnectAudioStream(const QString& callId, const QString& out, const QString& in) override {
        calls << QStringLiteral("OnConnectAudioStream(%1,%2,%3)").arg(callId, out, in);
    }
    void OnCallInfo(const QString& json) override { calls << QStringLiteral("OnCallInfo(%1)").arg(json); }
    void OnContactMatch(const QString& callId, const QVariant& contact) override {
        // Compact JSON keeps the contact on one line, for example {"Name":"Ana"}.
        calls << QStringLiteral("OnContactMatch(%1,%2)").arg(callId, QString::fromUtf8(QJsonDocument::fromVariant(contact).toJson(QJsonDocument::Compact)));
    }
    void OnCallErrorOccurred(int code) override { calls << QStringLiteral("OnCallErrorOccurred(%1)").arg(code); }
    void OnTransferStateChanged(const QString& callId, int result) override {
        calls << QStringLiteral("OnTransferStateChanged(%1,%2)").arg(callId).arg(result);
    }
};
