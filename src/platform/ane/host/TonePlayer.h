#pragma once

#include <QAudioDevice>
#include <QObject>
#include <QPointer>
#include <QString>

class QAudioOutput;
class QAudioSink;
class QIODevice;
class QMediaPlayer;

namespace platform::ane::host {

// Plays one tone at a time, looping when asked. PCM WAV files, the usual ring tones, go straight
// to an audio sink from memory (no decoder, nothing cached behind our back); anything else goes
// through QMediaPlayer. A tone that cannot start is refused at once; one that fails later stops
// itself and reports failed().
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
    bool playWav(const QString& filePath, float volume, bool loop, const QAudioDevice& device);
    bool playMedia(const QString& filePath, float volume, bool loop, const QAudioDevice& device);
    void fail(const QString& reason);
    void release();

    QPointer<QAudioSink> _sink;
    QPointer<QIODevice> _pcm;
    QPointer<QMediaPlayer> _player;
    QPointer<QAudioOutput> _output;
    QString _filePath;
    QString _error;
    bool _playing = false;
};

} // namespace platform::ane::host
