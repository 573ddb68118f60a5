#pragma once

#include "platform/events/EventDispatcher.h"
#include "platform/logging/Log.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

namespace platform::ane {
class ExtensionContext;
class StatusEvent;
} // namespace platform::ane

// The bridge to the audio-manager extension: call audio, audio focus, output device, ring
// tones, vibration, proximity and the phone's cellular call state. The first instance makes the
// one extension context and hears its device reports, each dispatched as an AudioManagerEvent.
// Without a context every operation does nothing and answers false or the empty text.
class AudioManager : public platform::EventDispatcher {
public:
    static inline const QString ExtensionId = QStringLiteral("net.veltro.audioManager");

    AudioManager();
    ~AudioManager() override;

    const platform::logging::Logger& log;

    void connectToDevice();
    void disconnectFromDevice();
    void outputDeviceSelection();
    bool hasExtenalDevice();
    void requestAudioFocus();
    void releaseAudioFocus();
    void stopAudio();
    bool playAudio(const QString& audioFile, double vol, bool loop, bool useSpeaker, int mode);
    void disableOptimizations();
    void onCallVibrateStart(int duration);
    QString getPhoneState();
    void onProximityStart();
    void onProximityStop();
    void removeListener();

private:
    static bool hasContext();
    QVariant call(const QString& functionName, const QVariantList& args = QVariantList());
    void onStatus(const platform::ane::StatusEvent& event);

    static std::shared_ptr<platform::ane::ExtensionContext> _extContext;
    // Owns this instance's listener on the shared context, which outlives the instance.
    std::unique_ptr<QObject> _listening;
};
