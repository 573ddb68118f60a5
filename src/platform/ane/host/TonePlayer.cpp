#include "platform/ane/host/TonePlayer.h"

#include <QAudioFormat>
#include <QAudioOutput>
#include <QAudioSink>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMediaPlayer>
#include <QUrl>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <optional>

namespace platform::ane::host {

namespace {

struct PcmTone {
    QAudioFormat format;
    QByteArray data;
};

// Reads a RIFF/WAVE file of integer PCM (8, 16 or 32 bits) or 32-bit float samples.
std::optional<PcmTone> readWav(const QString& filePath, QString* error) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("the tone could not be read");
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        *error = QStringLiteral("not a WAV file");
        return std::nullopt;
    }
    std::optional<QAudioFormat> format;
    QByteArray data;
    bool haveData = false;
    qsizetype pos = 12;
    while (pos + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + pos + 4);
        const qsizetype body = pos + 8;
        if (size > static_cast<quint64>(bytes.size() - body)) break;
        if (id == "fmt " && size >= 16) {
            const auto* p = bytes.constData() + body;
            const quint16 tag = qFromLittleEndian<quint16>(p);
            const quint16 channels = qFromLittleEndian<quint16>(p + 2);
            const quint32 rate = qFromLittleEndian<quint32>(p + 4);
            const quint16 bits = qFromLittleEndian<quint16>(p + 14);
            quint16 kind = tag;
            if (tag == 0xFFFE && size >= 26) kind = qFromLittleEndian<quint16>(p + 24);  // extensible: sub-format
            QAudioFormat f;
            f.setChannelCount(channels);
            f.setSampleRate(static_cast<int>(rate));
            if (kind == 1 && bits == 8) f.setSampleFormat(QAudioFormat::UInt8);
            else if (kind == 1 && bits == 16) f.setSampleFormat(QAudioFormat::Int16);
            else if (kind == 1 && bits == 32) f.setSampleFormat(QAudioFormat::Int32);
            else if (kind == 3 && bits == 32) f.setSampleFormat(QAudioFormat::Float);
            if (f.isValid() && channels > 0) format = f;
        } else if (id == "data") {
            data = bytes.mid(body, size);
            haveData = true;
        }
        pos = body + size + (size & 1);
    }
    if (!format) {
        *error = QStringLiteral("unsupported WAV format");
        return std::nullopt;
    }
    const int frame = format->bytesPerFrame();
    data.truncate(data.size() - data.size() % frame);
    if (!haveData || data.isEmpty()) {
        *error = QStringLiteral("the WAV file holds no sound");
        return std::nullopt;
    }
    return PcmTone{*format, data};
}

// The tone's samples for the sink to pull, from the start again when looping.
class LoopingPcm : public QIODevice {
public:
    LoopingPcm(QByteArray pcm, bool loop, QObject* parent) : QIODevice(parent), _pcm(std::move(pcm)), _loop(loop) {}

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return (_loop ? _pcm.size() : _pcm.size() - _pos) + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* out, qint64 max) override {
        qint64 done = 0;
        while (done < max) {
            if (_pos >= _pcm.size()) {
                if (!_loop) break;
                _pos = 0;
            }
            const qint64 n = std::min<qint64>(max - done, _pcm.size() - _pos);
            std::memcpy(out + done, _pcm.constData() + _pos, static_cast<size_t>(n));
            _pos += n;
            done += n;
        }
        return done;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray _pcm;
    bool _loop;
    qint64 _pos = 0;
};

} // namespace

TonePlayer::TonePlayer(QObject* parent) : QObject(parent) {}

TonePlayer::~TonePlayer() { release(); }

bool TonePlayer::isWav(const QString& filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

bool TonePlayer::isSounding() const {
    if (_sink) return _sink->state() == QAudio::ActiveState;
    if (_player) return _player->playbackState() == QMediaPlayer::PlayingState;
    return false;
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
    const bool started = isWav(filePath) ? playWav(filePath, volume, loop, device)
                                         : playMedia(filePath, volume, loop, device);
    if (!started) {
        release();
        return false;
    }
    _playing = true;
    return true;
}

bool TonePlayer::playWav(const QString& filePath, float volume, bool loop, const QAudioDevice& device) {
    std::optional<PcmTone> tone = readWav(filePath, &_error);
    if (!tone) return false;
    if (!device.isFormatSupported(tone->format)) {
        _error = QStringLiteral("the output device cannot play this WAV format");
        return false;
    }
    _sink = new QAudioSink(device, tone->format, this);
    _sink->setVolume(volume);
    _pcm = new LoopingPcm(std::move(tone->data), loop, this);
    _pcm->open(QIODevice::ReadOnly);
    connect(_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        if (!_sink) return;
        if (_sink->error() != QAudio::NoError && _sink->error() != QAudio::UnderrunError) {
            fail(QStringLiteral("the output device stopped the tone"));
        } else if (state == QAudio::IdleState) {
            _playing = false;  // a tone that does not loop ends by itself
        }
    });
    _sink->start(_pcm);
    if (_sink->error() != QAudio::NoError || _sink->state() == QAudio::StoppedState) {
        _error = QStringLiteral("the output device refused the tone");
        return false;
    }
    return true;
}

bool TonePlayer::playMedia(const QString& filePath, float volume, bool loop, const QAudioDevice& device) {
    const QUrl url = filePath.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + filePath)
                                                           : QUrl::fromLocalFile(QFileInfo(filePath).absoluteFilePath());
    _output = new QAudioOutput(device, this);
    _output->setVolume(volume);
    _player = new QMediaPlayer(this);
    _player->setAudioOutput(_output);
    connect(_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& text) {
        fail(text.isEmpty() ? QStringLiteral("playback error") : text);
    });
    connect(_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia) _playing = false;
        if (status == QMediaPlayer::InvalidMedia) fail(QStringLiteral("the tone is not playable media"));
    });
    _player->setLoops(loop ? QMediaPlayer::Infinite : QMediaPlayer::Once);
    _player->setSource(url);
    if (_player->error() != QMediaPlayer::NoError) {
        _error = _player->errorString().isEmpty() ? QStringLiteral("playback error") : _player->errorString();
        return false;
    }
    _player->play();
    return true;
}

void TonePlayer::stop() {
    _playing = false;
    release();
}

void TonePlayer::fail(const QString& reason) {
    if (!_playing) return;
    _playing = false;
    _error = reason;
    // Released on a later turn: this runs inside the sink's or the player's own signal.
    if (_sink) {
        _sink->disconnect(this);
        _sink->stop();
    }
    if (_player) {
        _player->disconnect(this);
        _player->stop();
    }
    Q_EMIT failed(reason);
}

void TonePlayer::release() {
    if (_sink) {
        _sink->disconnect(this);
        _sink->stop();
        _sink->deleteLater();
        _sink = nullptr;
    }
    if (_pcm) {
        _pcm->deleteLater();
        _pcm = nullptr;
    }
    if (_player) {
        _player->disconnect(this);
        _player->stop();
        _player->deleteLater();
        _player = nullptr;
    }
    if (_output) {
        _output->deleteLater();
        _output = nullptr;
    }
}

} // namespace platform::ane::host
