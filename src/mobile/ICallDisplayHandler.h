#pragma once

#include "SipCall.h"

#include <QString>

class ContactSummary;

// The call-display handler (the incoming-call notification's side). The call handler tells it
// when a call rings and when it is answered; the other requests are those a handler driving the
// phone's own call screen would take, and the call handler makes none of them.
class ICallDisplayHandler {
public:
    virtual ~ICallDisplayHandler() = default;

    virtual bool AudioActivated() const = 0;
    virtual void setAudioActivated(bool activated) = 0;
    virtual void reset() = 0;
    virtual SipCallPtr makeCall(const QString& number, const QString& dialOnAnswer = QString(),
                                ContactSummary* contact = nullptr) = 0;
    virtual void callAnswered(const QString& callId) = 0;
    virtual void rejectCall(const QString& callId) = 0;
    virtual void callEnded(const QString& callId) = 0;
    virtual void reportIncomingCall(const QString& callId, const QString& text) = 0;
    virtual void callAccepted(const QString& callId) = 0;
    virtual void endCall(const QString& callId) = 0;
    virtual void holdCall(const QString& callId, bool hold) = 0;
    virtual void notifyCallHeld(const QString& callId, bool hold) = 0;
    virtual void muteCall(const QString& callId, bool muted) = 0;
    virtual void callConnected(const SipCallPtr& call) = 0;
    virtual void callConnecting(const SipCallPtr& call) = 0;
};
