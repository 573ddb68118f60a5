#pragma once

#include <QAudioDevice>
#include <QObject>
#include <QPointer>
#include <QString>

class QAudioOutput;
class QMediaPlayer;
class QSoundEffect;

namespace platform::ane::host {

// Plays one tone at a time, looping when asked: WAV files through QSoundEffect (no decoder
// needed), anything else through QMediaPlayer. A tone that cannot start is refused at once;
// one that fails later stops itself and reports failed().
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
    const QString& filePath() const { return _filePath; }
    const QString& error() const { return _error; }

    static bool isWav(const QString& filePath);

Q_SIGNALS:
    void failed(const QString& reason);

private:
    void fail(const QString& reason);
    void release();

    QPointer<QSoundEffect> _effect;
    QPointer<QMediaPlayer> _player;
    QPointer<QAudioOutput> _output;
    QString _filePath;
    QString _error;
    bool _playing = false;
};

} // namespace platform::ane::host
