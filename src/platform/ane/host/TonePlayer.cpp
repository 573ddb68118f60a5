/*
 * Turns a sound file into PCM held in memory and feeds it to a QAudioSink through a device that
 * can start over at its end. WAV files are parsed and started within play(); other files go
 * through QAudioDecoder, whose finished signal leads to decoded() and from there to the same
 * startSink(). The _playing flag ties these paths together: failures before it is set come back as
 * play()'s result, later ones go through fail(). Sink, decoder and their sources are taken down by
 * release(), which stop(), the destructor and a refused play() share.
 */
#include "platform/ane/host/TonePlayer.h"

#include "platform/runtime/Timer.h"

#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QAudioFormat>
#include <QAudioSink>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMediaDevices>
#include <QUrl>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <optional>

namespace platform::ane::host {

namespace {

// A tone is a few seconds; this bounds what a long or hostile file can make us hold (about three
// minutes of 48 kHz stereo float).
constexpr qsizetype MaxDecodedBytes = 64 * 1024 * 1024;

// How often a playing tone checks that an output is left to carry it.
constexpr int OutputWatchMs = 500;

// As readWav returns it, data is never empty and holds whole frames only.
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
    // Chunks begin after the 12-byte RIFF header; each has a 4-byte name, a 4-byte little-endian
    // size and then its body.
    qsizetype pos = 12;
    while (pos + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + pos + 4);
        const qsizetype body = pos + 8;
        // A chunk that claims more bytes than the file has left ends the scan, and none of its
        // content is used.
        if (size > static_cast<quint64>(bytes.size() - body)) break;
        // The fields read below reach up to byte 16 of the chunk, hence the minimum size.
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
            // Kind 1 is integer PCM and kind 3 is float. Other combinations, such as 24-bit
            // samples, leave the sample format unknown, so the format is invalid and is not taken
            // over.
            if (kind == 1 && bits == 8) f.setSampleFormat(QAudioFormat::UInt8);
            else if (kind == 1 && bits == 16) f.setSampleFormat(QAudioFormat::Int16);
            else if (kind == 1 && bits == 32) f.setSampleFormat(QAudioFormat::Int32);
            else if (kind == 3 && bits == 32) f.setSampleFormat(QAudioFormat::Float);
            if (f.isValid() && channels > 0) format = f;
        } else if (id == "data") {
            data = bytes.mid(body, size);
            haveData = true;
        }
        // Chunks are padded to an even length: a body at 44 with size 5 puts the next chunk at 44
        // + 5 + 1 = 50.
        pos = body + size + (size & 1);
    }
    if (!format) {
        *error = QStringLiteral("unsupported WAV format");
        return std::nullopt;
    }
    const int frame = format->bytesPerFrame();
    // Cuts off an incomplete last frame. With 16-bit stereo a frame is 4 bytes, so 4003 bytes
    // become 4000. Done after the scan, when the format is known wherever its chunk stood.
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
    // A looping tone must not be empty: readData would then never advance. Both readWav and
    // decoded() turn empty sound away before it gets here.
    LoopingPcm(QByteArray pcm, bool loop, QObject* parent) : QIODevice(parent), _pcm(std::move(pcm)), _loop(loop) {}

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        // A looping tone reports its full length at any position, so it never seems to run out.
        return (_loop ? _pcm.size() : _pcm.size() - _pos) + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* out, qint64 max) override {
        qint64 done = 0;
        // Fills the whole request across the seam, without a gap. With 10 bytes of tone, position
        // 8 and a request for 6, it copies 2, wraps to 0 and copies 4 more.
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
        // Without looping the result is 0 once the tone is used up, and the sink then goes idle.
        return done;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray _pcm;
    bool _loop;
    qint64 _pos = 0;
};

} // namespace

TonePlayer::TonePlayer(QObject* parent) : QObject(parent), _outputWatch(new platform::Timer(OutputWatchMs, 0, this)) {
    // The sound server moves a tone to another output when its own goes; with none left it kills
    // the stream without the sink noticing (no state change, no error, no device-change signal
    // here), so the tone would count as playing forever. A playing tone looks for that itself.
    connect(_outputWatch, &platform::Timer::timer, this, [this] {
        if (_playing && _sink && QMediaDevices::audioOutputs().isEmpty()) fail(QStringLiteral("no audio output is left"));
    });
}

// Disconnects the sink and the decoder while the members still exist, so no late signal reaches a
// half-destroyed player.
TonePlayer::~TonePlayer() { release(); }

// Judges by the first 12 bytes and not by the file name, so a WAV file with another extension
// still takes the direct path.
bool TonePlayer::isWav(const QString& filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

// False while a tone is still being decoded, although isPlaying() is already true then.
bool TonePlayer::isSounding() const { return _sink && _sink->state() == QAudio::ActiveState; }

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
    // Kept as members because a decoded tone opens its sink only after play() has returned.
    _device = device;
    _volume = volume;
    _loop = loop;
    bool started = false;
    if (isWav(filePath)) {
        std::optional<PcmTone> tone = readWav(filePath, &_error);
        started = tone && startSink(tone->format, std::move(tone->data));
    } else {
        started = decodeMedia(filePath);
    }
    if (!started) {
        release();
        return false;
    }
    // Set last: until here fail() does nothing, so a start that goes wrong is reported by the
    // return value alone and not by failed() as well.
    _playing = true;
    return true;
}

// May return false with a sink and its source already created; the caller must clean up, play()
// through release() and decoded() through fail().
bool TonePlayer::startSink(const QAudioFormat& format, QByteArray pcm) {
    if (!_device.isFormatSupported(format)) {
        _error = QStringLiteral("the output device cannot play this sound format");
        return false;
    }
    _sink = new QAudioSink(_device, format, this);
    _sink->setVolume(_volume);
    _pcm = new LoopingPcm(std::move(pcm), _loop, this);
    _pcm->open(QIODevice::ReadOnly);
    connect(_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        if (!_sink) return;
        // An underrun only means the sink ran short of data, which also happens at the end of a
        // tone, so it does not count as a failure.
        if (_sink->error() != QAudio::NoError && _sink->error() != QAudio::UnderrunError) {
            fail(QStringLiteral("the output device stopped the tone"));
        } else if (state == QAudio::IdleState && !_loop) {
            _playing = false;  // a tone that does not loop ends by itself
        }
    });
    _sink->start(_pcm);
    // Catches a device that refuses straight away, when play() has not yet set _playing and the
    // handler above could not report it.
    if (_sink->error() != QAudio::NoError || _sink->state() == QAudio::StoppedState) {
        _error = QStringLiteral("the output device refused the tone");
        return false;
    }
    _outputWatch->start();
    return true;
}

// True means only that decoding has begun; no sound is heard until decoded() opens the sink.
bool TonePlayer::decodeMedia(const QString& filePath) {
    _decoder = new QAudioDecoder(this);
    if (!_decoder->isSupported()) {
        _error = QStringLiteral("no audio decoder on this system");
        return false;
    }
    // An invalid format marks that no buffer has arrived yet. The first buffer sets it, and later
    // ones must match, since the sink is opened with a single format.
    _decodedFormat = QAudioFormat();
    _decodedPcm.clear();
    // Decoded straight to what the output prefers: the decoder converts and resamples, and a
    // file whose own samples Qt cannot describe (big-endian, say) still plays.
    QAudioFormat wanted = _device.preferredFormat();
    wanted.setSampleFormat(QAudioFormat::Int16);
    // If the device names no usable format, the decoder keeps its own choice and startSink()
    // checks the outcome.
    if (wanted.isValid()) _decoder->setAudioFormat(wanted);
    connect(_decoder, &QAudioDecoder::bufferReady, this, [this] {
        if (!_decoder) return;
        while (_decoder && _decoder->bufferAvailable()) {
            const QAudioBuffer buffer = _decoder->read();
            if (!buffer.isValid()) continue;
            if (!_decodedFormat.isValid()) _decodedFormat = buffer.format();
            if (buffer.format() != _decodedFormat) {
                fail(QStringLiteral("the tone changes its sound format"));
                return;
            }
            // Checked before appending, so the collected sound never grows past the limit.
            if (_decodedPcm.size() + buffer.byteCount() > MaxDecodedBytes) {
                fail(QStringLiteral("the tone is too long to hold"));
                return;
            }
            _decodedPcm.append(buffer.constData<char>(), buffer.byteCount());
        }
    });
    connect(_decoder, &QAudioDecoder::finished, this, [this] { decoded(); });
    connect(_decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), this, [this](QAudioDecoder::Error) {
        const QString text = _decoder ? _decoder->errorString() : QString();
        fail(text.isEmpty() ? QStringLiteral("the tone could not be decoded") : QStringLiteral("the tone could not be decoded: ") + text);
    });
    if (filePath.startsWith(QLatin1Char(':'))) {
        // The decoder cannot open the application's resources by name: it reads them from a device.
        auto* file = new QFile(filePath, this);
        // The decoder reads from this file while it works, so it is kept until the decoder is let
        // go.
        _encoded = file;
        if (!file->open(QIODevice::ReadOnly)) {
            _error = QStringLiteral("the tone could not be read");
            return false;
        }
        _decoder->setSourceDevice(file);
    } else {
        _decoder->setSource(QUrl::fromLocalFile(QFileInfo(filePath).absoluteFilePath()));
    }
    if (_decoder->error() != QAudioDecoder::NoError) {
        _error = _decoder->errorString().isEmpty() ? QStringLiteral("the tone could not be decoded") : _decoder->errorString();
        return false;
    }
    _decoder->start();
    return true;
}

void TonePlayer::decoded() {
    if (!_playing || !_decoder) return;
    // Taken apart on a later turn: this runs inside the decoder's own signal.
    _decoder->disconnect(this);
    _decoder->deleteLater();
    _decoder = nullptr;
    if (_encoded) {
        _encoded->deleteLater();
        _encoded = nullptr;
    }
    // Moved out of the members first, so they are empty again before the sink starts or fail() is
    // called.
    const QAudioFormat format = _decodedFormat;
    QByteArray pcm = std::move(_decodedPcm);
    _decodedPcm.clear();
    if (format.isValid()) pcm.truncate(pcm.size() - pcm.size() % format.bytesPerFrame());
    if (!format.isValid() || pcm.isEmpty()) {
        fail(QStringLiteral("the tone holds no sound"));
        return;
    }
    if (!startSink(format, std::move(pcm))) {
        // Copied because fail() takes a reference: a slot on failed() that calls play() clears
        // _error while the signal is still being delivered.
        const QString reason = _error;
        fail(reason);
    }
}

// Ends the tone without emitting failed(), and leaves error() and filePath() as they were.
void TonePlayer::stop() {
    _playing = false;
    release();
}

void TonePlayer::fail(const QString& reason) {
    // Lets only the first failure of a tone through, so failed() is emitted at most once per
    // play().
    if (!_playing) return;
    _playing = false;
    _error = reason;
    _outputWatch->stop();
    // Released on a later turn: this runs inside the sink's or the decoder's own signal.
    if (_sink) {
        _sink->disconnect(this);
        _sink->stop();
    }
    if (_decoder) {
        _decoder->disconnect(this);
        _decoder->stop();
    }
    _decodedPcm.clear();
    // Emitted last, when the player is already marked as stopped, so a slot may call play() again
    // at once. Sink and decoder stay allocated until the next release().
    Q_EMIT failed(reason);
}

// May be called repeatedly and from within a signal handler: null pointers are skipped, and
// objects are deleted later, not on the spot. Each is disconnected before it is stopped so that
// stopping does not call back in here, and the sink and the decoder go before the sources they
// read from.
void TonePlayer::release() {
    _outputWatch->stop();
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
    if (_decoder) {
        _decoder->disconnect(this);
        _decoder->stop();
        _decoder->deleteLater();
        _decoder = nullptr;
    }
    if (_encoded) {
        _encoded->deleteLater();
        _encoded = nullptr;
    }
    _decodedPcm.clear();
}

} // namespace platform::ane::host
