#pragma once

#include "platform/ane/NativeSide.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class QMediaDevices;

namespace platform::ane::host {

class TonePlayer;

// The audio manager's native side on this machine. Tones loop through Qt Multimedia on the
// default output; the output devices come from QMediaDevices, and an external one (headset,
// Bluetooth, USB) appearing or going away is reported as a device status. A desktop has no
// cellular radio, so the phone is always idle. Audio focus, call-audio routing, proximity and
// vibration have nothing to drive here: they are recorded and logged.
class HostAudioManager : public NativeSide {
public:
    static inline const QString ExtensionId = QStringLiteral("net.veltro.audioManager");
    static inline const QString DeviceStatusCode = QStringLiteral("AudioOutputDeviceStatus");
    static inline const QString HeadsetConnected = QStringLiteral("DEVICE_HEADSET_CONNECTED");
    static inline const QString HeadsetDisconnected = QStringLiteral("DEVICE_HEADSET_DISCONNECTED");
    static inline const QString PlaybackStatusCode = QStringLiteral("AudioPlaybackStatus");
    static inline const QString PlaybackFailed = QStringLiteral("PLAYBACK_FAILED");
    static inline const QString PhoneIdle = QStringLiteral("CALL_STATE_IDLE");

    // One audio output as this side judges it.
    struct Output {
        QByteArray id;
        QString description;
    };

    HostAudioManager();
    ~HostAudioManager() override;

    // A headset, Bluetooth or USB output, judged by the names the sound server gives it.
    static bool isExternal(const Output& output);
    // The statuses to report when the outputs change from before to after.
    static QStringList statusesFor(const QList<Output>& before, const QList<Output>& after);
    static QList<Output> currentOutputs();

    bool watchingDevices() const { return _devices != nullptr; }
    bool callAudioConnected() const { return _callAudio; }
    bool hasAudioFocus() const { return _focus; }
    bool proximityActive() const { return _proximity; }
    bool optimizationsDisabled() const { return _optimizationsDisabled; }
    const QList<int>& vibrations() const { return _vibrations; }
    bool tonePlaying() const;
    bool toneSounding() const;
    QString toneError() const;

private:
    void startWatching();
    void outputsChanged();
    QVariant playAudio(const QVariantList& args);

    std::unique_ptr<QObject> _owner;  // parent of the Qt objects, so they go with this side
    QMediaDevices* _devices = nullptr;
    TonePlayer* _tone = nullptr;
    QList<Output> _outputs;
    bool _callAudio = false;
    bool _focus = false;
    bool _proximity = false;
    bool _optimizationsDisabled = false;
    QList<int> _vibrations;
};

} // namespace platform::ane::host
