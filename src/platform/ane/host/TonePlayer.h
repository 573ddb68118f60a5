#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QAudioDecoder;
class QAudioSink;
class QIODevice;

namespace platform {
class Timer;
}

namespace platform::ane::host {

// Plays one tone at a time, looping when asked. Every tone plays from memory through an audio
// sink, which loops it sample-exact however loaded the machine is: PCM WAV files are read
// directly; anything else (the MP3 tones) is decoded to PCM once per play with QAudioDecoder and
// starts sounding when the decoding is done. A tone that cannot start is refused at once; one that
// fails later (undecodable, output gone) stops itself and reports failed().
class TonePlayer : public QObject {
    Q_OBJECT
public:
    explicit TonePlayer(QObject* parent = nullptr);
    ~TonePlayer() override;

    // Starts the file on the device; volume 0..1. Stops what played before. False, with error()
    // set, when the file or the output device is missing or playback cannot begin.
    bool play(const QString& filePath, float volume, bool loop, const QAudioDevice& device);
    void stop();

    bool isPlaying() const { return _playing; }
    // Whether sound is reaching the output right now (a started tone may still be buffering).
    bool isSounding() const;
    const QString& filePath() const { return _filePath; }
    const QString& error() const { return _error; }

    static bool isWav(const QString& filePath);

Q_SIGNALS:
    void failed(const QString& reason);

private:
    bool decodeMedia(const QString& filePath);
    bool startSink(const QAudioFormat& format, QByteArray pcm);
    void decoded();
    void fail(const QString& reason);
    void release();

    QPointer<QAudioSink> _sink;
    QPointer<QIODevice> _pcm;
    platform::Timer* _outputWatch = nullptr;
    QPointer<QAudioDecoder> _decoder;
    QPointer<QIODevice> _encoded;  // a tone inside the application's resources, fed to the decoder
    QAudioFormat _decodedFormat;
    QByteArray _decodedPcm;
    QAudioDevice _device;
    float _volume = 1;
    bool _loop = false;
    QString _filePath;
    QString _error;
    bool _playing = false;
};

} // namespace platform::ane::host
