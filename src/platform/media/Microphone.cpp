/*
 * Turns captured sound into Speex packets. Samples come from a PulseStream where one is usable and
 * from a QAudioSource otherwise; both paths end in pushCapture(), which cuts the samples into
 * codec frames, passes each through processFrame() and then emits the packets gathered in _outbox.
 * updateCapture() decides whether the device is open, from the attach count, loop-back, permission
 * and device. The codec and the echo and noise states share one rate and frame length, so
 * resetDsp() rebuilds them together, and a rate change must stop capture around it.
 */
#include "platform/media/Microphone.h"

#include "platform/logging/Log.h"
#include "platform/media/PermissionEvent.h"
#include "platform/media/PulseStream.h"
#include "platform/media/SpeexCodec.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Timer.h"

#include <QAudioSink>
#include <QAudioSource>
#include <QMediaDevices>
#include <cmath>
#include <cstring>
#include <map>
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>
#include <speex/speex_resampler.h>

namespace platform::media {

namespace {
const logging::Logger& logger() { return logging::Log::getLogger(QStringLiteral("platform.media")); }

// Lets the static functions reach each live object: setPermissionAnswer() and playbackReference()
// walk this list. The constructor adds an entry and the destructor takes it out.
std::vector<QPointer<Microphone>>& liveMicrophones() {
    static std::vector<QPointer<Microphone>> list;
    return list;
}

} // namespace

// The key is the index asked for, not the device behind it: -1 and 0 give two objects even when
// the default device is the first input. The device is looked up again on each call, and a changed
// one is used from the next startCapture().
Microphone* Microphone::forDevice(int index, bool enhanced) {
    static std::map<std::pair<int, bool>, Microphone*> made;
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    if (inputs.isEmpty() || index >= inputs.size()) return nullptr;  // no such microphone
    auto& slot = made[{index, enhanced}];
    if (!slot) slot = new Microphone(enhanced);  // lives for the process, as on the phone
    slot->_index = index;
    slot->_device = index >= 0 ? inputs.value(index) : QMediaDevices::defaultAudioInput();
    slot->_name = slot->_device.description();
    return slot;
}

Microphone* Microphone::getMicrophone(int index) { return forDevice(index, false); }

Microphone* Microphone::getEnhancedMicrophone(int index) { return forDevice(index, true); }

// A name's position here is the index getMicrophone() takes, as long as the set of inputs stays
// the same.
QStringList Microphone::names() {
    QStringList out;
    for (const QAudioDevice& d : QMediaDevices::audioInputs()) out << d.description();
    return out;
}

bool Microphone::isSupported() { return true; }

Microphone::Microphone(bool enhanced, QObject* parent) : AudioPacketSource(parent), _enhanced(enhanced) {
    liveMicrophones().push_back(this);
    // pushCapture() uses the codec without a null check, so it has to exist before the first
    // samples arrive.
    resetDsp();
}

Microphone::~Microphone() {
    // Capture ends first, so that no delivery can reach the Speex states freed below.
    stopCapture();
    if (_echo) speex_echo_state_destroy(static_cast<SpeexEchoState*>(_echo));
    if (_preprocess) speex_preprocess_state_destroy(static_cast<SpeexPreprocessState*>(_preprocess));
    if (_resampler) speex_resampler_destroy(static_cast<SpeexResamplerState*>(_resampler));
    auto& live = liveMicrophones();
    // QPointers to this object are cleared only later, in the QObject destructor, so its own entry
    // still compares equal here. Entries already null go with it.
    live.erase(std::remove_if(live.begin(), live.end(), [this](const QPointer<Microphone>& p) { return !p || p == this; }), live.end());
}

static QString& permissionAnswer() {
    static QString answer = QStringLiteral("granted");
    return answer;
}

void Microphone::setPermissionAnswer(const QString& status) {
    permissionAnswer() = status;
    // Every microphone asks again, as after the user changed the setting.
    for (const QPointer<Microphone>& m : liveMicrophones())
        if (m) m->_permission = QStringLiteral("unknown");
}

void Microphone::requestPermission() {
    const QPointer<Microphone> self(this);
    const QString answer = permissionAnswer();
    // The answer is the one in force at the time of the call, even if it changes before the next
    // turn. _permission is set before the event so that listeners read the new status, and
    // updateCapture() then opens the device if a stream was attached while permission was still
    // pending.
    callLater(this, [self, answer] {
        if (!self) return;
        self->_permission = answer;
        PermissionEvent e(QString::fromLatin1(PERMISSION_STATUS), answer);
        self->dispatchEvent(e);
        self->updateCapture();
    });
}

void Microphone::setGain(int gain) { _gain = std::clamp(gain, 0, 100); }

void Microphone::setRate(int kHz) {
    // 11 gives 8 and 12 gives 16.
    const int r = kHz <= 11 ? 8 : 16;
    if (r == _rateKHz) return;
    _rateKHz = r;
    const bool running = capturing();
    // The running stream was opened for the old rate and frame length, so it is closed before the
    // codec is replaced. It is reopened only afterwards, because starting reads both new values.
    stopCapture();
    resetDsp();
    if (running) startCapture();
}

void Microphone::setEncodeQuality(int q) {
    _quality = std::clamp(q, 0, 10);
    // The rebuild also drops samples and frames not yet encoded, so a change during capture loses
    // a fraction of a packet.
    resetDsp();
}

// Level 0 turns the silence gate off. A negative timeout keeps the earlier one, and 0 holds back
// the very first quiet packet.
void Microphone::setSilenceLevel(int level, int timeoutMs) {
    _silenceLevel = std::clamp(level, 0, 100);
    if (timeoutMs >= 0) _silenceTimeoutMs = timeoutMs;
}

void Microphone::setLoopBack(bool on) {
    _loopBack = on;
    // The sink is made by processFrame() when the first looped frame arrives. _loopIo belongs to
    // the sink and must be cleared with it.
    if (!on && _loopSink) {
        _loopSink->stop();
        delete _loopSink;
        _loopSink = nullptr;
        _loopIo = nullptr;
    }
    updateCapture();
}

quint8 Microphone::audioTagHeader() const { return SpeexCodec::kFlvTag; }

void Microphone::attached() {
    // Attachments are counted, so capture goes on until the last stream lets go. The floor of 0 in
    // detached() keeps a surplus detach from cancelling a later attach.
    ++_attachCount;
    updateCapture();
}

void Microphone::detached() {
    _attachCount = std::max(0, _attachCount - 1);
    updateCapture();
}

// Can be called after any change of state: it acts only when the wanted and the actual state
// differ. A microphone without a device stays closed here and is fed through pushCapture() alone.
void Microphone::updateCapture() {
    const bool want = (_attachCount > 0 || _loopBack) && !muted() && !_device.isNull();
    if (want && !capturing()) startCapture();
    if (!want && capturing()) stopCapture();
}

void Microphone::resetDsp() {
    _codecState = std::make_unique<SpeexCodec>(_rateKHz * 1000, _quality);
    const int frame = _codecState->frameSamples();
    if (_echo) speex_echo_state_destroy(static_cast<SpeexEchoState*>(_echo));
    if (_preprocess) speex_preprocess_state_destroy(static_cast<SpeexPreprocessState*>(_preprocess));
    // Only the enhanced form makes a new echo state below; for the plain form the pointer must not
    // keep the freed one.
    _echo = nullptr;
    int rate = _rateKHz * 1000;
    _preprocess = speex_preprocess_state_init(frame, rate);
    int denoise = 1;
    speex_preprocess_ctl(static_cast<SpeexPreprocessState*>(_preprocess), SPEEX_PREPROCESS_SET_DENOISE, &denoise);
    if (_enhanced) {
        // A frame is 20 ms, 320 samples at 16 kHz, so the tail is 3200 samples.
        _echo = speex_echo_state_init(frame, frame * 10);  // 200 ms of echo tail
        speex_echo_ctl(static_cast<SpeexEchoState*>(_echo), SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
        // With the echo state linked, the preprocessor also damps the echo that the canceller
        // leaves behind.
        speex_preprocess_ctl(static_cast<SpeexPreprocessState*>(_preprocess), SPEEX_PREPROCESS_SET_ECHO_STATE, _echo);
    }
    // Leftovers belong to the old rate and frame length. _packetFrames and _framesInPacket must be
    // cleared together, since the encoder is told the count and reads that many frames from the
    // buffer.
    _pending.clear();
    _packetFrames.clear();
    _framesInPacket = 0;
    _reference.clear();
}

// Returns false only when PulseStream is not usable, which sends startCapture() on to Qt. A later
// failure of the stream is reported through its callback instead. One frame per packet still asks
// for 40 ms deliveries, four ask for 80 ms.
bool Microphone::startPulseCapture() {
    if (!PulseStream::usable()) return false;
    if (_resampler) speex_resampler_destroy(static_cast<SpeexResamplerState*>(_resampler));
    _resampler = nullptr;  // the sound server delivers the call's rate
    PulseStream::Config config;
    config.direction = PulseStream::Direction::Capture;
    config.device = _device.id();
    config.rateHz = _rateKHz * 1000;
    // Deliveries of 40 ms, as Qt's capture buffer was: half the wake-ups of one per frame.
    config.fragmentMs = std::max(40, _framesPerPacket * 20);
    config.name = QStringLiteral("Microphone");
    const QPointer<Microphone> self(this);
    _pulse = std::make_unique<PulseStream>(
        config, _codecState->frameSamples(), [this](const qint16* samples, int count) { pushCapture(samples, count); }, nullptr,
        [self](const QString& why) {
            // The server dropped the stream (no input left to move it to): capture stops until
            // the microphone is attached again.
            if (!self) return;
            // Without the stream capturing() is false, so the next updateCapture() can open a new
            // one.
            self->_pulse.reset();
            emit self->captureFailed(why);
        });
    return true;
}

void Microphone::startCapture() {
    if (startPulseCapture()) return;
    QAudioFormat want;
    want.setSampleRate(_rateKHz * 1000);
    want.setChannelCount(1);
    want.setSampleFormat(QAudioFormat::Int16);
    QAudioFormat fmt = _device.isFormatSupported(want) ? want : _device.preferredFormat();
    // onCaptureReady() decodes only these two sample formats, so for a device preferring another
    // one Int16 is requested.
    if (fmt.sampleFormat() != QAudioFormat::Int16 && fmt.sampleFormat() != QAudioFormat::Float) {
        fmt.setSampleFormat(QAudioFormat::Int16);
    }
    _deviceRate = fmt.sampleRate();
    _deviceChannels = std::max(1, fmt.channelCount());
    _deviceFloat = fmt.sampleFormat() == QAudioFormat::Float;
    if (_resampler) speex_resampler_destroy(static_cast<SpeexResamplerState*>(_resampler));
    _resampler = nullptr;
    // A null _resampler tells onCaptureReady() that the device already delivers the codec's rate.
    if (_deviceRate != _rateKHz * 1000) {
        int err = 0;
        _resampler = speex_resampler_init(1, static_cast<spx_uint32_t>(_deviceRate), static_cast<spx_uint32_t>(_rateKHz * 1000), 5, &err);
    }
    _source = new QAudioSource(_device, fmt, this);
    // The duration is in microseconds: 40 ms of 48 kHz stereo float is 1920 frames of 8 bytes,
    // 15360 bytes.
    _source->setBufferSize(fmt.bytesForDuration(40000));
    _sourceIo = _source->start();
    if (!_sourceIo) {
        logger().error(QStringLiteral("Microphone: capture did not start on %1").arg(_name));
        // Dropping the source leaves capturing() false, so a later attach tries again.
        delete _source;
        _source = nullptr;
        emit captureFailed(QStringLiteral("capture did not start"));
        return;
    }
    connect(_source, &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        // A stop without an error is the one stopCapture() asks for and is not reported.
        if (state != QAudio::StoppedState || !_source || _source->error() == QAudio::NoError) return;
        logger().error(QStringLiteral("Microphone: capture stopped on %1 (error %2)").arg(_name).arg(int(_source->error())));
        emit captureFailed(QStringLiteral("capture stopped"));
    });
    QObject::connect(_sourceIo, &QIODevice::readyRead, this, [this] { guarded("Microphone.capture", [this] { onCaptureReady(); }); });
}

void Microphone::stopCapture() {
    _pulse.reset();
    if (!_source) return;
    _source->stop();
    delete _source;
    _source = nullptr;
    // The device returned by start() belongs to the source and is gone with it.
    _sourceIo = nullptr;
}

void Microphone::onCaptureReady() {
    if (!_sourceIo) return;
    const QByteArray raw = _sourceIo->readAll();
    const int bytesPerSample = _deviceFloat ? 4 : 2;
    // Whole frames only: 15360 bytes of stereo float give 1920. Of each frame the loop takes the
    // first channel and ignores the others.
    const int frames = static_cast<int>(raw.size() / (bytesPerSample * _deviceChannels));
    std::vector<qint16> mono(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const char* p = raw.constData() + static_cast<qsizetype>(i) * bytesPerSample * _deviceChannels;
        if (_deviceFloat) {
            float f;
            std::memcpy(&f, p, 4);
            // Clamping comes first because converting a float outside the range of qint16 is
            // undefined.
            mono[static_cast<size_t>(i)] = static_cast<qint16>(std::clamp(f, -1.0f, 1.0f) * 32767.0f);
        } else {
            qint16 s;
            std::memcpy(&s, p, 2);
            mono[static_cast<size_t>(i)] = s;
        }
    }
    if (_resampler) {
        // 1920 frames at 48 kHz need 640 at 16 kHz; the 16 extra leave room for rounding. The call
        // then sets outLen to the number really written.
        std::vector<qint16> out(static_cast<size_t>(frames) * static_cast<size_t>(_rateKHz * 1000) / static_cast<size_t>(_deviceRate) + 16);
        spx_uint32_t inLen = static_cast<spx_uint32_t>(frames), outLen = static_cast<spx_uint32_t>(out.size());
        speex_resampler_process_int(static_cast<SpeexResamplerState*>(_resampler), 0, mono.data(), &inLen, out.data(), &outLen);
        out.resize(outLen);
        mono.swap(out);
    }
    pushCapture(mono.data(), static_cast<int>(mono.size()));
}

// Deliveries need not match the frame length: 700 samples at 320 a frame give two frames, and the
// other 60 wait in _pending for the next call. Packets completed in one delivery share its arrival
// time.
void Microphone::pushCapture(const qint16* samples, int count) {
    _capturedAt = Clock::elapsedMs();
    const int frame = _codecState->frameSamples();
    _pending.insert(_pending.end(), samples, samples + count);
    size_t at = 0;
    while (_pending.size() - at >= static_cast<size_t>(frame)) {
        processFrame(_pending.data() + at);
        at += static_cast<size_t>(frame);
    }
    _pending.erase(_pending.begin(), _pending.begin() + static_cast<std::ptrdiff_t>(at));
    // The packets of one delivery go out back to back, after all of it is encoded: the far side
    // is woken once for them rather than once per packet.
    std::vector<Packet> ready;
    // Emptied before emitting, so a slot that leads back into pushCapture() fills a fresh queue
    // and not the one being walked.
    ready.swap(_outbox);
    for (const Packet& p : ready) emit packetReady(p.data, p.durationMs, p.capturedAt);
}

void Microphone::playbackReference(const qint16* samples, int count) {
    for (const QPointer<Microphone>& m : liveMicrophones()) {
        if (!m || !m->_enhanced || !m->_echo) continue;
        m->_reference.insert(m->_reference.end(), samples, samples + count);
        const size_t cap = static_cast<size_t>(m->_codecState->frameSamples()) * 20;  // at most 400 ms behind
        // The oldest samples go first. The cap, 6400 samples at 16 kHz, also bounds the buffer
        // while no captured frames are using it up.
        if (m->_reference.size() > cap) m->_reference.erase(m->_reference.begin(), m->_reference.end() - static_cast<std::ptrdiff_t>(cap));
    }
}

void Microphone::processFrame(qint16* frame) {
    const int n = _codecState->frameSamples();
    std::vector<qint16> work(frame, frame + n);
    // Gain: 50 keeps the level, 100 doubles it, 0 mutes.
    const double g = _gain / 50.0;
    // At gain 80 the factor is 1.6, so a sample of 25000 would become 40000 and is held at 32767.
    if (_gain != 50)
        for (qint16& s : work) s = static_cast<qint16>(std::clamp(std::lround(s * g), -32768L, 32767L));
    // Each captured frame uses up one frame of reference, which keeps the two in step. With less
    // than a frame waiting, the input passes uncancelled.
    if (_enhanced && _echo && _reference.size() >= static_cast<size_t>(n)) {
        std::vector<qint16> out(static_cast<size_t>(n));
        speex_echo_cancellation(static_cast<SpeexEchoState*>(_echo), work.data(), _reference.data(), out.data());
        _reference.erase(_reference.begin(), _reference.begin() + n);
        work.swap(out);
    }
    if ((_enhanced || _echoSuppression) && _preprocess)
        speex_preprocess_run(static_cast<SpeexPreprocessState*>(_preprocess), work.data());
    // The canceller subtracts its estimate of the far end's echo even from a silent input: a gain
    // of 0 must still send silence.
    if (_gain == 0) std::fill(work.begin(), work.end(), qint16(0));

    double sum = 0;
    for (qint16 s : work) sum += double(s) * s;
    const double rms = std::sqrt(sum / n);
    // Maps the 60 dB below full scale onto 0..100: an rms of 327.68 is -40 dB, giving 33, and -60
    // dB gives 0. Levels under 1 skip the logarithm, which has no finite value at 0.
    _activity = rms < 1 ? 0 : std::clamp(static_cast<int>(std::lround(20 * std::log10(rms / 32768.0) * 100.0 / 60.0 + 100)), 0, 100);

    if (_loopBack) {
        if (!_loopSink && !QMediaDevices::defaultAudioOutput().isNull()) {
            QAudioFormat f;
            f.setSampleRate(_rateKHz * 1000);
            f.setChannelCount(1);
            f.setSampleFormat(QAudioFormat::Int16);
            _loopSink = new QAudioSink(QMediaDevices::defaultAudioOutput(), f, this);
            _loopIo = _loopSink->start();
        }
        if (_loopIo) _loopIo->write(reinterpret_cast<const char*>(work.data()), n * 2);
    }

    _packetFrames.insert(_packetFrames.end(), work.begin(), work.end());
    // The count gathered, not the setting, goes to the encoder: if the setting drops from 8 to 2
    // with five frames waiting, the next frame closes a packet of six.
    if (++_framesInPacket < _framesPerPacket) return;
    const int frames = _framesInPacket;
    _framesInPacket = 0;
    const int durationMs = frames * n * 1000 / (_rateKHz * 1000);
    // The packet is judged by the level of its last frame. Quiet packets are still sent until the
    // timeout is reached: with 40 ms packets and 2000 ms, 49 go out and the 50th is the first held
    // back. One louder packet restarts the count.
    if (_silenceLevel > 0 && _activity < _silenceLevel) {
        _quietMs += durationMs;
        if (_quietMs >= _silenceTimeoutMs) {  // silence: nothing is sent
            _packetFrames.clear();
            return;
        }
    } else {
        _quietMs = 0;
    }
    QByteArray packet = _codecState->encode(_packetFrames.data(), frames);
    _packetFrames.clear();
    _outbox.push_back(Packet{packet, durationMs, _capturedAt});
}

} // namespace platform::media
