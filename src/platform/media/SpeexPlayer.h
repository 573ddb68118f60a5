#pragma once

#include <QAudioDevice>
#include <QByteArray>
#include <QObject>
#include <memory>
#include <vector>

class QAudioSink;

namespace platform::media {

class SpeexCodec;
class PlayerDevice;
class PulseStream;

// Plays a received Speex stream: packets are decoded on arrival into 20 ms frames that wait in
// a small jitter buffer (libspeexdsp) and are pulled by the output (the sound server's stream, or
// QAudioSink where that cannot run) one frame at a time; a missing frame plays as silence. What is played is also the enhanced microphone's
// echo reference.
class SpeexPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 20;
    // The output device's buffer: what the device holds beyond the jitter buffer.
    static constexpr int kOutputBufferMs = 30;
    // The sound server's buffer when the player feeds it straight: refilled when one frame is left.
    static constexpr int kServerBufferMs = 60;
    // Frames held at most: after a stall of the network or of this thread, what came in a burst
    // beyond this is skipped, so that the call's delay does not grow by the stall.
    static constexpr int kMaxBufferedFrames = 5;

    // rateHz 16000 (wideband, the FLV Speex rate) or 8000.
    explicit SpeexPlayer(int rateHz = 16000, QObject* parent = nullptr);
    ~SpeexPlayer() override;

    // One RTMP audio payload: the FLV tag byte and the Speex packet. Other codecs are ignored.
    void pushPacket(const QByteArray& payload, quint32 timestampMs);

    // Starts output on the device (the default output when null).
    void start(const QAudioDevice& device = QAudioDevice());
    void stop();
    bool playing() const { return _sink != nullptr || _pulse != nullptr; }
    void setVolume(double volume);
    // Whether the machine has an output to play to at all.
    static bool hasOutput();

    // The next 20 ms frame from the jitter buffer (what the output pulls).
    void readFrame(qint16* out);
    int frameSamples() const;
    int bufferedFrames() const;
    qint64 packetsReceived() const { return _packets; }
    qint64 framesConcealed() const { return _concealed; }
    qint64 framesSkipped() const { return _skipped; }
    // Time from a packet's arrival to its first sample reaching the output device, in ms, as
    // last measured (jitter buffer plus output buffer).
    double lastPlayoutDelayMs() const { return _lastDelayMs; }

signals:
    // There is no output to start on, or the one playing stopped with none to move to: what
    // arrives is no longer heard. Told once per start.
    void outputFailed(const QString& why);

private:
    void failOutput(const QString& why);
    friend class PlayerDevice;
    bool startPulse(const QAudioDevice& device);
    std::unique_ptr<SpeexCodec> _codec;
    void* _jitter = nullptr;
    int _rate;
    std::unique_ptr<PulseStream> _pulse;
    QAudioSink* _sink = nullptr;
    PlayerDevice* _device = nullptr;
    double _volume = 1.0;
    qint64 _packets = 0;
    qint64 _concealed = 0;
    qint64 _skipped = 0;
    bool _started = false;
    bool _failed = false;
    quint32 _nextTs = 0;
    double _lastDelayMs = 0;
    std::vector<std::pair<quint32, qint64>> _arrivals;  // frame time stamp, arrival (monotonic ms)
};

} // namespace platform::media
