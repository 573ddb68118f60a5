/*
 * Turns calls such as play, publish and seek into RTMP commands on one stream id of a
 * NetConnection, and carries audio both ways. The constructor asks for the id; until streamCreated
 * brings it, request keeps commands in _queued while sendAudio drops packets. Incoming audio goes
 * to the receiver callback, other messages to the client object. Once _closed or _failed is set,
 * no request or audio packet goes out.
 */
#include "platform/rtmp/NetStream.h"

#include "platform/logging/Log.h"
#include "platform/rtmp/AsyncErrorEvent.h"
#include "platform/rtmp/AudioPacketSource.h"
#include "platform/rtmp/NetConnection.h"
#include "platform/rtmp/NetStatusEvent.h"
#include "platform/rtmp/RemoteClient.h"
#include "platform/rtmp/RtmpCommand.h"
#include "platform/runtime/Timer.h"

#include <QtEndian>
#include <stdexcept>

namespace platform::rtmp {

namespace {
const logging::Logger& logger() { return logging::Log::getLogger(QStringLiteral("platform.rtmp")); }
}

NetStream::NetStream(NetConnection* connection) : QObject(connection), _connection(connection) {
    if (!connection || !connection->connected()) throw std::logic_error("NetStream: the connection is not up");
    connection->createStream(this);
}

NetStream::~NetStream() {
    attachAudio(nullptr);
    if (!_closed && _connection && _streamId != 0) _connection->releaseStream(_streamId);
}

void NetStream::setBufferTime(double seconds) {
    _bufferTime = std::max(0.0, seconds);
    if (_streamId != 0) sendBufferLength();
}

// Builds a ten-byte user control payload: event type 3 in two bytes, then the stream id and the
// length in milliseconds in four bytes each, big-endian. The default 0.1 s is sent as 100.
void NetStream::sendBufferLength() {
    if (!_connection) return;
    RtmpMessage m;
    m.chunkStreamId = 2;
    m.type = RtmpMessage::kUserControl;
    m.payload.resize(10);
    qToBigEndian<quint16>(3, m.payload.data());
    qToBigEndian<quint32>(_streamId, m.payload.data() + 2);
    qToBigEndian<quint32>(static_cast<quint32>(_bufferTime * 1000), m.payload.data() + 6);
    _connection->sendMessage(m);
}

void NetStream::request(const QString& name, const QVariantList& args) {
    if (_closed || _failed) return;
    if (_streamId == 0) {
        _queued.emplace_back(name, args);
        return;
    }
    if (_connection) _connection->sendCommand(_streamId, name, args, true);
}

void NetStream::play(const QString& name, double start, double duration, bool reset) {
    _publishing = false;
    request(QStringLiteral("play"), {name, start, duration, reset});
}

void NetStream::publish(const QString& name, const QString& type) {
    _publishing = true;
    _audioTime = 0;
    request(QStringLiteral("publish"), {name, type});
}

void NetStream::attachAudio(AudioPacketSource* source) {
    if (source == _source) return;
    if (_source) {
        QObject::disconnect(_sourceConnection);
        _source->detached();
    }
    _source = source;
    if (source) {
        // Connected before attached() runs, so a packet emitted during that call already reaches
        // sendAudio.
        _sourceConnection = QObject::connect(source, &AudioPacketSource::packetReady, this,
                                             [this](const QByteArray& p, int durationMs, qint64) { sendAudio(p, durationMs); });
        source->attached();
    }
}

void NetStream::sendAudio(const QByteArray& packet, int durationMs) {
    if (!_publishing || _paused || _closed || _failed || _streamId == 0 || !_connection || !_source) return;
    RtmpMessage m;
    // Audio uses chunk streams 5 to 54: stream 1 gets 5, and ids from 50 up share 54, which keeps
    // the id within the one-byte chunk header.
    m.chunkStreamId = 4 + std::min<quint32>(_streamId, 50);
    m.type = RtmpMessage::kAudio;
    m.streamId = _streamId;
    m.timestamp = _audioTime;
    m.payload.reserve(packet.size() + 1);
    m.payload.append(char(_source->audioTagHeader()));
    m.payload.append(packet);
    _connection->sendMessage(m);
    // Time advances only by packets sent: three 20 ms packets carry 0, 20 and 40, and a pause
    // leaves no gap.
    _audioTime += static_cast<quint32>(durationMs);
}

// A publishing stream pauses locally by withholding its audio; a playing one also asks the server,
// and handleMessage drops audio still on its way.
void NetStream::pause() {
    _paused = true;
    if (!_publishing) request(QStringLiteral("pause"), {true, 0.0});
}

void NetStream::resume() {
    _paused = false;
    if (!_publishing) request(QStringLiteral("pause"), {false, 0.0});
}

void NetStream::seek(double offsetSeconds) {
    if (!_publishing) request(QStringLiteral("seek"), {offsetSeconds * 1000});
}

void NetStream::close() {
    if (_closed) return;
    attachAudio(nullptr);
    if (_streamId != 0 && _connection) {
        // closeStream is addressed to the stream id, so it goes out before the id is released.
        _connection->sendCommand(_streamId, QStringLiteral("closeStream"), {}, true);
        _connection->releaseStream(_streamId);
    }
    _closed = true;
    _queued.clear();
}

void NetStream::streamCreated(quint32 id) {
    // The id is set first, since request would otherwise queue the commands again; the buffer
    // length then goes out ahead of a waiting play.
    _streamId = id;
    sendBufferLength();
    auto queued = std::move(_queued);
    _queued.clear();
    for (auto& [name, args] : queued) request(name, args);
}

void NetStream::streamFailed() {
    _failed = true;
    _queued.clear();
    dispatchEvent(NetStatusEvent(QStringLiteral("NetStream.Failed"), QStringLiteral("error"),
                                 QStringLiteral("the server made no stream")));
}

void NetStream::connectionLost() {
    if (_closed || _failed) return;
    _failed = true;
    _connection = nullptr;
    const QPointer<NetStream> self(this);
    // The event waits for a later turn, so listeners do not run inside the caller, and the guarded
    // pointer covers a stream deleted meanwhile.
    callLater(this, [self] {
        if (self) self->dispatchEvent(NetStatusEvent(QStringLiteral("NetStream.Failed"), QStringLiteral("error"),
                                                     QStringLiteral("the connection was lost")));
    });
}

void NetStream::handleStatus(const QVariantMap& info) {
    if (_closed) return;
    NetStatusEvent e(info);
    dispatchEvent(e);
}

void NetStream::handleMessage(const RtmpMessage& m) {
    if (_closed) return;
    if (m.type == RtmpMessage::kAudio) {
        if (_audioReceiver && !_paused && !m.payload.isEmpty()) _audioReceiver(m.payload, m.timestamp);
        return;
    }
    // Malformed bytes throw AmfError to the caller, because the read is outside the try; a missing
    // client or a failing invoke becomes an AsyncErrorEvent instead.
    RtmpCommand c = RtmpCommand::read(m);
    if (c.name == QLatin1String("|RtmpSampleAccess")) return;
    try {
        if (!_client) throw std::runtime_error("no receiver for the stream's data message " + c.name.toStdString());
        _client->invoke(c.name, c.args);
    } catch (const std::exception& e) {
        logger().debug(QStringLiteral("NetStream: %1").arg(QString::fromUtf8(e.what())));
        dispatchEvent(AsyncErrorEvent(QString::fromUtf8(e.what())));
    }
}

} // namespace platform::rtmp
