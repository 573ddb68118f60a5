#pragma once

#include <QString>

namespace platform::media {

// The phone's sound mixer as the softphone drives it: whether voice goes to the loudspeaker, the
// playback mode (voice for calls, media for tones) and the global volume and pan. A desktop has
// one output for earpiece and loudspeaker alike, so the host keeps the settings, logs each
// change and applies the volume to nothing; whoever asks (the call screen, tests) reads them back.
class SoundMixer {
public:
    SoundMixer() = delete;

    static constexpr const char VOICE[] = "voice";
    static constexpr const char MEDIA[] = "media";

    static bool speakerphoneForVoice();
    static void setSpeakerphoneForVoice(bool on);
    static QString audioPlaybackMode();
    static void setAudioPlaybackMode(const QString& mode);
    static double volume();
    static double pan();
    static void setSoundTransform(double volume, double pan);

    // Back to the state of a new process: earpiece, media mode, volume 1, pan 0. Tests only.
    static void reset();
};

} // namespace platform::media
