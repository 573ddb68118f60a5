#pragma once

#include "platform/events/EventDispatcher.h"
#include "platform/rtmp/AudioPacketSource.h"

#include <QAudioDevice>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QAudioSource;
class QAudioSink;
class QIODevice;

namespace platform::media {

class PulseStream;
class SpeexCodec;

// The phone's microphone: captures from an input device (QMediaDevices), applies gain, and
// encodes Speex packets for the stream it is attached to. The enhanced form also cancels the
// echo of what the player is playing and suppresses noise (libspeexdsp). Capture runs only while
// a stream is attached (or loop-back is on), and only once permission has been granted; the
// answer to requestPermission() arrives as a "permissionStatus" event on the next turn.
class Microphone : public rtmp::AudioPacketSource, public EventDispatcher {
    Q_OBJECT
public:
    static constexpr const char PERMISSION_STATUS[] = "permissionStatus";

    // The microphone of the input device at index (-1: the default device), or null when there
    // is no such device; one object per device and form, living for the process.
    static Microphone* getMicrophone(int index = -1);
    static Microphone* getEnhancedMicrophone(int index = -1);
    static QStringList names();
    static bool isSupported();

    // A microphone fed only through pushCapture: for measurements and tests of the pipeline.
    explicit Microphone(bool enhanced, QObject* parent = nullptr);
    ~Microphone() override;

    QString name() const { return _name; }
    int index() const { return _index; }
    bool enhanced() const { return _enhanced; }

    // "granted" once asked; there is no prompt on this machine.
    QString permissionStatus() const { return _permission; }
    bool muted() const { return _permission != QLatin1String("granted"); }
    void requestPermission();
    // What this machine answers to permission requests: "granted" (no prompt here) unless a test
    // plays a user who refuses. Every microphone then asks again.
    static void setPermissionAnswer(const QString& status);

    // 0..100, 50 leaves the level as captured, 0 silences.
    int gain() const { return _gain; }
    void setGain(int gain);
    // kHz: 8 (narrowband) or 16 (wideband); other values take the nearer.
    int rate() const { return _rateKHz; }
    void setRate(int kHz);
    bool useEchoSuppression() const { return _echoSuppression; }
    void setUseEchoSuppression(bool on) { _echoSuppression = on; }
    bool loopBack() const { return _loopBack; }
    void setLoopBack(bool on);

    QString codec() const { return _codec; }
    void setCodec(const QString& codec) { _codec = codec; }
    int framesPerPacket() const { return _framesPerPacket; }
    void setFramesPerPacket(int n) { _framesPerPacket = std::clamp(n, 1, 8); }
    int encodeQuality() const { return _quality; }
    void setEncodeQuality(int q);
    int silenceLevel() const { return _silenceLevel; }
    void setSilenceLevel(int level, int timeoutMs = -1);
    // The level of the last frame, 0..100.
    int activityLevel() const { return _activity; }

    // AudioPacketSource
    quint8 audioTagHeader() const override;
    void attached() override;
    void detached() override;

    // Captured samples at the microphone's rate, mono: what the device delivers.
    void pushCapture(const qint16* samples, int count);
    // What the speaker is playing (mono, the microphone's rate): the echo reference.
    static void playbackReference(const qint16* samples, int count);

signals:
    // Capture could not start on the device, or stopped under it with no input to move to (the
    // device gone, the sound server gone): nothing is sent until it is attached again.
    void captureFailed(const QString& why);

private:
    static Microphone* forDevice(int index, bool enhanced);
    void startCapture();
    bool startPulseCapture();
    void stopCapture();
    bool capturing() const { return _source || _pulse; }
    void onCaptureReady();
    void processFrame(qint16* frame);
    void resetDsp();
    void updateCapture();

    QString _name;
    int _index = -1;
    bool _enhanced;
    QAudioDevice _device;
    QString _permission = QStringLiteral("unknown");
    int _gain = 50;
    int _rateKHz = 16;
    bool _echoSuppression = true;
    bool _loopBack = false;
    QString _codec = QStringLiteral("Speex");
    int _framesPerPacket = 2;
    int _quality = 6;
    int _silenceLevel = 10;
    int _silenceTimeoutMs = 2000;
    int _activity = 0;
    int _attachCount = 0;
    qint64 _quietMs = 0;
    qint64 _capturedAt = 0;

    std::unique_ptr<SpeexCodec> _codecState;
    void* _echo = nullptr;
    void* _preprocess = nullptr;
    void* _resampler = nullptr;
    int _deviceRate = 0;
    int _deviceChannels = 1;
    bool _deviceFloat = false;
    std::vector<qint16> _pending;
    std::vector<qint16> _packetFrames;
    int _framesInPacket = 0;
    std::vector<qint16> _reference;
    struct Packet {
        QByteArray data;
        int durationMs;
        qint64 capturedAt;
    };
    std::vector<Packet> _outbox;  // encoded, sent at the end of the delivery

    std::unique_ptr<PulseStream> _pulse;
    QAudioSource* _source = nullptr;
    QIODevice* _sourceIo = nullptr;
    QAudioSink* _loopSink = nullptr;
    QIODevice* _loopIo = nullptr;
};

} // namespace platform::media
