#pragma once

#include <QIODevice>

namespace platform::media {

class SpeexPlayer;

// The pull side of the player: the output reads whole frames from the player's jitter buffer.
class PlayerDevice : public QIODevice {
    Q_OBJECT
public:
    explicit PlayerDevice(SpeexPlayer* player);
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    SpeexPlayer* _player;
    QByteArray _frame;
    qsizetype _framePos = 0;
};

} // namespace platform::media
