#pragma once

#include <QString>

class ISIPCallHandler;
struct Preferences;

// The softphone's audio handler as the call handler and the facade hold it: streams, ring tones,
// speaker, microphone and mute.
class IAudio {
public:
    virtual ~IAudio() = default;

    virtual bool initialise() = 0;
    virtual void setSip(ISIPCallHandler* handler) = 0;
    virtual bool reset(const QString& callId) = 0;
    virtual void applyPreferences(const Preferences& prefs) = 0;
    virtual void resetMicGain(double gain) = 0;
    virtual void sipConnected() = 0;
    virtual bool UseSpeaker() const = 0;
    virtual void setUseSpeaker(bool on) = 0;
    virtual void setForceUseSpeaker(bool on) = 0;
    virtual void checkVolumeLevel(const QString& stream) = 0;
    virtual bool MicEnabled() const = 0;
    virtual bool IsMuted() const = 0;
    virtual void mute(bool isMuted) = 0;
    virtual void callHeld(bool isCallKit = false) = 0;
    virtual void callResumed(bool isCallKit = false) = 0;
    virtual void connectAudioStreams(const QString& speakerStreamId, const QString& microphoneStreamId,
                                     bool closeStreams = true) = 0;
    virtual bool streamNamesMatch(const QString& speakerStreamName, const QString& microphoneStreamName) const = 0;
    virtual void callStarted(const Preferences* preferences, const QString& speakerStreamId,
                             const QString& microphoneStreamId) = 0;
    virtual void callStopped() = 0;
    virtual bool isDeviceConnected() const = 0;
    virtual void requestAudioFocus() = 0;
    virtual void openAudioSelector() = 0;
    virtual void playRingtone(int direction) = 0;
    virtual void stopRingTone() = 0;
    virtual void toggleSpeakerMode() = 0;
    // Whether the device has both a microphone and an output to play a call's far end on.
    virtual bool devicesPresent() const = 0;
};
