/*
 * Plays a Speex voice stream through a jitter buffer that separates the pace of arrival from the
 * pace of playing. Packets are decoded on arrival and stored as PCM frames by timestamp; the
 * output then pulls one frame at a time through readFrame, which gives silence where none is due.
 * The output is a PulseStream where that is usable, otherwise a QAudioSink reading from a
 * PlayerDevice. Packets may be pushed before start, and stop leaves the jitter buffer as it is.
 */
#include "platform/media/SpeexPlayer.h"

#include "platform/logging/Log.h"
#include "platform/media/Microphone.h"
#include "platform/media/PlayerDevice.h"
#include "platform/media/PulseStream.h"
#include "platform/media/SpeexCodec.h"
#include "platform/runtime/Clock.h"

#include <QAudioSink>
#include <QMediaDevices>
#include <QPointer>
#include <cmath>
#include <speex/speex_jitter.h>

namespace platform::media {

namespace {
const logging::Logger& logger() { return logging::Log::getLogger(QStringLiteral("platform.media")); }
}

SpeexPlayer::SpeexPlayer(int rateHz, QObject* parent)
    : QObject(parent), _codec(std::make_unique<SpeexCodec>(rateHz)), _rate(_codec->rateHz()) {
    // The step is in milliseconds, so timestamps and spans given to the buffer are milliseconds
    // too, not samples.
    _jitter = jitter_buffer_init(kFrameMs);
    int margin = 0;
    jitter_buffer_ctl(static_cast<JitterBuffer*>(_jitter), JITTER_BUFFER_SET_MARGIN, &margin);
}

// The output goes first because it pulls frames from the jitter buffer.
SpeexPlayer::~SpeexPlayer() {
    stop();
    jitter_buffer_destroy(static_cast<JitterBuffer*>(_jitter));
}

int SpeexPlayer::frameSamples() const { return _codec->frameSamples(); }

int SpeexPlayer::bufferedFrames() const {
    spx_int32_t n = 0;
    jitter_buffer_ctl(static_cast<JitterBuffer*>(_jitter), JITTER_BUFFER_GET_AVALIABLE_COUNT, &n);
    return n;
}

void SpeexPlayer::pushPacket(const QByteArray& payload, quint32 timestampMs) {
    // The high four bits of the first byte name the codec: 0xB2 gives 11 and passes. A lone tag
    // byte carries no audio and is dropped.
    if (payload.size() < 2 || (quint8(payload[0]) >> 4) != 11) return;  // Speex only
    std::vector<qint16> pcm = _codec->decode(payload.mid(1));
    const int n = frameSamples();
    const int frames = static_cast<int>(pcm.size()) / n;
    const qint64 now = Clock::elapsedMs();
    ++_packets;
    for (int f = 0; f < frames; ++f) {
        // Each frame of a packet gets its own timestamp: with 20 ms frames, a packet stamped 100
        // stores frames at 100 and 120. The buffer copies the samples, since no destroy callback
        // is set, so pcm may go away afterwards.
        JitterBufferPacket p{};
        p.data = reinterpret_cast<char*>(pcm.data() + f * n);
        p.len = static_cast<spx_uint32_t>(n * 2);
        p.timestamp = timestampMs + static_cast<spx_uint32_t>(f * kFrameMs);
        p.span = kFrameMs;
        jitter_buffer_put(static_cast<JitterBuffer*>(_jitter), &p);
        _arrivals.emplace_back(p.timestamp, now);
    }
    // Only the newest 64 arrivals are kept; a frame played after its entry has gone leaves the
    // last measured delay unchanged.
    if (_arrivals.size() > 64) _arrivals.erase(_arrivals.begin(), _arrivals.end() - 64);
    std::vector<qint16> discard(static_cast<size_t>(n));
    // Frames over the limit are taken out as if played, get and then tick, which bounds the delay
    // after a burst. When the buffer has nothing due the trimming ends, and the next packet tries
    // again.
    while (bufferedFrames() > kMaxBufferedFrames) {
        JitterBufferPacket p{};
        p.data = reinterpret_cast<char*>(discard.data());
        p.len = static_cast<spx_uint32_t>(n * 2);
        if (jitter_buffer_get(static_cast<JitterBuffer*>(_jitter), &p, kFrameMs, nullptr) != JITTER_BUFFER_OK) break;
        jitter_buffer_tick(static_cast<JitterBuffer*>(_jitter));
        ++_skipped;
    }
}

void SpeexPlayer::readFrame(qint16* out) {
    const int n = frameSamples();
    JitterBufferPacket p{};
    p.data = reinterpret_cast<char*>(out);
    p.len = static_cast<spx_uint32_t>(n * 2);
    spx_int32_t offset = 0;
    const int rc = jitter_buffer_get(static_cast<JitterBuffer*>(_jitter), &p, kFrameMs, &offset);
    jitter_buffer_tick(static_cast<JitterBuffer*>(_jitter));
    // A frame of the wrong length counts as missing, so out is always filled completely.
    if (rc != JITTER_BUFFER_OK || p.len != static_cast<spx_uint32_t>(n * 2)) {
        std::fill(out, out + n, qint16(0));
        ++_concealed;
    } else {
        const qint64 now = Clock::elapsedMs();
        for (const auto& [ts, at] : _arrivals) {
            if (ts != p.timestamp) continue;
            double outputMs = 0;
            // The delay is the time since arrival plus what the output still holds. At 16000 Hz,
            // 1920 queued bytes are 1920 * 1000 / 32000 = 60 ms; a frame that arrived 40 ms ago
            // then counts as 100 ms.
            const qint64 queued = _pulse ? _pulse->queuedBytes() : _sink ? qint64(_sink->bufferSize() - _sink->bytesFree()) : 0;
            outputMs = double(queued) * 1000.0 / (_rate * 2);
            _lastDelayMs = static_cast<double>(now - at) + outputMs;
            break;
        }
        if (_volume != 1.0)
            for (int i = 0; i < n; ++i) out[i] = static_cast<qint16>(std::clamp(std::lround(out[i] * _volume), -32768L, 32767L));
    }
    // Handed over after the volume and for silent frames too, so the reference matches what goes
    // to the output.
    Microphone::playbackReference(out, n);
}

// True means that this path was taken, not that sound comes out: a failed connection is reported
// later through the callback.
bool SpeexPlayer::startPulse(const QAudioDevice& device) {
    if (!PulseStream::usable()) return false;
    PulseStream::Config config;
    config.direction = PulseStream::Direction::Playback;
    config.device = device.id();
    config.rateHz = _rate;
    config.bufferMs = kServerBufferMs;
    config.name = QStringLiteral("Speaker");
    const QPointer<SpeexPlayer> self(this);
    _pulse = std::make_unique<PulseStream>(
        config, frameSamples(), nullptr,
        // The server asks a frame at a time at the pace it plays, as a phone's audio unit does:
        // each is the jitter buffer's next, concealed when it has not come.
        [this](qint16* out, int) { readFrame(out); },
        [self](const QString& why) {
            if (!self) return;
            // Destroying the stream from its own callback works because PulseStream calls a copy
            // of it from the event loop.
            self->_pulse.reset();  // no output left to move to: the call goes on unheard
            self->failOutput(why);
        });
    return true;
}

bool SpeexPlayer::hasOutput() { return !QMediaDevices::defaultAudioOutput().isNull(); }

// Reports once per start, which clears the flag, however many errors follow.
void SpeexPlayer::failOutput(const QString& why) {
    if (_failed) return;
    _failed = true;
    emit outputFailed(why);
}

void SpeexPlayer::start(const QAudioDevice& device) {
    if (playing()) return;
    _failed = false;
    const QAudioDevice dev = device.isNull() ? QMediaDevices::defaultAudioOutput() : device;
    if (dev.isNull()) {
        logger().error(QStringLiteral("SpeexPlayer: no audio output"));
        failOutput(QStringLiteral("no audio output"));
        return;
    }
    if (startPulse(dev)) return;
    QAudioFormat f;
    f.setSampleRate(_rate);
    f.setChannelCount(1);
    f.setSampleFormat(QAudioFormat::Int16);
    _sink = new QAudioSink(dev, f, this);
    _sink->setBufferSize(f.bytesForDuration(kOutputBufferMs * 1000));
    // The sink stays at full volume because readFrame already scales the samples; otherwise the
    // volume would apply twice.
    _sink->setVolume(1.0);
    _device = new PlayerDevice(this);
    _device->open(QIODevice::ReadOnly);
    connect(_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        // A stop without an error, as from stop(), is not a failure.
        if (state != QAudio::StoppedState || !_sink || _sink->error() == QAudio::NoError) return;
        logger().error(QStringLiteral("SpeexPlayer: the output stopped (error %1)").arg(int(_sink->error())));
        failOutput(QStringLiteral("the output stopped"));
    });
    _sink->start(_device);
}

void SpeexPlayer::stop() {
    _pulse.reset();
    if (!_sink) return;
    // The sink is stopped and deleted before the device it reads from.
    _sink->stop();
    delete _sink;
    _sink = nullptr;
    delete _device;
    _device = nullptr;
}

// Applies from the next frame read; frames already queued in the output keep the old volume.
void SpeexPlayer::setVolume(double volume) { _volume = std::clamp(volume, 0.0, 1.0); }

} // namespace platform::media
