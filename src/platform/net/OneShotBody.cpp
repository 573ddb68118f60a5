#include "platform/net/OneShotBody.h"

#include <cstring>

namespace platform::net {

OneShotBody::OneShotBody(QByteArray data, QObject* parent) : QIODevice(parent), _data(std::move(data)) {
    open(QIODevice::ReadOnly);
}

bool OneShotBody::seek(qint64 pos) {
    if (pos < 0 || pos > _data.size()) return false;
    if (pos > this->pos()) return QIODevice::seek(pos);
    // The stack rewinds three times for one sending that it was allowed (a credentials
    // challenge): until a byte is read again, the two that stay at the start belong to it.
    if (_rewindsInRestart > 0 && pos == this->pos()) {
        --_rewindsInRestart;
        return QIODevice::seek(pos);
    }
    // Any other rewind is the start of sending the bytes again.
    if (_resendsAllowed == 0) {
        ++_rewindsRefused;
        return false;
    }
    --_resendsAllowed;
    _rewindsInRestart = kRewindsPerSending - 1;
    return QIODevice::seek(pos);
}

qint64 OneShotBody::readData(char* data, qint64 maxSize) {
    const qint64 at = pos();
    const qint64 n = std::min<qint64>(maxSize, _data.size() - at);
    if (n <= 0) return 0;
    std::memcpy(data, _data.constData() + at, size_t(n));
    _rewindsInRestart = 0;
    return n;
}

} // namespace platform::net
