#pragma once

#include "platform/rtmp/ChunkStreamReader.h"
#include "platform/rtmp/ChunkStreamWriter.h"
#include "platform/rtmp/Handshake.h"
#include "platform/rtmp/RtmpCommand.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QTcpSocket;

namespace platform::rtmp {

// The server side of one RTMP connection, for a gateway of our own (the simulator, tests):
// handshake, chunk stream, and the plain answers a server gives: connect (accepted unless
// acceptConnect says no), createStream, and start statuses for play and publish. Everything
// else the client sends is reported by signal; the server calls the client with call().
class RtmpServerConnection : public QObject {
    Q_OBJECT
public:
    // Takes the accepted socket over.
    explicit RtmpServerConnection(QTcpSocket* socket, QObject* parent = nullptr);
    ~RtmpServerConnection() override;

    std::function<bool(const RtmpCommand& connect)> acceptConnect;
    // Whether play and publish are answered with their start status at once.
    bool answerStreams = true;

    // Calls method on the client object, AMF3-encoded when the client asked for AMF3.
    void call(const QString& method, const QVariantList& args, double transactionId = 0);
    void sendStatus(quint32 streamId, const QString& code, const QString& level = QStringLiteral("status"));
    void sendMessage(const RtmpMessage& message);
    void sendRaw(const QByteArray& bytes);
    void close();

    bool connected() const { return _connected; }
    int objectEncoding() const { return _objectEncoding; }

Q_SIGNALS:
    void connectReceived(const platform::rtmp::RtmpCommand& command);
    void commandReceived(const platform::rtmp::RtmpCommand& command, quint32 streamId);
    void audioReceived(quint32 streamId, const QByteArray& payload, quint32 timestamp);
    // Protocol control and user control messages (acknowledgements, ping answers, ...).
    void controlReceived(const platform::rtmp::RtmpMessage& message);
    void closed();

private:
    void onReadyRead();
    void handle(const RtmpMessage& m);

    QPointer<QTcpSocket> _socket;
    Handshake _handshake{Handshake::Role::Server};
    QByteArray _handshakeBuffer;
    ChunkStreamReader _reader;
    ChunkStreamWriter _writer;
    bool _connected = false;
    int _objectEncoding = 0;
    quint32 _nextStream = 1;
};

} // namespace platform::rtmp
