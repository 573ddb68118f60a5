/*
 * Joins call handling, audio, call display, notifications and device reports behind one object. A
 * created session or initialise() builds the audio and then the call handler; initialise() adds
 * the remaining parts and starts them when the applied preferences enable the softphone. Calls and
 * settings are then passed on to these parts, any of which may be absent, so their pointers are
 * tested before use. Call state events end the tone and the notification that alertUser() began.
 */
#include "Softphone.h"

#include "AndroidCallHandler.h"
#include "AppShell.h"
#include "Audio.h"
#include "ICallDisplayHandler.h"
#include "ISIPCallHandler.h"
#include "LocalNotifications.h"
#include "ServiceHelpers.h"
#include "VeltroTelephonyStates.h"
#include "WCF.h"
#include "audioManager/AudioManager.h"
#include "audioManager/AudioManagerEvent.h"
#include "events/CallDirection.h"
#include "events/SipCallEvent.h"
#include "events/TransferStates.h"
#include "logging/LogHelper.h"
#include "mediaGateway/CallState.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/runtime/RunningMode.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/ResourceManager.h"
#include "utility/Utility.h"
#include "utility/UtilityEvent.h"

#if __has_include("SIPCallHandler.h")
#include "SIPCallHandler.h"
#include "mediaGateway/ConnectionManager.h"
// Defined only where the header is found. Otherwise makeParts() leaves callHandler empty and _sip
// stays null unless setParts() supplies a maker.
#define DORVIA_HAS_CALL_HANDLER 1
#endif

#include <QPointer>
#include <exception>

namespace {

// Kept inside a function so that it exists from the first use, whatever the order in which files
// initialise their statics.
std::unique_ptr<Softphone>& slot() {
    static std::unique_ptr<Softphone> instance;
    return instance;
}

std::optional<Softphone::Parts>& partsOverride() {
    static std::optional<Softphone::Parts> parts;
    return parts;
}

// Every entry point reached from outside logs what it throws under "Softphone.<where>".
void guarded(const char* where, const std::function<void()>& body) { runGuarded("Softphone", where, body); }

} // namespace

// ---- the instance --------------------------------------------------------------------------------

Softphone::Parts Softphone::makeParts() {
    Parts parts;
    parts.audio = [](Softphone& owner) { return std::make_unique<Audio>(owner); };
#ifdef DORVIA_HAS_CALL_HANDLER
    parts.callHandler = [](Softphone& owner, IAudio& audio) -> std::unique_ptr<ISIPCallHandler> {
        return std::make_unique<SIPCallHandler>(owner, audio, ConnectionManager::Instance());
    };
#endif
    parts.displayHandler = [](Softphone& owner, ISIPCallHandler* sip, IAudio* audio) -> std::unique_ptr<ICallDisplayHandler> {
        return std::make_unique<AndroidCallHandler>(owner, sip, audio);
    };
    parts.notifications = [](Softphone& owner) { return std::make_unique<LocalNotifications>(owner); };
    return parts;
}

Softphone& Softphone::Instance() {
    if (!slot()) slot().reset(new Softphone());
    return *slot();
}

bool Softphone::IsInitialised() { return slot() != nullptr; }

// The override is consulted whenever a missing part is about to be made, so it has to be set
// before that; parts already built are not replaced.
void Softphone::setParts(Parts parts) { partsOverride() = std::move(parts); }

Softphone::Hooks& Softphone::hooks() {
    static Hooks h;
    return h;
}

void Softphone::resetInstance() {
    // The softphone goes first, so its parts are torn down while the override and the hooks are
    // still in place.
    slot().reset();
    partsOverride().reset();
    hooks() = Hooks();
}

Softphone::Softphone() {
    // slot() stays empty until this constructor returns, so code reached from here has to use
    // ISoftphone::Instance(); Softphone::Instance() would begin a second construction.
    ISoftphone::setInstance(this);
    WCF::Instance().addEventListener(QString::fromLatin1(WCF::SESSION_CREATED), [this](platform::Event&) { onSessionCreated(); },
                                     this);
    addEventListener(QString::fromLatin1(SipCallEvent::CALL_STATE_CHANGED), [this](platform::Event&) { onCallStateChanged(); },
                     this);
    if (platform::PlatformProfile::isAndroid() || platform::PlatformProfile::isIOS()) {
        // A failure in here is logged and construction goes on, leaving a softphone that merely
        // gets no screen reports.
        guarded("Softphone", [&] {
            _utility = std::make_unique<Utility>();
            _utility->addEventListener(UtilityEvent::UtilityEventHandlerId, [this](platform::Event& e) { onScreenReport(e); },
                                       this);
            _utility->startScreenListener();
        });
    }
}

Softphone::~Softphone() {
    // The parts hold the facade: they go first, while it is still whole.
    _callHandler.reset();
    _notifications.reset();
    _sip.reset();
    _audio.reset();
    if (ISoftphone::Instance() == this) ISoftphone::setInstance(nullptr);
}

AudioManager& Softphone::native() const {
    return AppShell::audioManager();
}

void Softphone::createHandlers() {
    // Both the session event and initialise() come here, so it has to bear repeating: an existing
    // part is kept, and one that could not be made is tried again on the next call.
    if (_audio && _sip) return;
    const Parts parts = partsOverride() ? *partsOverride() : makeParts();
    try {
        if (!_audio && parts.audio) {
            _audio = parts.audio(*this);
            _audio->setUseSpeaker(false);
        }
        if (_audio && !_sip && parts.callHandler) {
            _sip = parts.callHandler(*this, *_audio);
            // The two refer to each other: the call handler takes the audio when it is built, so
            // the audio can be told of the handler only afterwards.
            _audio->setSip(_sip.get());
        }
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Softphone.createHandlers: exception - {0}"), QString::fromUtf8(e.what()));
    }
}

void Softphone::onSessionCreated() {
    guarded("onSessionCreated", [&] { createHandlers(); });
}

void Softphone::setCallHandler(std::unique_ptr<ICallDisplayHandler> handler) { _callHandler = std::move(handler); }

// ---- start, restore, reset -----------------------------------------------------------------------

void Softphone::initialise(bool forceReconnect) {
    guarded("initialise", [&] {
        _applied = Preferences::GetCurrentPreferences(QStringLiteral("Softphone"));
        if (_initialised) {
            if (_sip)
                _sip->restore();
            else
                LogHelper::info(QStringLiteral("Softphone.initialise: no call handler to restore"));
            return;
        }
        // Reached on every call until one finds the softphone enabled, since only that branch sets
        // _initialised. The steps from here on therefore have to bear repeating, which is why
        // those that build parts first test whether the part exists.
        if (hooks().initialiseData) hooks().initialiseData();
        if (!_sip) createHandlers();
        if (!_notifications) foregroundInitialise();
        if (_applied->IsSoftphoneEnabled) {
            _initialised = true;
            // Hands over the address of the copy held in _applied, not of the current preferences.
            // A later assignment to _applied changes the values behind that same address.
            if (_sip) _sip->initialise(&*_applied, forceReconnect);
            if (!_callHandler) {
                const Parts parts = partsOverride() ? *partsOverride() : makeParts();
                if (parts.displayHandler && _sip) _callHandler = parts.displayHandler(*this, _sip.get(), _audio.get());
            }
            if (_audio) _audio->initialise();
            AudioManager& bridge = native();
            if (!bridge.hasEventListener(AudioManagerEvent::AudioManagerDeviceStatus)) {
                _deviceListening = std::make_unique<QObject>();
                bridge.addEventListener(AudioManagerEvent::AudioManagerDeviceStatus,
                                        [this](platform::Event& e) { onDeviceStatus(e); }, _deviceListening.get());
            }
            platform::RunningMode::setExecuteInBackground(_applied->UseBackgroundRunningMode);
            return;
        }
        setStatusText(QString());
        if (_sip) {
            _sip->setCurrentAudioCallId(QString());
            _sip->reset();
        }
        if (_callHandler) _callHandler->reset();
    });
}

void Softphone::foregroundInitialise() {
    guarded("foregroundInitialise", [&] {
        // May run ahead of initialise(), which then finds the notifications present and skips this
        // step.
        if (_notifications) return;
        const Parts parts = partsOverride() ? *partsOverride() : makeParts();
        if (!parts.notifications) return;
        _notifications = parts.notifications(*this);
        if (_notifications) _notifications->initialise();
    });
}

void Softphone::applySettings(const Preferences& prefs) {
    guarded("applySettings", [&] {
        // Without a call, the work goes to initialise(), which reads the current preferences
        // itself and not prefs. The new settings must therefore already be the current ones when
        // this is called.
        if (!_initialised) {
            initialise();
        } else if (!_sip || !_sip->HasCall()) {
            // If UseCallkit differs during a call, say false in _applied and true in prefs, no
            // branch runs. _applied keeps false, so the difference is still seen next time.
            initialise();
        } else if (!_applied || _applied->UseCallkit == prefs.UseCallkit) {
            // During a call only what the call's audio takes changes (echo suppression, gain);
            // a change of the call display waits for the call to end.
            if (_audio) _audio->applyPreferences(prefs);
            if (Preferences::GetCurrentPreferences(QStringLiteral("Softphone")).IsSoftphoneEnabled)
                _applied = prefs;
            else
                setStatusText(QString());
        }
        if (_applied && _applied->IsSoftphoneEnabled) setStatusText(QString());
    });
}

void Softphone::setStatusText(const QString& text) {
    // Text passes only while the applied preferences enable the softphone. "Ready" given while it
    // is off becomes empty, and if the status was empty already no signal is sent.
    const QString next = _applied && _applied->IsSoftphoneEnabled ? text : QString();
    if (next == _statusText) return;
    _statusText = next;
    emit StatusTextChanged();
}

void Softphone::resetSoftphone() {
    guarded("resetSoftphone", [&] {
        // The parts and _initialised are left as they are, so after the reset of a started
        // softphone initialise() restores it and does not start it anew.
        if (_sip) {
            _sip->setCurrentAudioCallId(QString());
            _sip->reset();
        }
        if (_callHandler) _callHandler->reset();
    });
}

void Softphone::resetRunningMode() {
    guarded("resetRunningMode", [&] {
        platform::RunningMode::setKeepAwake(false);
        // Before the first initialise() nothing has been applied, so the current preferences
        // decide.
        const Preferences& prefs = _applied ? *_applied : Preferences::GetCurrentPreferences(QStringLiteral("Softphone"));
        platform::RunningMode::setExecuteInBackground(prefs.UseBackgroundRunningMode);
    });
}

// ---- cellular calls ------------------------------------------------------------------------------

bool Softphone::mobileCallActive() const {
    try {
        // A desktop has no cellular radio: only a state that names a call counts, so an empty or
        // unknown answer never puts the softphone's calls on hold.
        const QString state = native().getPhoneState();
        return state == VeltroTelephonyStates::OffHook || state == VeltroTelephonyStates::Ringing;
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Softphone.mobileCallActive: exception - {0}"), QString::fromUtf8(e.what()));
        // A phone state that cannot be read counts as no cellular call: call() still goes ahead
        // and holdActiveCall() holds nothing.
        return false;
    }
}

void Softphone::holdActiveCall() {
    guarded("holdActiveCall", [&] {
        // The cellular test stands last, so the native side is asked only when there is a call
        // that could be held.
        if (_initialised && _sip && !_sip->CurrentCallId().isEmpty() && mobileCallActive()) {
            _sip->hold(_sip->CurrentCallId());
            return;
        }
        LogHelper::info(QStringLiteral("Softphone.holdActiveCall: nothing to hold"));
    });
}

void Softphone::retrieveActiveCall() {
    guarded("retrieveActiveCall", [&] {
        if (!_sip || _sip->CurrentCallId().isEmpty() || mobileCallActive()) {
            LogHelper::info(QStringLiteral("Softphone.retrieveActiveCall: nothing to retrieve"));
            return;
        }
        _sip->connect(false);
        const SipCallPtr current = _sip->CurrentCall();
        if (!current || current->State() != CallState::LOCAL_HELD) return;
        // The current call id is read again when the timer fires, because the call may have
        // changed during the delay. The outer guard has returned by then, so the timer body needs
        // its own.
        platform::Timer::singleShot(RETRIEVE_DELAY_MS, this, [this] {
            guarded("retrieveActiveCall", [&] {
                if (_sip) _sip->retrieve(_sip->CurrentCallId());
            });
        });
    });
}

// ---- calls ---------------------------------------------------------------------------------------

void Softphone::call(const QString& number, const QString& dialOnAnswer, ContactSummary* contact) {
    guarded("call", [&] {
        if (mobileCallActive()) {
            LogHelper::info(QStringLiteral("Softphone.call: a cellular call is active; not placed"));
            return;
        }
        if (!_sip) return;
        if (number == _sip->getSipExtension()) {
            showAlertMessage(resourceText("CannotCallYourself"), ALERT_CLOSE_MS);
            return;
        }
        // Placed all the same (one side may still be heard), but the user knows at once why the
        // call will be silent.
        if (_audio && !_audio->devicesPresent()) showAlertMessage(resourceText("SoftphoneAudioError"), ALERT_CLOSE_MS);
        // The display handler places the call, not _sip directly. Until initialise() or
        // setCallHandler() has supplied one, a number passes the checks above and nothing is
        // dialled.
        if (_callHandler) _callHandler->makeCall(number, dialOnAnswer, contact);
    });
}

void Softphone::alertUser(const SipCallPtr& call) {
    guarded("alertUser", [&] {
        if (!call) return;
        if (call->Direction() == CallDirection::Inbound) {
            if (_applied && _applied->UseVibration) native().onCallVibrateStart(VIBRATION_MS);
            sendNotification(call);
        }
        // A call in progress suppresses only the tone; the vibration and notification of an
        // inbound call have already gone out. The flag is set before playing, so
        // onCallStateChanged() stops the tone even if playRingtone() throws halfway.
        if (!(_sip && _sip->callInProgress()) && _audio) {
            _toneStarted = true;
            _audio->playRingtone(call->Direction());
        }
    });
}

void Softphone::startAnnouncedTransfer(const QString& callId) {
    guarded("startAnnouncedTransfer", [&] {
        if (_sip) _sip->startAnnouncedTransfer(callId);
        if (hooks().popActiveTabView) hooks().popActiveTabView();
        if (hooks().showContactList) hooks().showContactList();
    });
}

// Dialling stays enabled without a call handler; with one, any transfer state but None disables
// it.
bool Softphone::enableDialing() const { return !_sip || _sip->TransferState() == TransferStates::None; }

bool Softphone::softphoneRunning() const { return _sip && _sip->softphoneRunning(); }

void Softphone::cancelNotification() {
    guarded("cancelNotification", [&] {
        _notificationShown = false;
        if (_notifications) _notifications->cancelNotification();
    });
}

void Softphone::sendNotification(const SipCallPtr& call) {
    guarded("sendNotification", [&] {
        if (!_notifications) return;
        // Set before sending, so a notification that was shown before an exception is still
        // cancelled later.
        _notificationShown = true;
        _notifications->sendNotification(call);
    });
}

// ---- alerts and device reports -------------------------------------------------------------------

void Softphone::showAudioError(const QString& text) {
    guarded("showAudioError", [&] {
        const SipCallPtr current = _sip ? _sip->CurrentCall() : nullptr;
        // Without a current call in IN_CALL the text is dropped, not kept for later.
        if (current && current->State() == CallState::IN_CALL) showAlertMessage(text, ALERT_CLOSE_MS);
    });
}

void Softphone::showAlertMessage(const QString& text, int autoCloseDelayMs, const QString& title) {
    guarded("showAlertMessage", [&] {
        if (AppShell* shell = AppShell::current()) shell->Alert(text, autoCloseDelayMs, title);
    });
}

void Softphone::toggleProximity(bool on) {
    guarded("toggleProximity", [&] {
        if (!_applied || !_applied->UseProximity) return;
        if (on)
            native().onProximityStart();
        else
            native().onProximityStop();
    });
}

void Softphone::onDeviceStatus(platform::Event& event) {
    guarded("onDeviceStatus", [&] {
        const auto* report = dynamic_cast<const AudioManagerEvent*>(&event);
        if (!report || report->getStatus() != QLatin1String("DEVICE_HEADSET_DISCONNECTED")) return;
        if (!_sip || !_sip->HasCall() || _sip->CurrentCallId().isEmpty()) return;
        const QString callId = _sip->CurrentCallId();
        const SipCallPtr current = _sip->findCall(callId);
        if (!current) return;
        LogHelper::info(QStringLiteral("Softphone.onDeviceStatus: headset unplugged during call {0}"), callId);
        // Unplugging the headset answers an inbound call that is still ringing. In every other
        // case, an outbound call that is ringing included, it ends the current call.
        if (current->State() == CallState::RINGING && current->Direction() == CallDirection::Inbound)
            _sip->answer(callId);
        else
            _sip->endCall(callId);
    });
}

void Softphone::onScreenReport(platform::Event& event) {
    guarded("onScreenReport", [&] {
        const auto* report = dynamic_cast<const UtilityEvent*>(&event);
        if (!report || report->getState() != QLatin1String("POWER_OFF")) return;
        // Switching the screen off silences the tone only when a softphone call and a cellular
        // call exist together. _toneStarted stays set, so onCallStateChanged() stops the tone once
        // more when nothing rings.
        if (_sip && _sip->CurrentCall() && mobileCallActive() && _audio) _audio->stopRingTone();
    });
}

void Softphone::onCallStateChanged() {
    guarded("onCallStateChanged", [&] {
        if (!_toneStarted && !_notificationShown) return;
        bool inboundRinging = false, anyRinging = false;
        // Without a call handler both flags stay false, so the tone and the notification are both
        // ended below.
        if (_sip) {
            for (const SipCallPtr& c : _sip->CallList()) {
                if (!c || c->State() != CallState::RINGING) continue;
                anyRinging = true;
                if (c->Direction() == CallDirection::Inbound) inboundRinging = true;
            }
        }
        // The notification depends on inbound calls and the tone on calls of either direction. If
        // an inbound call is answered while an outbound one still rings, the notification goes and
        // the tone plays on until that one stops ringing too.
        if (_notificationShown && !inboundRinging) cancelNotification();
        if (_toneStarted && !anyRinging) {
            _toneStarted = false;
            if (_audio) _audio->stopRingTone();
        }
    });
}
