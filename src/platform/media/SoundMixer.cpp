/*
 * Keeps the sound settings in one process-wide State and gives them back on request; the setters
 * reach no audio device, and the order of calls does not matter.
 */
#include "platform/media/SoundMixer.h"

#include "platform/logging/Log.h"

namespace platform::media {

namespace {

struct State {
    bool speakerphone = false;
    QString mode = QString::fromLatin1(SoundMixer::MEDIA);
    double volume = 1;
    double pan = 0;
};

// Built at the first call, so use during static initialisation still finds the defaults.
State& state() {
    static State s;
    return s;
}

const logging::Logger& log() { return logging::Log::getLogger(QStringLiteral("media")); }

} // namespace

bool SoundMixer::speakerphoneForVoice() { return state().speakerphone; }

void SoundMixer::setSpeakerphoneForVoice(bool on) {
    state().speakerphone = on;
    log().info(QStringLiteral("SoundMixer: voice to the ") + (on ? QStringLiteral("loudspeaker") : QStringLiteral("earpiece")) +
               QStringLiteral(" (one output on this machine)"));
}

QString SoundMixer::audioPlaybackMode() { return state().mode; }

void SoundMixer::setAudioPlaybackMode(const QString& mode) {
    state().mode = mode;
    log().info(QStringLiteral("SoundMixer: playback mode ") + mode);
}

double SoundMixer::volume() { return state().volume; }
double SoundMixer::pan() { return state().pan; }

// Both values are kept as given, without clamping: a volume of 1.5 reads back as 1.5.
void SoundMixer::setSoundTransform(double volume, double pan) {
    state().volume = volume;
    state().pan = pan;
}

void SoundMixer::reset() { state() = State(); }

} // namespace platform::media
