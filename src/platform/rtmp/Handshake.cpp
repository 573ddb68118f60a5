#include "platform/rtmp/Handshake.h"

#include "platform/rtmp/AmfError.h"

#include <QRandomGenerator>
#include <QString>

namespace platform::rtmp {

QByteArray Handshake::block() {
    QByteArray b(kBlock, '\0');
    // time and zero fields stay 0: a zero version field asks the peer for the plain handshake
    QRandomGenerator* rng = QRandomGenerator::global();
    for (int i = 8; i < kBlock; ++i) b[i] = char(rng->bounded(256));
    return b;
}

QByteArray Handshake::start() {
    _stage = Stage::AwaitPeerHello;
    if (_role == Role::Server) return {};
    return QByteArray(1, char(3)) + block();
}

QByteArray Handshake::feed(QByteArray& buffer) {
    QByteArray out;
    if (_stage == Stage::Start) out = start();
    if (_stage == Stage::AwaitPeerHello) {
        // client: S0+S1+S2; server: C0+C1
        const qsizetype need = _role == Role::Client ? 1 + 2 * kBlock : 1 + kBlock;
        if (buffer.size() < need) return out;
        if (quint8(buffer[0]) != 3) throw AmfError("peer speaks RTMP version " + std::to_string(quint8(buffer[0])));
        QByteArray peerBlock = buffer.mid(1, kBlock);
        buffer.remove(0, need);
        if (_role == Role::Client) {
            out += peerBlock;  // C2
            _stage = Stage::Done;
        } else {
            out += QByteArray(1, char(3)) + block() + peerBlock;  // S0 S1 S2
            _stage = Stage::AwaitPeerEcho;
        }
        return out;
    }
    if (_stage == Stage::AwaitPeerEcho) {
        if (buffer.size() < kBlock) return out;
        buffer.remove(0, kBlock);  // C2: nothing in it that we rely on
        _stage = Stage::Done;
    }
    return out;
}

} // namespace platform::rtmp
