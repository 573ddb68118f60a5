/*
 * Runs the client side of one RTMP link: it opens the socket, shakes hands, sends the connect
 * command and then routes what arrives. Bytes go from onReadyRead through the handshake or the
 * chunk reader to handleMessage, which hands commands to handleCommand and audio and data to the
 * stream with that id. Replies find their caller by transaction number. Callbacks and events can
 * close or reopen the link in the middle of a call, so code that goes on afterwards compares
 * _generation with the value it saw, or checks _socket. The link is taken down in dropSocket,
 * whichever side ends it.
 */
#include "platform/rtmp/NetConnection.h"

#include "platform/logging/Log.h"
#include "platform/rtmp/AmfError.h"
#include "platform/rtmp/AsyncErrorEvent.h"
#include "platform/rtmp/NetStatusEvent.h"
#include "platform/rtmp/NetStream.h"
#include "platform/rtmp/RemoteClient.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Timer.h"

#include <QTcpSocket>
#include <QtEndian>
#include <stdexcept>

namespace platform::rtmp {

namespace {
const logging::Logger& logger() { return logging::Log::getLogger(QStringLiteral("platform.rtmp")); }

// Builds a protocol control message: chunk stream 2 and a payload of one big-endian 32-bit number.
RtmpMessage control(quint8 type, quint32 value) {
    RtmpMessage m;
    m.chunkStreamId = 2;
    m.type = type;
    m.payload.resize(4);
    qToBigEndian(value, m.payload.data());
    return m;
}
} // namespace

NetConnection::NetConnection(QObject* parent) : QObject(parent) {}

NetConnection::~NetConnection() {
    *_alive = false;
    ++_generation;
    dropSocket();
    // Streams are children and go after this body; they must not call back into it.
    for (NetStream* s : findChildren<NetStream*>(Qt::FindDirectChildrenOnly)) s->_connection = nullptr;
}

// Throws std::invalid_argument before touching any state, so a bad URL leaves a running link as it
// is. The path needs at least one character after the slash, since that part becomes the app name.
void NetConnection::connect(const QString& url, const QVariantList& args) {
    QUrl u(url);
    if (!u.isValid() || u.scheme().compare(QLatin1String("rtmp"), Qt::CaseInsensitive) != 0 || u.host().isEmpty() ||
        u.path().size() < 2)
        throw std::invalid_argument("NetConnection.connect: not an rtmp URL");
    // Raised before the old link goes, so that a read loop or a delayed close event still
    // belonging to it stops.
    ++_generation;
    dropSocket();
    _url = u;
    _connectArgs = args;
    // Chunk sizes and half-read messages belong to one link, so both sides start again at the
    // default of 128 bytes.
    _reader = ChunkStreamReader();
    _writer = ChunkStreamWriter();
    _handshake = std::make_unique<Handshake>(Handshake::Role::Client);
    _handshakeBuffer.clear();
    _connected = false;
    _connectAnswered = false;
    _lastAck = 0;
    _pending.clear();
    _pendingStreams.clear();

    _socket = new QTcpSocket(this);
    _socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QObject::connect(_socket, &QTcpSocket::connected, this, [this] { guarded("NetConnection.connected", [this] { onConnected(); }); });
    QObject::connect(_socket, &QTcpSocket::readyRead, this, [this] { guarded("NetConnection.readyRead", [this] { onReadyRead(); }); });
    QObject::connect(_socket, &QTcpSocket::disconnected, this, [this] { guarded("NetConnection.disconnected", [this] { onSocketGone(); }); });
    // An error and a disconnect may both be reported for one failure; the first to arrive clears
    // _socket and the second finds nothing to do.
    QObject::connect(_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        guarded("NetConnection.error", [this] { onSocketGone(); });
    });
    // One deadline covers the TCP connect, the handshake and the reply to the connect command,
    // since only that reply sets _connectAnswered.
    _connectTimer = new Timer(kConnectTimeoutMs, 1, this);
    QObject::connect(_connectTimer, &Timer::timer, this, [this] {
        guarded("NetConnection.timeout", [this] {
            if (!_connectAnswered) fail(QStringLiteral("no answer from the server in time"));
        });
    });
    _connectTimer->start();
    // Unbuffered: a message goes to the socket as it is written, not at a later turn of the loop
    // through a write notifier switched on and off around it (two wake-ups for every audio packet).
    _socket->connectToHost(u.host(), static_cast<quint16>(u.port(1935)), QIODevice::ReadWrite | QIODevice::Unbuffered);
}

void NetConnection::onConnected() {
    QByteArray hello = _handshake->start();
    _socket->write(hello);
}

void NetConnection::onReadyRead() {
    if (!_socket) return;
    // Remembered because a handler called below may close the link or connect again, after which
    // the rest of this call must not touch the new one.
    const quint64 gen = _generation;
    // One read of what is there: on an unbuffered socket readAll would read again until the
    // socket says it is empty. What does not fit comes at the next turn.
    QByteArray data = _socket->read(kReadChunk);
    // Unbuffered, the end of the stream shows only here: the read fails and the socket is closed,
    // with no signal of its own.
    if (data.isEmpty() && _socket->state() != QAbstractSocket::ConnectedState) {
        onSocketGone();
        return;
    }
    try {
        if (!_handshake->done()) {
            _handshakeBuffer += data;
            // 3073 is 1 + 2 * 1536, the server's whole handshake; as many bytes again may already
            // have followed it.
            if (_handshakeBuffer.size() > 2 * 3073) throw AmfError("handshake too long");
            QByteArray answer = _handshake->feed(_handshakeBuffer);
            if (!answer.isEmpty()) _socket->write(answer);
            if (!_handshake->done()) return;
            // What the handshake left over is the start of the chunk stream and must go to the
            // reader.
            data = _handshakeBuffer;
            _handshakeBuffer.clear();
            // Larger chunks than the default 128 bytes: fewer headers for commands.
            sendMessage(control(RtmpMessage::kSetChunkSize, kOutgoingChunkSize));
            // Switched only after the announcement is written, because the peer reads by the old
            // size until it has seen that message.
            _writer.setChunkSize(kOutgoingChunkSize);
            // For a path of "/live/room" the app is "live/room".
            QVariantMap cmd{{QStringLiteral("app"), _url.path().mid(1)},
                            {QStringLiteral("flashVer"), QStringLiteral("LNX 9,0,124,2")},
                            {QStringLiteral("tcUrl"), uri()},
                            {QStringLiteral("fpad"), false},
                            {QStringLiteral("capabilities"), 15.0},
                            {QStringLiteral("audioCodecs"), 0x0FFF * 1.0},
                            {QStringLiteral("videoCodecs"), 0.0},
                            {QStringLiteral("videoFunction"), 1.0},
                            {QStringLiteral("objectEncoding"), double(_objectEncoding)}};
            // Transaction 1 is what handleCommand looks for in the reply. The command goes out as
            // AMF0, since the object encoding is only being proposed here.
            RtmpCommand c{QStringLiteral("connect"), 1, cmd, _connectArgs};
            sendMessage(c.toMessage(false));
        }
        _reader.append(data);
        // Checked again after each message: the one just handled may have dropped the socket or
        // replaced the reader.
        while (gen == _generation && _socket) {
            std::optional<RtmpMessage> m = _reader.next();
            if (!m) break;
            handleMessage(*m);
        }
        // Acknowledges the running total once a full window has come in since the last time. With
        // a window of 4096, a total of 4000 sends nothing, 4100 sends 4100, and the next is due at
        // 8196.
        if (gen == _generation && _socket && _reader.bytesReceived() - _lastAck >= _windowAckSize) {
            _lastAck = _reader.bytesReceived();
            sendMessage(control(RtmpMessage::kAcknowledgement, static_cast<quint32>(_lastAck)));
        }
    } catch (const std::exception& e) {
        // If a handler has already moved on to another link, the error concerns the old one and
        // must not bring down the new.
        if (gen == _generation) fail(QString::fromUtf8(e.what()));
    }
}

void NetConnection::handleMessage(const RtmpMessage& m) {
    switch (m.type) {
    case RtmpMessage::kSetChunkSize:
        if (m.payload.size() < 4) throw AmfError("short chunk size message");
        // Takes effect before the next chunk is parsed, because next() stops after each message. A
        // size the reader refuses throws and ends the link.
        _reader.setChunkSize(qFromBigEndian<quint32>(m.payload.constData()));
        return;
    case RtmpMessage::kAbort:
        if (m.payload.size() >= 4) _reader.abort(qFromBigEndian<quint32>(m.payload.constData()));
        return;
    case RtmpMessage::kAcknowledgement:
        return;
    case RtmpMessage::kWindowAckSize:
        // The floor of 4096 keeps a tiny or zero window from causing an acknowledgement for every
        // read.
        if (m.payload.size() >= 4) _windowAckSize = std::max<quint32>(qFromBigEndian<quint32>(m.payload.constData()), 4096);
        return;
    case RtmpMessage::kSetPeerBandwidth:
        sendMessage(control(RtmpMessage::kWindowAckSize, 2500000));
        return;
    case RtmpMessage::kUserControl:
        handleUserControl(m.payload);
        return;
    case RtmpMessage::kCommandAmf0:
    case RtmpMessage::kCommandAmf3:
        handleCommand(m);
        return;
    case RtmpMessage::kAudio:
    case RtmpMessage::kDataAmf0:
    case RtmpMessage::kDataAmf3: {
        // Messages for a stream id that is not registered, or whose stream is gone, are dropped
        // silently.
        auto it = _streams.find(m.streamId);
        if (it != _streams.end() && it->second) it->second->handleMessage(m);
        return;
    }
    default:
        return;  // video and aggregate messages: nothing here plays them
    }
}

void NetConnection::handleUserControl(const QByteArray& p) {
    if (p.size() < 2) return;
    const quint16 event = qFromBigEndian<quint16>(p.constData());
    if (event == 6 && p.size() >= 6) {  // ping request: answer with its time stamp
        RtmpMessage m;
        m.chunkStreamId = 2;
        m.type = RtmpMessage::kUserControl;
        // The length is given because the literal starts with a zero byte and would otherwise
        // count as empty.
        m.payload = QByteArray("\x00\x07", 2) + p.mid(2, 4);
        sendMessage(m);
    }
}

// Sorts a command in a fixed order: replies first, then onStatus, close and the bandwidth calls,
// and last whatever the client object should answer. Replies are matched against the connect
// command, then streams being created, then calls with a responder; one that matches nothing is
// ignored.
void NetConnection::handleCommand(const RtmpMessage& m) {
    RtmpCommand c = RtmpCommand::read(m);
    const quint64 gen = _generation;
    if (c.name == QLatin1String("_result") || c.name == QLatin1String("_error")) {
        const bool ok = c.name == QLatin1String("_result");
        const QVariant value = c.args.value(0);
        if (c.transactionId == 1 && !_connectAnswered) {
            _connectAnswered = true;
            if (_connectTimer) _connectTimer->stop();
            if (ok) {
                // Set before the event, so that a listener can create streams or make calls from
                // within it.
                _connected = true;
                statusInfo(value, QStringLiteral("NetConnection.Connect.Success"));
            } else {
                statusInfo(value, QStringLiteral("NetConnection.Connect.Rejected"));
                // A listener to the rejection may have connected again already; going on would
                // tear down that new link.
                if (gen != _generation) return;
                dropSocket();
                status(QStringLiteral("NetConnection.Connect.Closed"), QStringLiteral("status"));
            }
            return;
        }
        if (auto ps = _pendingStreams.find(c.transactionId); ps != _pendingStreams.end()) {
            QPointer<NetStream> stream = ps->second;
            _pendingStreams.erase(ps);
            if (!stream) return;
            if (ok && value.canConvert<double>()) {
                const quint32 id = static_cast<quint32>(value.toDouble());
                // Registered first, so that the stream can already be found by its id when it is
                // told.
                _streams[id] = stream;
                stream->streamCreated(id);
            } else {
                stream->streamFailed();
            }
            return;
        }
        auto it = _pending.find(c.transactionId);
        if (it == _pending.end()) return;
        // Taken out of the map before it is called, because the callback may make new calls or
        // close the link, which changes _pending.
        Responder r = std::move(it->second);
        _pending.erase(it);
        if (ok && r.result) r.result(value);
        if (!ok && r.status) r.status(value);
        return;
    }
    if (c.name == QLatin1String("onStatus")) {
        if (m.streamId != 0) {
            auto it = _streams.find(m.streamId);
            // A status on a non-zero message stream belongs to that stream; those on stream 0 are
            // events of the connection itself.
            if (it != _streams.end() && it->second) it->second->handleStatus(c.args.value(0).toMap());
            return;
        }
        statusInfo(c.args.value(0), QString());
        return;
    }
    if (c.name == QLatin1String("close") && m.streamId == 0) {  // the server ends the link
        // Read before dropSocket, which resets it.
        const bool was = _connected;
        dropSocket();
        if (was) status(QStringLiteral("NetConnection.Connect.Closed"), QStringLiteral("status"));
        return;
    }
    if (c.name == QLatin1String("onBWDone") || c.name == QLatin1String("_checkbw") || c.name == QLatin1String("onBWCheck"))
        return;
    if (m.streamId != 0) return;
    try {
        if (!_client) throw std::runtime_error("the connection has no client object");
        _client->invoke(c.name, c.args);
        if (gen != _generation) return;
        // Transaction 0 means the caller expects no reply. Otherwise the reply carries a null
        // result, whatever the method did.
        if (c.transactionId != 0) {
            RtmpCommand reply{QStringLiteral("_result"), c.transactionId, QVariant(), {QVariant()}};
            sendMessage(reply.toMessage(_objectEncoding == 3));
        }
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        logger().error(QStringLiteral("NetConnection: call of %1 from the server failed: %2").arg(c.name, text));
        // The exception ends here, so a failing client method is reported as an event and the link
        // stays up; passed on to onReadyRead it would end the connection.
        if (gen == _generation) dispatchEvent(AsyncErrorEvent(text));
    }
}

// Throws std::logic_error while the link is not up. With a responder the call gets a fresh
// transaction number, under which the copied responder waits; without one it goes out as
// transaction 0.
void NetConnection::call(const QString& method, const Responder* responder, const QVariantList& args) {
    if (!_connected || !_socket) throw std::logic_error("NetConnection.call: not connected");
    double txn = 0;
    if (responder) {
        txn = _nextTransaction++;
        _pending[txn] = *responder;
    }
    RtmpCommand c{method, txn, QVariant(), args};
    sendMessage(c.toMessage(_objectEncoding == 3));
}

// Takes the link down at once but reports it later, so the caller is not re-entered from its own
// close().
void NetConnection::close() {
    const bool was = _connected;
    ++_generation;
    dropSocket();
    if (was) {
        const quint64 gen = _generation;
        callLater(this, [this, gen, alive = _alive] {
            // Connecting or closing again before this runs raises _generation, and the outdated
            // event is then left out.
            if (*alive && gen == _generation) status(QStringLiteral("NetConnection.Connect.Closed"), QStringLiteral("status"));
        });
    }
}

void NetConnection::createStream(NetStream* stream) {
    if (!_connected) throw std::logic_error("NetStream: the connection is not up");
    const double txn = _nextTransaction++;
    // The stream waits under this transaction until the server's reply brings its id.
    _pendingStreams[txn] = stream;
    RtmpCommand c{QStringLiteral("createStream"), txn, QVariant(), {}};
    sendMessage(c.toMessage(_objectEncoding == 3));
}

void NetConnection::releaseStream(quint32 streamId) {
    // Forgotten even when the link is down; the server is told only while there is one.
    _streams.erase(streamId);
    if (_connected && _socket) {
        RtmpCommand c{QStringLiteral("deleteStream"), 0, QVariant(), {double(streamId)}};
        sendMessage(c.toMessage(_objectEncoding == 3));
    }
}

// Unlike call(), does nothing when the link is down. Setting amf0 keeps the command in AMF0 even
// on an AMF3 connection.
void NetConnection::sendCommand(quint32 streamId, const QString& name, const QVariantList& args, bool amf0) {
    if (!_connected || !_socket) return;
    RtmpCommand c{name, 0, QVariant(), args};
    sendMessage(c.toMessage(!amf0 && _objectEncoding == 3, streamId, 8));
}

void NetConnection::sendMessage(const RtmpMessage& m) {
    if (!_socket) return;
    _socket->write(_writer.write(m));
    emit messageWritten(m.type, Clock::elapsedMs());
}

// Reports Closed only for a link that was up and ended between messages; one that never came up,
// or broke off inside a message, is Failed with the socket's error text.
void NetConnection::onSocketGone() {
    if (!_socket) return;
    const bool was = _connected;
    // A peer that hangs up in the middle of a message has broken the link, not closed it.
    const bool midMessage = _reader.bytesHeld() > 0;
    // Copied now, since dropSocket gives the socket up.
    const QString why = _socket->errorString();
    dropSocket();
    if (was && !midMessage) status(QStringLiteral("NetConnection.Connect.Closed"), QStringLiteral("status"));
    else status(QStringLiteral("NetConnection.Connect.Failed"), QStringLiteral("error"), why);
}

void NetConnection::fail(const QString& description) {
    logger().error(QStringLiteral("NetConnection: %1").arg(description));
    ++_generation;
    dropSocket();
    status(QStringLiteral("NetConnection.Connect.Failed"), QStringLiteral("error"), description);
}

// Brings everything tied to the link back to idle and may be called when there is none. It sends
// no status event itself; callers do that afterwards, when a listener can already connect again.
void NetConnection::dropSocket() {
    // Cleared first, so that nothing a stream does in connectionLost() is sent as a command.
    _connected = false;
    if (_connectTimer) {
        _connectTimer->stop();
        _connectTimer->deleteLater();
        _connectTimer = nullptr;
    }
    if (_socket) {
        QTcpSocket* s = _socket;
        // Cleared and disconnected before abort(), whose signals would otherwise come back into
        // onSocketGone. Deletion is put off because this may run inside one of the socket's own
        // signals.
        _socket = nullptr;
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    // Moved out first, because a stream may call releaseStream() in answer and change _streams
    // during the loop.
    auto streams = std::move(_streams);
    _streams.clear();
    for (auto& [id, st] : streams)
        if (st) st->connectionLost();
    // Responders still waiting are dropped without being called; the status event is the sign that
    // no reply will come.
    _pending.clear();
    _pendingStreams.clear();
}

void NetConnection::status(const QString& code, const QString& level, const QString& description) {
    NetStatusEvent e(code, level, description);
    dispatchEvent(e);
}

// Fills the gaps in a server's status object and leaves what it did set. A missing level becomes
// "status" when the fallback code ends in "Success" and "error" otherwise, which includes an empty
// fallback.
void NetConnection::statusInfo(const QVariant& info, const QString& fallbackCode) {
    QVariantMap map = info.toMap();
    if (!fallbackCode.isEmpty() && map.value(QStringLiteral("code")).toString().isEmpty())
        map.insert(QStringLiteral("code"), fallbackCode);
    if (map.value(QStringLiteral("level")).toString().isEmpty())
        map.insert(QStringLiteral("level"), fallbackCode.endsWith(QLatin1String("Success")) ? QStringLiteral("status")
                                                                                          : QStringLiteral("error"));
    NetStatusEvent e(map);
    dispatchEvent(e);
}

} // namespace platform::rtmp
