/*
 * Implements IAudio without touching a sound device. Many of the requests append a line to log in
 * the order they come, others do nothing, and the queries give fixed answers or the value of a
 * public field. callStarted and callStopped set and clear the stream names that streamNamesMatch
 * compares, and mute sets what IsMuted returns.
 */
#pragma once

#include "IAudio.h"

#include <QString>
#include <QStringList>

namespace support {

// Stands in for the softphone's audio handler: records each request as a short line
// ("callStopped", "callStarted spk mic", "mute true", ...) and remembers the streams started,
// so streamNamesMatch answers as the real handler would.
class RecordingAudio : public IAudio {
public:
    bool initialise() override { return false; }
    void setSip(ISIPCallHandler*) override {}
    // Reports success but leaves the stream names and the mute state as they were.
    bool reset(const QString& callId) override {
        log << QStringLiteral("reset ") + callId;
        return true;
    }
    void applyPreferences(const Preferences&) override {}
    void resetMicGain(double) override {}
    void sipConnected() override { log << QStringLiteral("sipConnected"); }
    bool UseSpeaker() const override { return false; }
    void setUseSpeaker(bool) override {}
    void setForceUseSpeaker(bool) override {}
    void checkVolumeLevel(const QString&) override {}
    bool MicEnabled() const override { return true; }
    bool IsMuted() const override { return muted; }
    void mute(bool isMuted) override {
        muted = isMuted;
        log << (isMuted ? QStringLiteral("mute true") : QStringLiteral("mute false"));
    }
    void callHeld(bool) override { log << QStringLiteral("callHeld"); }
    void callResumed(bool) override { log << QStringLiteral("callResumed"); }
    // Neither logged nor remembered: streams connected this way do not make streamNamesMatch true.
    void connectAudioStreams(const QString&, const QString&, bool) override {}
    bool streamNamesMatch(const QString& speaker, const QString& microphone) const override {
        // Without the check for an empty name, two empty arguments would match after callStopped
        // has cleared both fields.
        return !speakerStream.isEmpty() && speaker == speakerStream && microphone == microphoneStream;
    }
    void callStarted(const Preferences*, const QString& speaker, const QString& microphone) override {
        speakerStream = speaker;
        microphoneStream = microphone;
        log << QStringLiteral("callStarted ") + speaker + QLatin1Char(' ') + microphone;
    }
    void callStopped() override {
        speakerStream.clear();
        microphoneStream.clear();
        log << QStringLiteral("callStopped");
    }
    bool isDeviceConnected() const override { return false; }
    void requestAudioFocus() override { log << QStringLiteral("requestAudioFocus"); }
    void openAudioSelector() override {}
    // The direction is logged as its number, so playRingtone(1) gives "playRingtone 1".
    void playRingtone(int direction) override { log << QStringLiteral("playRingtone ") + QString::number(direction); }
    void stopRingTone() override { log << QStringLiteral("stopRingTone"); }
    void toggleSpeakerMode() override {}
    bool devicesPresent() const override { return devices; }

    QStringList log;
    // A test sets this to false to play a machine without audio devices.
    bool devices = true;
    QString speakerStream;
    QString microphoneStream;
    bool muted = false;
};

} // namespace support
