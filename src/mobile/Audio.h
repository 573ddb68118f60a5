#pragma once

#include "IAudio.h"
#include "Preferences.h"
#include "eRingToneMapper.h"
#include "platform/events/EventDispatcher.h"
#include "platform/media/Microphone.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class AudioManager;
class IConnectionManager;
class ISoftphone;
class MicrophoneSender;
class SpeakerReceiver;
namespace platform {
class Event;
}

// The softphone's audio handler: the microphone (permission, the echo-cancelling form, gain),
// mute, the speakerphone, the binding of a call's speaker and microphone streams on the gateway
// connection, the playback mode, and the ring, call-waiting and ring-back tones that the audio
// manager plays. Stream operations address the call handler's current call.
//
// Every operation catches and logs its own failures; none reaches the caller.
class Audio : public QObject, public platform::EventDispatcher, public IAudio {
    Q_OBJECT
    Q_PROPERTY(bool UseSpeaker READ UseSpeaker WRITE setUseSpeaker NOTIFY UseSpeakerChanged)

public:
    static constexpr double MIN_VOICE_VOLUME = 0.1;
    static constexpr double MAX_VOICE_VOLUME = 0.8;
    // The native playback modes the audio manager is given for each tone.
    static constexpr int MODE_INBOUND = 7;
    static constexpr int MODE_OUTBOUND = 2;
    static constexpr int MODE_CALL_WAITING = 3;

    // The streams go over connection (the process's ConnectionManager when null).
    explicit Audio(ISoftphone& owner, IConnectionManager* connection = nullptr, QObject* parent = nullptr);
    ~Audio() override;

    // ---- IAudio ----
    bool initialise() override;
    void setSip(ISIPCallHandler* handler) override { _sip = handler; }
    bool reset(const QString& callId) override;
    void applyPreferences(const Preferences& prefs) override;
    void resetMicGain(double gain) override;
    void sipConnected() override;
    bool UseSpeaker() const override;
    void setUseSpeaker(bool on) override;
    void setForceUseSpeaker(bool on) override;
    void checkVolumeLevel(const QString& stream) override;
    bool MicEnabled() const override { return _microphoneSender != nullptr; }
    bool IsMuted() const override;
    void mute(bool isMuted) override;
    void callHeld(bool isCallKit = false) override;
    void callResumed(bool isCallKit = false) override;
    void connectAudioStreams(const QString& speakerStreamId, const QString& microphoneStreamId,
                             bool closeStreams = true) override;
    bool streamNamesMatch(const QString& speakerStreamName, const QString& microphoneStreamName) const override;
    void callStarted(const Preferences* preferences, const QString& speakerStreamId,
                     const QString& microphoneStreamId) override;
    void callStopped() override;
    bool isDeviceConnected() const override;
    void requestAudioFocus() override;
    void openAudioSelector() override;
    void playRingtone(int direction) override;
    void stopRingTone() override;
    void toggleSpeakerMode() override;
    bool devicesPresent() const override;

    // ---- beside the interface ----
    // The microphone in use, or null.
    platform::media::Microphone* Mic() const { return _mic; }
    void setVoiceMode();
    void setMediaMode(bool forceSet = false);
    SpeakerReceiver& speakerReceiver() const { return *_speakerReceiver; }
    MicrophoneSender& microphoneSender() const { return *_microphoneSender; }
    QString speakerStreamId() const { return _speakerStreamId; }
    QString microphoneStreamId() const { return _microphoneStreamId; }
    // The tone the last playRingtone asked for (a RingToneTypes value), or -1.
    int lastRingTone() const { return _lastTone; }

signals:
    void UseSpeakerChanged(bool oldValue, bool newValue);

protected:
    // The REST client's dial-plan culture, which picks the ring-back cadence.
    virtual QString dialPlanCulture() const;

private:
    void initialiseMicrophone(const Preferences& preferences);
    platform::media::Microphone* getMicrophone(bool useEnhanced);
    platform::media::Microphone* configureMicrophone(const Preferences* preferences);
    void bindMicrophoneStream(bool closeStreams);
    // Publishes the microphone on the call's stream again (closing the old one first when asked),
    // keeping a muted call's new stream held.
    void republishMicrophone(bool closeFirst);
    void onMicrophonePermissionChanged(platform::Event& event);
    void applySpeaker(bool on, bool notify);
    void onStreamFailed();
    void reportAudioError();
    QString currentCallId() const;
    AudioManager& native() const;
    const Preferences* appliedPreferences() const;

    ISoftphone& _owner;
    ISIPCallHandler* _sip = nullptr;
    IConnectionManager* _connection;
    std::unique_ptr<SpeakerReceiver> _speakerReceiver;
    std::unique_ptr<MicrophoneSender> _microphoneSender;
    QString _speakerStreamId;
    QString _microphoneStreamId;
    QPointer<platform::media::Microphone> _mic;
    bool _microphoneIsEnhanced = true;
    std::optional<Preferences> _preferencesCopy;
    bool _useSpeaker = false;
    double _micGain = 35;
    QString _currentMode;
    eRingToneMapper _ringToneMapper;
    int _lastTone = -1;
    // While a call's streams are being bound, a failure is told once, with the missing microphone.
    bool _bindingStreams = false;
    bool _bindingFailed = false;
    // The call whose audio failure the user has been told of.
    QString _audioErrorCallId;
    // Owns the listener on the microphone awaiting a permission answer.
    std::unique_ptr<QObject> _permissionListening;
};
