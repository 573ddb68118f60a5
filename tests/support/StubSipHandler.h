/*
 * Answers the softphone's call-handler interface from three public fields that a test sets
 * directly: a connection flag, a readiness flag and a list of calls. The fields are independent of
 * each other, so a call can be present while the handler is neither ready nor connected. Questions
 * about the current call, the audio call and the transfer get fixed null, empty or zero answers,
 * whatever the fields hold.
 */
#pragma once

#include "ISIPCallHandler.h"

namespace support {

// A call handler that only reports the connection, readiness and calls a test sets, for the
// callers that ask the softphone whether it can take a call. Every command does nothing.
class StubSipHandler : public ISIPCallHandler {
public:
    bool connected = false;
    bool ready = false;
    QList<SipCallPtr> calls;

    bool isReady() const override { return ready; }
    // Writes the same field a test can set directly. The underscore keeps the parameter from
    // hiding the member, which would turn the assignment into a self-assignment.
    void setisReady(bool ready_) override { ready = ready_; }
    bool isConnected() const override { return connected; }
    QString CurrentCallId() const override { return QString(); }
    void setCurrentCallId(const QString&) override {}
    SipCallPtr CurrentCall() const override { return nullptr; }
    void setCurrentCall(const SipCallPtr&) override {}
    // Hands out the list itself, not a copy, so a later change to calls shows through a reference
    // already held; the reference lasts as long as the stub.
    const QList<SipCallPtr>& CallList() const override { return calls; }
    bool HasMultipleCalls() const override { return false; }
    bool HasCall() const override { return !calls.isEmpty(); }
    // The cast makes the narrowing explicit where Qt's size type is wider than int.
    int CallCount() const override { return int(calls.size()); }
    void setCurrentAudioCallId(const QString&) override {}
    QString CurrentAudioCallId() const override { return QString(); }
    int TransferState() const override { return 0; }
    void setTransferState(int) override {}
    void initialise(Preferences*, bool) override {}
    void restore() override {}
    void reset() override {}
    void connect(bool) override {}
    void disconnect() override {}
    void deregister() override {}
    bool softphoneRunning() const override { return false; }
    void connectIncommingCall(const QString&) override {}
    bool newCallInProgress() const override { return false; }
    bool callInProgress() const override { return false; }
    // Does not search calls: the answer is null even for a call in the list.
    SipCallPtr findCall(const QString&, bool) override { return nullptr; }
    SipCallPtr call(const QString&, const QString&, ContactSummary*) override { return nullptr; }
    void dialDigits(const QString&) override {}
    void addCall(const SipCallPtr&) override {}
    void endCall(const QString&) override {}
    void stopCallAndForget(const QString&, int) override {}
    void stopCall(const QString&) override {}
    void removeCall(const QString&) override {}
    void resetCallState() override {}
    QString getSipExtension() const override { return QString(); }
    void releaseAudio(const QString&, bool) override {}
    void autoAnswer() override {}
    void autoReject() override {}
    void answer(const QString&) override {}
    void reject(const QString&) override {}
    void hold(const QString&) override {}
    void retrieve(const QString&) override {}
    void handoff() override {}
    void switchToCall(const QString&) override {}
    void mute(bool) override {}
    void cancelTransfer() override {}
    void resetTransferState() override {}
    void startBlindTransfer(const QString&) override {}
    void startAnnouncedTransfer(const QString&) override {}
    void completeTransfer(const QString&) override {}
};

} // namespace support
