#pragma once

#include "SipCall.h"

#include <QString>

class ContactSummary;
class IAudio;
class ICallDisplayHandler;
class ISIPCallHandler;
struct Preferences;
namespace platform {
class EventDispatcher;
}

// The softphone facade as the call handler, the audio handler, the call-display handler and the
// dialling modes reach it. The facade installs itself as the instance when it is made.
class ISoftphone {
public:
    virtual ~ISoftphone() = default;

    // The facade of the process, or null before it exists.
    static ISoftphone* Instance();
    static void setInstance(ISoftphone* softphone);

    virtual bool IsHandlingCall() const = 0;
    virtual void setIsHandlingCall(bool handling) = 0;
    virtual IAudio* AudioHandler() const = 0;
    virtual ISIPCallHandler* SIPHandler() const = 0;
    virtual ICallDisplayHandler* CallHandler() const = 0;
    virtual QString StatusText() const = 0;
    virtual void setStatusText(const QString& text) = 0;
    virtual platform::EventDispatcher& SoftphoneEventDispatcher() = 0;
    // The applied preferences, or null.
    virtual const Preferences* CurrentPreferences() const = 0;
    virtual bool mobileCallActive() const = 0;
    virtual void initialise(bool forceReconnect = false) = 0;
    virtual void foregroundInitialise() = 0;
    virtual void resetSoftphone() = 0;
    virtual void resetRunningMode() = 0;
    virtual void applySettings(const Preferences& prefs) = 0;
    virtual void showAudioError(const QString& text) = 0;
    virtual void showAlertMessage(const QString& text, int autoCloseDelayMs = 0, const QString& title = QString()) = 0;
    virtual void alertUser(const SipCallPtr& call) = 0;
    virtual void toggleProximity(bool on) = 0;
    virtual bool enableDialing() const = 0;
    virtual bool softphoneRunning() const = 0;
    virtual void call(const QString& number, const QString& dialOnAnswer = QString(), ContactSummary* contact = nullptr) = 0;
    virtual void retrieveActiveCall() = 0;
    virtual void holdActiveCall() = 0;
    virtual void startAnnouncedTransfer(const QString& callId) = 0;
    virtual void cancelNotification() = 0;
    virtual void sendNotification(const SipCallPtr& call) = 0;
};
