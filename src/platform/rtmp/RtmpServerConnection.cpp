/*
 * Answers one RTMP client over a socket it takes as its child: the handshake first, then chunks
 * reassembled into messages by _reader and passed one by one to handle. handle replies to connect
 * and createStream itself and reports other commands and audio by signal. An exception while
 * reading or handling is logged and closes the link. Chunk sizes are per direction: the client's
 * message sets the reader's, and the one sent here goes with the writer's.
 */
#include "platform/rtmp/RtmpServerConnection.h"

#include "platform/logging/Log.h"
#include "platform/runtime/Timer.h"

#include <QTcpSocket>
#include <QtEndian>

namespace platform::rtmp {

namespace {
const logging::Logger& logger() { return logging::Log::getLogger(QStringLiteral("platform.rtmp")); }
}

RtmpServerConnection::RtmpServerConnection(QTcpSocket* socket, QObject* parent) : QObject(parent), _socket(socket) {
    socket->setParent(this);
    _handshake.start();
    QObject::connect(socket, &QTcpSocket::readyRead, this, [this] { guarded("RtmpServerConnection.read", [this] { onReadyRead(); }); });
    QObject::connect(socket, &QTcpSocket::disconnected, this, [this] {
        _connected = false;
        emit closed();
    });
    // Bytes that came before readyRead was connected may raise no further signal, so they are read
    // on a later turn, once the creator has had time to connect its slots.
    if (socket->bytesAvailable() > 0) callLater(this, [this] { onReadyRead(); });
}

RtmpServerConnection::~RtmpServerConnection() {
    // The socket is a child and is destroyed after this body, when its signals must no longer
    // reach the lambdas set up in the constructor.
    if (_socket) _socket->disconnect(this);
}

void RtmpServerConnection::onReadyRead() {
    if (!_socket) return;
    QByteArray data = _socket->readAll();
    try {
        if (!_handshake.done()) {
            _handshakeBuffer += data;
            QByteArray answer = _handshake.feed(_handshakeBuffer);
            if (!answer.isEmpty()) _socket->write(answer);
            if (!_handshake.done()) return;
            // Bytes left over from the handshake already belong to the chunk stream, such as a
            // connect sent in the same packet.
            data = _handshakeBuffer;
            _handshakeBuffer.clear();
            RtmpMessage cs;
            cs.chunkStreamId = 2;
            cs.type = RtmpMessage::kSetChunkSize;
            cs.payload.resize(4);
            qToBigEndian<quint32>(4096, cs.payload.data());
            sendMessage(cs);
            // Changed only after the announcement is written, because the client reads that
            // message at the old size.
            _writer.setChunkSize(4096);
        }
        _reader.append(data);
        // A slot run by handle may destroy the socket, so the pointer is checked before each
        // message.
        while (_socket) {
            auto m = _reader.next();
            if (!m) break;
            handle(*m);
        }
    } catch (const std::exception& e) {
        logger().error(QStringLiteral("RtmpServerConnection: %1").arg(QString::fromUtf8(e.what())));
        close();
    }
}

void RtmpServerConnection::handle(const RtmpMessage& m) {
    // The payload 00 00 10 00 gives 4096; one shorter than four bytes matches no later case and is
    // ignored.
    if (m.type == RtmpMessage::kSetChunkSize && m.payload.size() >= 4) {
        _reader.setChunkSize(qFromBigEndian<quint32>(m.payload.constData()));
        return;
    }
    if (m.type >= RtmpMessage::kAbort && m.type <= RtmpMessage::kSetPeerBandwidth) {
        emit controlReceived(m);
        return;
    }
    if (m.type == RtmpMessage::kAudio) {
        emit audioReceived(m.streamId, m.payload, m.timestamp);
        return;
    }
    if (m.type != RtmpMessage::kCommandAmf0 && m.type != RtmpMessage::kCommandAmf3) return;
    RtmpCommand c = RtmpCommand::read(m);
    if (c.name == QLatin1String("connect")) {
        // Stored before the reply, which repeats it, and used by later calls; a missing value
        // gives 0, which selects AMF0.
        _objectEncoding = c.commandObject.toMap().value(QStringLiteral("objectEncoding")).toInt();
        emit connectReceived(c);
        const bool ok = !acceptConnect || acceptConnect(c);
        QVariantMap info{{QStringLiteral("level"), ok ? QStringLiteral("status") : QStringLiteral("error")},
                         {QStringLiteral("code"), ok ? QStringLiteral("NetConnection.Connect.Success")
                                                     : QStringLiteral("NetConnection.Connect.Rejected")},
                         {QStringLiteral("objectEncoding"), double(_objectEncoding)}};
        RtmpCommand reply{ok ? QStringLiteral("_result") : QStringLiteral("_error"), c.transactionId,
                          QVariantMap{{QStringLiteral("fmsVer"), QStringLiteral("FMS/3,5,7,7009")}}, {info}};
        // The answer to connect is AMF0 whatever encoding was asked for.
        sendMessage(reply.toMessage(false));
        _connected = ok;
        return;
    }
    if (c.name == QLatin1String("createStream")) {
        // Ids count from 1, leaving 0 for messages of the connection itself.
        RtmpCommand reply{QStringLiteral("_result"), c.transactionId, QVariant(), {double(_nextStream++)}};
        sendMessage(reply.toMessage(_objectEncoding == 3));
        return;
    }
    if (answerStreams && c.name == QLatin1String("play"))
        sendStatus(m.streamId, QStringLiteral("NetStream.Play.Start"));
    if (answerStreams && c.name == QLatin1String("publish"))
        sendStatus(m.streamId, QStringLiteral("NetStream.Publish.Start"));
    emit commandReceived(c, m.streamId);
}

void RtmpServerConnection::call(const QString& method, const QVariantList& args, double transactionId) {
    RtmpCommand c{method, transactionId, QVariant(), args};
    sendMessage(c.toMessage(_objectEncoding == 3));
}

void RtmpServerConnection::sendStatus(quint32 streamId, const QString& code, const QString& level) {
    QVariantMap info{{QStringLiteral("level"), level}, {QStringLiteral("code"), code}, {QStringLiteral("description"), code}};
    RtmpCommand c{QStringLiteral("onStatus"), 0, QVariant(), {info}};
    sendMessage(c.toMessage(false, streamId, 5));
}

void RtmpServerConnection::sendMessage(const RtmpMessage& m) {
    if (_socket) _socket->write(_writer.write(m));
}

void RtmpServerConnection::sendRaw(const QByteArray& bytes) {
    if (_socket) _socket->write(bytes);
}

void RtmpServerConnection::close() {
    _connected = false;
    if (_socket) {
        _socket->disconnectFromHost();
        // disconnectFromHost can emit disconnected at once, and a slot may then delete the socket,
        // hence the second check. If bytes are still waiting to be sent, abort drops them and ends
        // the link now.
        if (_socket && _socket->state() != QAbstractSocket::UnconnectedState) _socket->abort();
    }
}

} // namespace platform::rtmp
