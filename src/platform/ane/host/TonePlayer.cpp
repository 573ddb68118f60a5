#include "platform/ane/host/TonePlayer.h"

#include <QAudioOutput>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>

namespace platform::ane::host {

TonePlayer::TonePlayer(QObject* parent) : QObject(parent) {}

TonePlayer::~TonePlayer() { release(); }

bool TonePlayer::isWav(const QString& filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

bool TonePlayer::play(const QString& filePath, float volume, bool loop, const QAudioDevice& device) {
    stop();
    _error.clear();
    _filePath = filePath;
    if (filePath.isEmpty() || !QFileInfo(filePath).isFile()) {
        _error = QStringLiteral("no sound file at ") + filePath;
        return false;
    }
    if (device.isNull()) {
        _error = QStringLiteral("no audio output device");
        return false;
    }
    const QUrl url = filePath.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + filePath)
                                                           : QUrl::fromLocalFile(QFileInfo(filePath).absoluteFilePath());
    if (isWav(filePath)) {
        _effect = new QSoundEffect(device, this);
        connect(_effect, &QSoundEffect::statusChanged, this, [this] {
            if (_effect && _effect->status() == QSoundEffect::Error) fail(QStringLiteral("the tone could not be played"));
        });
        connect(_effect, &QSoundEffect::playingChanged, this, [this] {
            // A tone that is not looping ends by itself.
            if (_effect && !_effect->isPlaying() && _effect->loopsRemaining() == 0 &&
                _effect->status() == QSoundEffect::Ready)
                _playing = false;
        });
        _effect->setLoopCount(loop ? QSoundEffect::Infinite : 1);
        _effect->setVolume(volume);
        _effect->setSource(url);
        if (_effect->status() == QSoundEffect::Error) {
            _error = QStringLiteral("the tone could not be loaded");
            release();
            return false;
        }
        _effect->play();
    } else {
        _output = new QAudioOutput(device, this);
        _output->setVolume(volume);
        _player = new QMediaPlayer(this);
        _player->setAudioOutput(_output);
        connect(_player, &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error, const QString& text) { fail(text.isEmpty() ? QStringLiteral("playback error") : text); });
        connect(_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia) _playing = false;
            if (status == QMediaPlayer::InvalidMedia) fail(QStringLiteral("the tone is not playable media"));
        });
        _player->setLoops(loop ? QMediaPlayer::Infinite : QMediaPlayer::Once);
        _player->setSource(url);
        if (_player->error() != QMediaPlayer::NoError) {
            _error = _player->errorString().isEmpty() ? QStringLiteral("playback error") : _player->errorString();
            release();
            return false;
        }
        _player->play();
    }
    _playing = true;
    return true;
}

void TonePlayer::stop() {
    _playing = false;
    release();
}

void TonePlayer::fail(const QString& reason) {
    if (!_playing && !_error.isEmpty()) return;
    _playing = false;
    _error = reason;
    // Not released here: this runs inside the player's own signal.
    if (_effect) _effect->stop();
    if (_player) _player->stop();
    Q_EMIT failed(reason);
}

void TonePlayer::release() {
    if (_effect) {
        _effect->stop();
        _effect->disconnect(this);
        _effect->deleteLater();
        _effect = nullptr;
    }
    if (_player) {
        _player->stop();
        _player->disconnect(this);
        _player->deleteLater();
        _player = nullptr;
    }
    if (_output) {
        _output->deleteLater();
        _output = nullptr;
    }
}

} // namespace platform::ane::host
