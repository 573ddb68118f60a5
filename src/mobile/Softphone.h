#pragma once

#include "ISoftphone.h"
#include "Preferences.h"
#include "platform/events/EventDispatcher.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AudioManager;
class LocalNotifications;
class Utility;
namespace platform {
class Event;
}

// The one object through which the application starts, restores and resets the softphone and
// through which screens hear its events: it owns the audio handler, the call handler, the
// call-display handler and the incoming-call notification, and it answers the device reports
// that matter during calls (headset unplugged, screen off, a cellular call on the phone).
// The call handler dispatches "callStateChanged", "softphoneStateEvent" and "connectionError"
// on it; the facade itself dispatches none.
class Softphone : public QObject, public platform::EventDispatcher, public ISoftphone {
    Q_OBJECT
    Q_PROPERTY(QString StatusText READ StatusText WRITE setStatusText NOTIFY StatusTextChanged)

public:
    static constexpr int RETRIEVE_DELAY_MS = 2000;
    static constexpr int ALERT_CLOSE_MS = 5000;
    static constexpr int VIBRATION_MS = 1000;

    // How the facade makes its parts. The process uses makeParts(); tests put doubles in
    // before the first use of Instance().
    struct Parts {
        std::function<std::unique_ptr<IAudio>(Softphone&)> audio;
        std::function<std::unique_ptr<ISIPCallHandler>(Softphone&, IAudio&)> callHandler;
        std::function<std::unique_ptr<ICallDisplayHandler>(Softphone&, ISIPCallHandler*, IAudio*)> displayHandler;
        std::function<std::unique_ptr<LocalNotifications>(Softphone&)> notifications;
    };
    static Parts makeParts();

    // What the facade asks of the application object. Start-up fills them in; each may stay
    // empty, and then that step is skipped.
    struct Hooks {
        std::function<void()> initialiseData;        // the once-per-run data set-up
        std::function<void()> popActiveTabView;      // pops the active tab's top view, no transition
        std::function<void()> showContactList;       // the contacts tab at its first view
    };

    // The single facade, made on first use.
    static Softphone& Instance();
    // Whether the facade exists; never makes it.
    static bool IsInitialised();
    static void setParts(Parts parts);
    static Hooks& hooks();
    // Ends the facade and restores the default parts and hooks, as a new process would. Tests only.
    static void resetInstance();

    ~Softphone() override;

    // ---- ISoftphone ----
    bool IsHandlingCall() const override { return false; }
    void setIsHandlingCall(bool) override {}
    IAudio* AudioHandler() const override { return _audio.get(); }
    ISIPCallHandler* SIPHandler() const override { return _sip.get(); }
    ICallDisplayHandler* CallHandler() const override { return _callHandler.get(); }
    QString StatusText() const override { return _statusText; }
    void setStatusText(const QString& text) override;
    platform::EventDispatcher& SoftphoneEventDispatcher() override { return *this; }
    const Preferences* CurrentPreferences() const override { return _applied ? &*_applied : nullptr; }
    bool mobileCallActive() const override;
    void initialise(bool forceReconnect = false) override;
    void foregroundInitialise() override;
    void resetSoftphone() override;
    void resetRunningMode() override;
    void applySettings(const Preferences& prefs) override;
    void showAudioError(const QString& text) override;
    void showAlertMessage(const QString& text, int autoCloseDelayMs = 0, const QString& title = QString()) override;
    void alertUser(const SipCallPtr& call) override;
    void toggleProximity(bool on) override;
    bool enableDialing() const override;
    bool softphoneRunning() const override;
    void call(const QString& number, const QString& dialOnAnswer = QString(), ContactSummary* contact = nullptr) override;
    void retrieveActiveCall() override;
    void holdActiveCall() override;
    void startAnnouncedTransfer(const QString& callId) override;
    void cancelNotification() override;
    void sendNotification(const SipCallPtr& call) override;

    // The call-display handler; the facade keeps it for the life of the process.
    void setCallHandler(std::unique_ptr<ICallDisplayHandler> handler);
    LocalNotifications* notifications() const { return _notifications.get(); }
    // Whether an initialise has found the softphone enabled (never cleared).
    bool initialisedMark() const { return _initialised; }

signals:
    void StatusTextChanged();

private:
    Softphone();
    void onSessionCreated();
    void createHandlers();
    void onDeviceStatus(platform::Event& event);
    void onScreenReport(platform::Event& event);
    void onCallStateChanged();
    AudioManager& native() const;

    QString _statusText;
    std::optional<Preferences> _applied;
    std::unique_ptr<IAudio> _audio;
    std::unique_ptr<ISIPCallHandler> _sip;
    std::unique_ptr<ICallDisplayHandler> _callHandler;
    std::unique_ptr<LocalNotifications> _notifications;
    std::unique_ptr<Utility> _utility;
    bool _initialised = false;
    // A tone or the notification this facade started for a ringing call: withdrawn as soon as
    // no call rings any more, whichever way the ringing ended.
    bool _toneStarted = false;
    bool _notificationShown = false;
    // Owns the listener on the audio manager's device reports.
    std::unique_ptr<QObject> _deviceListening;
};
