#pragma once

#include "ICallDisplayHandler.h"

class IAudio;
class ISIPCallHandler;
class ISoftphone;

// The call-display handler in use on every platform: it places calls through the call handler
// and has the facade alert the user when a call starts ringing. The requests a handler driving
// the phone's own call screen would take are accepted and ignored.
class AndroidCallHandler : public ICallDisplayHandler {
public:
    AndroidCallHandler(ISoftphone& softphone, ISIPCallHandler* sip, IAudio* audio);

    bool AudioActivated() const override { return true; }
    void setAudioActivated(bool) override {}
    void reset() override {}
    // The call handler's record of the placed call, or null when it refused the call.
    SipCallPtr makeCall(const QString& number, const QString& dialOnAnswer = QString(),
                        ContactSummary* contact = nullptr) override;
    void callAnswered(const QString&) override {}
    void rejectCall(const QString&) override {}
    void callEnded(const QString&) override {}
    void reportIncomingCall(const QString&, const QString&) override {}
    void callAccepted(const QString&) override {}
    void endCall(const QString&) override {}
    void holdCall(const QString&, bool) override {}
    void notifyCallHeld(const QString&, bool) override {}
    void muteCall(const QString&, bool) override {}
    void callConnected(const SipCallPtr&) override {}
    void callConnecting(const SipCallPtr& call) override;

private:
    ISoftphone& _softphone;
    ISIPCallHandler* _sip;
    IAudio* _audio;  // kept for the interface's shape; the handler does not use it
};
