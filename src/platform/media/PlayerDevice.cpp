#include "platform/media/PlayerDevice.h"

#include "platform/media/SpeexPlayer.h"

#include <cstring>

namespace platform::media {

PlayerDevice::PlayerDevice(SpeexPlayer* player) : QIODevice(player), _player(player) {}

qint64 PlayerDevice::bytesAvailable() const {
    return QIODevice::bytesAvailable() + _player->frameSamples() * 2;  // a frame is always there (silence if need be)
}

qint64 PlayerDevice::readData(char* data, qint64 maxSize) {
    qint64 done = 0;
    while (done < maxSize) {
        if (_framePos >= _frame.size()) {
            // Hand out whole frames only when the output asks for at least one, and when the
            // output asks for several at once (a sound server filling its buffer), only those
            // that have arrived: silence goes out only when nothing at all is there.
            if (done > 0 && (maxSize - done < _player->frameSamples() * 2 || _player->bufferedFrames() == 0)) break;
            _frame.resize(_player->frameSamples() * 2);
            _player->readFrame(reinterpret_cast<qint16*>(_frame.data()));
            _framePos = 0;
        }
        const qint64 take = std::min<qint64>(maxSize - done, _frame.size() - _framePos);
        std::memcpy(data + done, _frame.constData() + _framePos, static_cast<size_t>(take));
        done += take;
        _framePos += take;
    }
    return done;
}

} // namespace platform::media
