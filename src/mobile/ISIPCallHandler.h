/*
 * Declares the command and state surface through which other softphone parts drive calls, without
 * depending on the implementing class. Calls are addressed by a string call id in most commands
 * and handed over as SipCallPtr where the call object itself is needed. The current call, the
 * current audio call and the transfer state are each readable and settable here, so several
 * callers can change what later commands act on.
 */
#pragma once

#include "SipCall.h"

#include <QList>
#include <QString>

// Forward declarations suffice because both types appear only as pointers here; code that uses
// their members must include the full definitions.
class ContactSummary;
struct Preferences;

// The softphone's call handler as its neighbours (the facade, the audio handler, the
// call-display handler) hold it. The handler performs every command itself.
class ISIPCallHandler {
public:
    virtual ~ISIPCallHandler() = default;

    virtual bool isReady() const = 0;
    virtual void setisReady(bool ready) = 0;
    // The media-gateway connection is up ("Success").
    virtual bool isConnected() const = 0;
    // The notification buttons treat an empty id as no current call and then do nothing, so an
    // implementation must return empty in that case.
    virtual QString CurrentCallId() const = 0;
    virtual void setCurrentCallId(const QString& callId) = 0;
    virtual SipCallPtr CurrentCall() const = 0;
    virtual void setCurrentCall(const SipCallPtr& call) = 0;
    // The calls in the order they arrived.
    virtual const QList<SipCallPtr>& CallList() const = 0;
    virtual bool HasMultipleCalls() const = 0;
    virtual bool HasCall() const = 0;
    virtual int CallCount() const = 0;
    // Held apart from CurrentCallId, so setting one through this interface does not by itself
    // imply the other.
    virtual void setCurrentAudioCallId(const QString& callId) = 0;
    virtual QString CurrentAudioCallId() const = 0;
    // Passed as a plain int, so the compiler does not check that a value is a meaningful state.
    virtual int TransferState() const = 0;
    virtual void setTransferState(int state) = 0;

    // Default arguments of virtual methods come from the static type of the caller's pointer, not
    // from the override. An override with a different default would behave differently when called
    // directly, so keep them equal.
    virtual void initialise(Preferences* prefs, bool force = false) = 0;
    virtual void restore() = 0;
    virtual void reset() = 0;
    virtual void connect(bool forceReconnect = false) = 0;
    virtual void disconnect() = 0;
    virtual void deregister() = 0;
    virtual bool softphoneRunning() const = 0;
    virtual void connectIncommingCall(const QString& callId) = 0;
    virtual bool newCallInProgress() const = 0;
    virtual bool callInProgress() const = 0;
    virtual SipCallPtr findCall(const QString& callId, bool useNewifNotFound = false) = 0;
    virtual SipCallPtr call(const QString& number, const QString& dialOnAnswer = QString(),
                            ContactSummary* contact = nullptr) = 0;
    virtual void dialDigits(const QString& digits) = 0;
    virtual void addCall(const SipCallPtr& call) = 0;
    virtual void endCall(const QString& callId) = 0;
    virtual void stopCallAndForget(const QString& callId, int callState) = 0;
    virtual void stopCall(const QString& callId) = 0;
    virtual void removeCall(const QString& callId) = 0;
    virtual void resetCallState() = 0;
    virtual QString getSipExtension() const = 0;
    virtual void releaseAudio(const QString& callId, bool force) = 0;
    virtual void autoAnswer() = 0;
    virtual void autoReject() = 0;
    // Takes the id explicitly; the notification's accept button passes the CurrentCallId read at
    // the moment of the press.
    virtual void answer(const QString& callId) = 0;
    virtual void reject(const QString& callId) = 0;
    virtual void hold(const QString& callId) = 0;
    virtual void retrieve(const QString& callId) = 0;
    virtual void handoff() = 0;
    virtual void switchToCall(const QString& callId) = 0;
    virtual void mute(bool muted) = 0;
    virtual void cancelTransfer() = 0;
    virtual void resetTransferState() = 0;
    virtual void startBlindTransfer(const QString& callId) = 0;
    virtual void startAnnouncedTransfer(const QString& callId) = 0;
    virtual void completeTransfer(const QString& destination = QString()) = 0;
};
