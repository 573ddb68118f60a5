/*
 * Drives the microphone, the speaker route, the two gateway streams and the tones for the
 * softphone's current call. callStarted stores the stream names, plays the speaker stream,
 * publishes the microphone, then turns the speakerphone off, enters voice mode and asks for audio
 * focus. Muting has no flag of its own: a muted microphone is one whose gain is 0. Configuring a
 * microphone sets its gain from the preferences, so code that does this during a call must read
 * IsMuted first and zero the gain afterwards. Failures of either stream meet in onStreamFailed.
 */
#include "Audio.h"

#include "Softphone.h"

#include "AppShell.h"
#include "ISIPCallHandler.h"
#include "ISoftphone.h"
#include "ServiceHelpers.h"
#include "RingToneTypes.h"
#include "WCF.h"
#include "audioManager/AudioManager.h"
#include "enums/DiallingModes.h"
#include "events/CallDirection.h"
#include "logging/LogHelper.h"
#include "mediaGateway/CallState.h"
#include "mediaGateway/ConnectionManager.h"
#include "mediaGateway/MicrophoneSender.h"
#include "mediaGateway/SpeakerReceiver.h"
#include "platform/media/Microphone.h"
#include "platform/media/PermissionEvent.h"
#include "platform/media/SoundMixer.h"
#include "platform/media/SpeexPlayer.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/ui/ResourceManager.h"

#include <exception>

using platform::PlatformProfile;
using platform::media::Microphone;
using platform::media::SoundMixer;

namespace {

// Every entry point reached from outside logs what it throws under "Audio.<where>".
void guarded(const char* where, const std::function<void()>& body) { runGuarded("Audio", where, body); }

} // namespace

// The receiver and the sender are built from _connection, which must therefore stay declared
// before them in the class. The microphone's failure signal is connected later, in getMicrophone,
// because the microphone object is not known yet.
Audio::Audio(ISoftphone& owner, IConnectionManager* connection, QObject* parent)
    : QObject(parent), _owner(owner), _connection(connection ? connection : &ConnectionManager::Instance()),
      _speakerReceiver(std::make_unique<SpeakerReceiver>(_connection)),
      _microphoneSender(std::make_unique<MicrophoneSender>(_connection)),
      _currentMode(SoundMixer::audioPlaybackMode()) {
    // No volume service on this machine: the Android volume monitoring has nothing to watch.
    connect(_speakerReceiver.get(), &SpeakerReceiver::outputFailed, this, &Audio::onStreamFailed);
}

// Defined here because the header just forward-declares SpeakerReceiver and MicrophoneSender, and
// their unique_ptr members need the complete types to be destroyed.
Audio::~Audio() = default;

AudioManager& Audio::native() const {
    return AppShell::audioManager();
}

const Preferences* Audio::appliedPreferences() const { return _owner.CurrentPreferences(); }

QString Audio::currentCallId() const { return _sip ? _sip->CurrentCallId() : QString(); }

// ---- microphone ----------------------------------------------------------------------------------

bool Audio::initialise() {
    guarded("initialise", [&] {
        const Preferences* prefs = appliedPreferences();
        initialiseMicrophone(prefs ? *prefs : Preferences());
    });
    return false;
}

bool Audio::devicesPresent() const { return !Microphone::names().isEmpty() && platform::media::SpeexPlayer::hasOutput(); }

void Audio::initialiseMicrophone(const Preferences& preferences) {
    try {
        // No input or no output (on this machine: no sound server): the softphone is on but its
        // calls would be silent, so the user is told now rather than by a silent call.
        if (!devicesPresent()) _owner.showAlertMessage(resourceText("SoftphoneAudioError"), Softphone::ALERT_CLOSE_MS);
        // A missing microphone ends the setup, while a missing output alone does not: the user has
        // been alerted and the microphone is still prepared.
        if (Microphone::names().isEmpty()) {
            LogHelper::error(QStringLiteral("Audio.initialiseMicrophone: the device has no microphone"));
            _mic = nullptr;
            return;
        }
        // The permission answer can arrive after this method has returned, when the caller's
        // object may be gone, so the handler works from this copy.
        _preferencesCopy = preferences;
        Microphone* probe = getMicrophone(preferences.UseSoftphoneEchoSuppression);
        if (probe && probe->permissionStatus() != QLatin1String("granted")) {
            _mic = probe;
            // A fresh owner object replaces that of an earlier request. The listener is added
            // before permission is requested, so an answer given at once is not missed.
            _permissionListening = std::make_unique<QObject>();
            probe->addEventListener(QString::fromLatin1(Microphone::PERMISSION_STATUS),
                                    [this](platform::Event& e) { onMicrophonePermissionChanged(e); },
                                    _permissionListening.get());
            probe->requestPermission();
            return;
        }
        _mic = configureMicrophone(&preferences);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Audio.initialiseMicrophone: exception - {0}"), QString::fromUtf8(e.what()));
    }
}

// Finishes what initialiseMicrophone began. An event of another type yields an empty status, and
// any status but "granted" takes the refusal path, which turns the softphone off.
void Audio::onMicrophonePermissionChanged(platform::Event& event) {
    guarded("onMicrophonePermissionChanged", [&] {
        const auto* answer = dynamic_cast<const platform::media::PermissionEvent*>(&event);
        const QString status = answer ? answer->status() : QString();
        // Stop listening on a later turn: this runs inside the microphone's own dispatch.
        if (_permissionListening) _permissionListening.release()->deleteLater();
        LogHelper::info(QStringLiteral("Audio.onMicrophonePermissionChanged: {0}"), status);
        if (status == QLatin1String("granted")) {
            _mic = configureMicrophone(_preferencesCopy ? &*_preferencesCopy : appliedPreferences());
            return;
        }
        // Without the microphone there is no softphone: calls go to the phone's dialler.
        Preferences prefs = appliedPreferences() ? *appliedPreferences() : Preferences();
        prefs.IsSoftphoneEnabled = false;
        _owner.setStatusText(QString());
        prefs.DiallingMode = DiallingModes::LocalDevice;
        // The changed preferences are set and saved before the owner is initialised again, so the
        // new settings are already in place when it starts over.
        Preferences::SetCurrentPreferences(QStringLiteral("Audio"), prefs);
        Preferences::SaveToPersistence(QStringLiteral("Audio"));
        _owner.initialise(true);
        if (AppShell* shell = AppShell::current())
            shell->Alert(resourceText("Softphone_MicrophonePermissionWarning"), 0, QString());
    });
}

// Prefers the enhanced microphone when asked and falls back to the plain one.
// _microphoneIsEnhanced records which kind was obtained, and configureMicrophone reads it to
// decide on echo suppression.
Microphone* Audio::getMicrophone(bool useEnhanced) {
    try {
        if (Microphone::names().isEmpty()) return nullptr;  // the device has none
        Microphone* mic = nullptr;
        if (useEnhanced) mic = Microphone::getEnhancedMicrophone();
        _microphoneIsEnhanced = mic != nullptr;
        if (!mic) mic = Microphone::getMicrophone();
        // This method runs again on each reconfiguration and may get the same object back. Without
        // the unique connection, one capture failure would then call onStreamFailed several times.
        if (mic) connect(mic, &Microphone::captureFailed, this, &Audio::onStreamFailed, Qt::UniqueConnection);
        return mic;
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Audio.getMicrophone: exception - {0}"), QString::fromUtf8(e.what()));
        return nullptr;
    }
}

// Null preferences mean default ones. The gain is taken from the preferences, so a call to this
// method undoes a mute unless the caller zeroes the gain again. If a setter throws, the microphone
// obtained so far is still returned.
Microphone* Audio::configureMicrophone(const Preferences* preferences) {
    Microphone* mic = nullptr;
    try {
        const Preferences prefs = preferences ? *preferences : Preferences();
        const bool echo = prefs.UseSoftphoneEchoSuppression;
        // On iOS the enhanced microphone is requested just when the speakerphone is on and echo
        // suppression is wanted, and the setting is applied to whichever kind is obtained.
        // Elsewhere the preference alone decides, and the setting is applied to an enhanced
        // microphone only.
        if (PlatformProfile::isIOS()) {
            mic = getMicrophone(UseSpeaker() && echo);
            if (mic) mic->setUseEchoSuppression(echo);
        } else {
            mic = getMicrophone(echo);
            if (mic && _microphoneIsEnhanced) mic->setUseEchoSuppression(echo);
        }
        if (!mic) return nullptr;
        mic->setRate(44);
        mic->setLoopBack(false);
        mic->setGain(static_cast<int>(prefs.MicrophoneGain));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Audio.configureMicrophone: exception - {0}"), QString::fromUtf8(e.what()));
    }
    return mic;
}

void Audio::resetMicGain(double gain) {
    guarded("resetMicGain", [&] {
        if (_mic) _mic->setGain(static_cast<int>(gain));
    });
}

// False when there is no microphone, so callers that save and restore the mute state need no
// separate null check here.
bool Audio::IsMuted() const { return _mic && _mic->gain() == 0; }

void Audio::mute(bool isMuted) {
    guarded("mute", [&] {
        if (!_mic) return;
        const QString callId = currentCallId();
        if (isMuted) {
            _microphoneSender->pause(callId);
            _mic->setGain(0);
            return;
        }
        // The paused stream takes the microphone again, so the user is heard once unmuted.
        _microphoneSender->resume(callId);
        // A muted microphone has gain 0, so the level comes from the saved preferences, or is 50
        // without them. Anything under 20 is raised to 50, to keep an unmuted user audible: a
        // saved 35 gives 35, and a saved 10 gives 50.
        _micGain = _mic->gain() != 0 ? _mic->gain() : (_preferencesCopy ? _preferencesCopy->MicrophoneGain : 50);
        if (_micGain < 20) _micGain = 50;
        _mic->setGain(static_cast<int>(_micGain));
    });
}

// ---- speakerphone --------------------------------------------------------------------------------

bool Audio::UseSpeaker() const { return SoundMixer::speakerphoneForVoice(); }

void Audio::setUseSpeaker(bool on) {
    guarded("setUseSpeaker", [&] {
        // Compared with the value last applied here, not with the mixer's own state.
        if (on == _useSpeaker) return;
        applySpeaker(on, true);
    });
}

// Skips the equality check of setUseSpeaker, so the route and the microphone are set up again, and
// the signal is emitted, even when the value is unchanged.
void Audio::setForceUseSpeaker(bool on) {
    guarded("setForceUseSpeaker", [&] { applySpeaker(on, true); });
}

void Audio::applySpeaker(bool on, bool notify) {
    const bool old = _useSpeaker;
    // Must be read before configureMicrophone, which overwrites the gain that IsMuted looks at.
    const bool wasMuted = IsMuted();
    _useSpeaker = on;
    // The mixer is switched before the microphone is configured, because on iOS
    // configureMicrophone asks UseSpeaker, which reads the mixer.
    SoundMixer::setSpeakerphoneForVoice(on);
    Microphone* mic = configureMicrophone(appliedPreferences());
    if (mic) {
        _mic = mic;
        // Switching the speaker leaves a muted call muted.
        if (wasMuted) _mic->setGain(0);
        _microphoneSender->useMicrophone(currentCallId(), _mic);
    }
    if (notify) emit UseSpeakerChanged(old, on);
}

void Audio::toggleSpeakerMode() {
    guarded("toggleSpeakerMode", [&] {
        setUseSpeaker(!SoundMixer::speakerphoneForVoice());
        // On Android the microphone stream is also closed and published again under its stored
        // name, provided that a microphone and a name exist.
        if (PlatformProfile::isAndroid() && _mic && !_microphoneStreamId.isEmpty()) republishMicrophone(true);
    });
}

// ---- a call's streams ----------------------------------------------------------------------------

bool Audio::reset(const QString& callId) {
    // Three separate guards, so that a failure in one step does not keep the remaining streams
    // from being closed.
    guarded("reset", [&] { setUseSpeaker(false); });
    guarded("reset", [&] { _speakerReceiver->close(callId); });
    guarded("reset", [&] { _microphoneSender->close(callId); });
    return true;
}

void Audio::applyPreferences(const Preferences& prefs) {
    guarded("applyPreferences", [&] {
        // The comparison is with the preferences the owner holds now, so this must be called
        // before the owner adopts the new ones; otherwise nothing would differ and the microphone
        // would keep its old setup.
        const Preferences* applied = appliedPreferences();
        const bool changed = !applied || applied->UseSoftphoneEchoSuppression != prefs.UseSoftphoneEchoSuppression ||
                             applied->MicrophoneGain != prefs.MicrophoneGain;
        if (!changed) return;
        const bool wasMuted = IsMuted();
        _mic = configureMicrophone(&prefs);
        // A settings change during a call does not unmute it behind the user's back.
        if (wasMuted && _mic) _mic->setGain(0);
        if (_sip && _sip->HasCall() && !_microphoneStreamId.isEmpty() && _mic) republishMicrophone(true);
    });
}

void Audio::sipConnected() { LogHelper::info(QStringLiteral("Audio.sipConnected")); }

void Audio::checkVolumeLevel(const QString& stream) {
    // No system volume service here: the volume keys already control the one output.
    LogHelper::info(QStringLiteral("Audio.checkVolumeLevel: {0} - no volume service"), stream);
}

void Audio::callHeld(bool isCallKit) {
    LogHelper::info(QStringLiteral("Audio.callHeld: {0}"), isCallKit ? QStringLiteral("true") : QStringLiteral("false"));
}

void Audio::callResumed(bool isCallKit) {
    LogHelper::info(QStringLiteral("Audio.callResumed: {0}"), isCallKit ? QStringLiteral("true") : QStringLiteral("false"));
}

// A call without a speaker record reports the name "NOT SET", so it does not match an ordinary
// stream name.
bool Audio::streamNamesMatch(const QString& speakerStreamName, const QString& microphoneStreamName) const {
    const QString callId = currentCallId();
    return _speakerReceiver->publishedName(callId) == speakerStreamName &&
           _microphoneSender->publishedName(callId) == microphoneStreamName;
}

void Audio::callStarted(const Preferences*, const QString& speakerStreamId, const QString& microphoneStreamId) {
    try {
        if (PlatformProfile::isAndroid()) native().connectToDevice();
        // Both names are stored before connecting, because the connecting code reads these
        // members. Clearing the reported call id lets this call announce its own audio failure.
        _speakerStreamId = speakerStreamId;
        _microphoneStreamId = microphoneStreamId;
        _audioErrorCallId.clear();
        // Failures signalled while the streams are being connected are collected in
        // _bindingFailed, so a lost speaker and a lost microphone lead to one message below.
        _bindingStreams = true;
        _bindingFailed = false;
        connectAudioStreams(speakerStreamId, microphoneStreamId, true);
        _bindingStreams = false;
        // A call whose microphone or speaker cannot be had goes on (one side may still be
        // heard), with the same word to the user as streams that cannot be bound.
        if (!_mic || _bindingFailed) reportAudioError();
        // Read before setUseSpeaker changes it. If the speaker was on, applySpeaker emits the
        // change from true to false itself; if it was off, the setter returns without a signal and
        // the Android branch emits it instead.
        const bool wasOn = _useSpeaker;
        setUseSpeaker(false);
        // The speaker button shows off whatever it showed before.
        if (PlatformProfile::isAndroid() && !wasOn) emit UseSpeakerChanged(true, false);
        setVoiceMode();
        requestAudioFocus();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Audio.callStarted: exception - {0}"), QString::fromUtf8(e.what()));
    }
}

void Audio::connectAudioStreams(const QString& speakerStreamId, const QString& microphoneStreamId, bool closeStreams) {
    try {
        LogHelper::info(QStringLiteral("Audio.connectAudioStreams: speaker {0}, microphone {1}"), speakerStreamId,
                        microphoneStreamId);
        const QString callId = currentCallId();
        // Closing also forgets the record, so play then builds a new stream and player. Without
        // closing, an existing record is told to play the name.
        if (closeStreams) _speakerReceiver->close(callId);
        _speakerReceiver->play(callId, _speakerStreamId);
        bindMicrophoneStream(closeStreams);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Audio.connectAudioStreams: exception - {0}"), QString::fromUtf8(e.what()));
        _owner.showAudioError(resourceText("SoftphoneAudioError"));
    }
}

void Audio::bindMicrophoneStream(bool closeStreams) {
    try {
        if (!_sip || !_sip->HasCall() || _microphoneStreamId.isEmpty()) return;
        const bool wasMuted = IsMuted();
        // If no microphone can be obtained now, the previous one stays in use.
        if (Microphone* mic = configureMicrophone(appliedPreferences())) _mic = mic;
        if (wasMuted && _mic) _mic->setGain(0);
        republishMicrophone(closeStreams);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("Audio.bindMicrophoneStream: exception - {0}"), QString::fromUtf8(e.what()));
    }
}

void Audio::republishMicrophone(bool closeFirst) {
    const QString callId = currentCallId();
    if (closeFirst) _microphoneSender->close(callId);
    _microphoneSender->publishMicrophoneOnStream(callId, _mic, _microphoneStreamId);
    // A new stream starts unpaused: on a muted call it is held before its first packet, so not
    // even the codec's tail of the last words reaches the far end.
    if (IsMuted()) _microphoneSender->pause(callId);
}

// Receives failures from both the speaker player and the microphone. During binding it just notes
// them, and callStarted reports them afterwards.
void Audio::onStreamFailed() {
    guarded("onStreamFailed", [&] {
        if (_bindingStreams) {
            _bindingFailed = true;
            return;
        }
        reportAudioError();
    });
}

// Once per call: a lost sound server takes both streams at once.
void Audio::reportAudioError() {
    const SipCallPtr call = _sip ? _sip->CurrentCall() : nullptr;
    const QString callId = call ? call->CallID() : QString();
    // For a connected call "7", the first failure stores "7" and shows the message, and the second
    // returns here. With no call the id is empty, so nothing is suppressed.
    if (!callId.isEmpty() && callId == _audioErrorCallId) return;
    // Shown only during a connected call; one that is not yet may still be told later.
    if (call && call->State() == CallState::IN_CALL) _audioErrorCallId = callId;
    _owner.showAudioError(resourceText("SoftphoneAudioError"));
}

void Audio::callStopped() {
    guarded("callStopped", [&] {
        native().disconnectFromDevice();
        stopRingTone();
    });
}

bool Audio::isDeviceConnected() const {
    try {
        return native().hasExtenalDevice();
    } catch (const std::exception&) {
        // A failed query counts as no external device and is not logged.
        return false;
    }
}

// Has its own guard, so a failed focus request does not stop playRingtone from going on to play
// its tone.
void Audio::requestAudioFocus() {
    guarded("requestAudioFocus", [&] { native().requestAudioFocus(); });
}

void Audio::openAudioSelector() {
    guarded("openAudioSelector", [&] { native().outputDeviceSelection(); });
}

// ---- playback modes and tones --------------------------------------------------------------------

void Audio::setVoiceMode() {
    // _currentMode is this object's memory of the mode, so a change made directly on the mixer
    // goes unnoticed here. For media mode, forceSet gets past the same check.
    if (_currentMode == QLatin1String(SoundMixer::VOICE)) return;
    _currentMode = QString::fromLatin1(SoundMixer::VOICE);
    SoundMixer::setAudioPlaybackMode(_currentMode);
    SoundMixer::setSoundTransform(1, 0);
}

void Audio::setMediaMode(bool forceSet) {
    if (_currentMode == QLatin1String(SoundMixer::MEDIA) && !forceSet) return;
    _currentMode = QString::fromLatin1(SoundMixer::MEDIA);
    SoundMixer::setAudioPlaybackMode(_currentMode);
}

// Chooses tone, route and mode together. A lone inbound call gets the alert on the loudspeaker
// with mode 7; an inbound call beside another gets call waiting with mode 3, off the loudspeaker.
// Everything else gets the ring-back tone with mode 2, including an inbound direction while no
// call handler is set.
void Audio::playRingtone(int direction) {
    guarded("playRingtone", [&] {
        int tone;
        bool loudspeaker = false;
        int mode = MODE_OUTBOUND;
        if (direction == CallDirection::Inbound && _sip) {
            mode = MODE_INBOUND;
            if (_sip->HasMultipleCalls()) {
                tone = RingToneTypes::CALLWAITING;
                mode = MODE_CALL_WAITING;
            } else {
                tone = RingToneTypes::CALLALERT;
                loudspeaker = true;
            }
        } else {
            tone = dialPlanCulture() == QLatin1String("en-GB") ? RingToneTypes::RINGBACKUK
                                                                                : RingToneTypes::RINGBACKUS;
        }
        // Stored before the sound is looked up, so lastRingTone names the requested tone even when
        // nothing could be played.
        _lastTone = tone;
        setMediaMode();
        requestAudioFocus();
        const std::optional<QString> path = _ringToneMapper.getSoundPath(tone);
        if (!path) {
            LogHelper::error(QStringLiteral("Audio.playRingtone: no sound for tone {0}"), tone);
            return;
        }
        const bool started = native().playAudio(*path, 0, true, loudspeaker, mode);
        LogHelper::info(QStringLiteral("Audio.playRingtone: tone {0} mode {1} - {2}"), tone, mode,
                        started ? QStringLiteral("playing") : QStringLiteral("not played"));
    });
}

QString Audio::dialPlanCulture() const { return WCF::Instance().DialPlanCulture(); }

// Leaves the playback mode at media, as playRingtone set it; callStarted returns it to voice.
void Audio::stopRingTone() {
    // Every platform stops the tone here: a tone must not outlive the ringing.
    guarded("stopRingTone", [&] { native().stopAudio(); });
}
