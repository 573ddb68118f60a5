/*
 * Implements the call-display interface with empty methods, apart from callConnecting and
 * callConnected, which append the call's ID to their own lists in order of arrival.
 */
#pragma once

#include "ICallDisplayHandler.h"

#include <QStringList>

namespace support {

// Stands in for the call-display handler: records the calls it is told ring or were answered.
class RecordingDisplayHandler : public ICallDisplayHandler {
public:
    bool AudioActivated() const override { return false; }
    void setAudioActivated(bool) override {}
    void reset() override {}
    // Hands back no call object, so code under test that makes a call here gets null.
    SipCallPtr makeCall(const QString&, const QString&, ContactSummary*) override { return nullptr; }
    void callAnswered(const QString&) override {}
    void rejectCall(const QString&) override {}
    void callEnded(const QString&) override {}
    void reportIncomingCall(const QString&, const QString&) override {}
    void callAccepted(const QString&) override {}
    void endCall(const QString&) override {}
    void holdCall(const QString&, bool) override {}
    void notifyCallHeld(const QString&, bool) override {}
    void muteCall(const QString&, bool) override {}
    // A null call still adds an entry, a null string, so the list's length counts the notices.
    void callConnected(const SipCallPtr& call) override { connected << (call ? call->CallID() : QString()); }
    void callConnecting(const SipCallPtr& call) override { connecting << (call ? call->CallID() : QString()); }

    QStringList connecting;
    QStringList connected;
};

} // namespace support
