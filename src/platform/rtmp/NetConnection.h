#pragma once

#include "platform/events/EventDispatcher.h"
#include "platform/rtmp/ChunkStreamReader.h"
#include "platform/rtmp/ChunkStreamWriter.h"
#include "platform/rtmp/Handshake.h"
#include "platform/rtmp/Responder.h"
#include "platform/rtmp/RtmpCommand.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <functional>
#include <map>
#include <memory>

class QTcpSocket;

namespace platform {
class Timer;
}

namespace platform::rtmp {

class NetStream;
class RemoteClient;

// A client connection to an RTMP server: handshake, chunk stream with its control messages,
// remote calls both ways and the streams made on it. Everything runs on the UI thread and is
// driven by the socket; nothing blocks. The outcome of connect, and every later change, is a
// NetStatusEvent: "NetConnection.Connect.Success", "...Rejected" (followed by "...Closed"),
// "...Failed" (no answer in time, refused, or a peer that breaks the protocol: the link is then
// dropped), "...Closed" (the peer or close() ended an open link).
class NetConnection : public QObject, public EventDispatcher {
    Q_OBJECT
public:
    static constexpr int kConnectTimeoutMs = 15000;
    static constexpr quint32 kOutgoingChunkSize = 4096;
    static constexpr qint64 kReadChunk = 64 * 1024;

    explicit NetConnection(QObject* parent = nullptr);
    ~NetConnection() override;

    // 3 (AMF3, the default) or 0 (AMF0): how calls and their results are encoded.
    int objectEncoding() const { return _objectEncoding; }
    void setObjectEncoding(int encoding) { _objectEncoding = encoding == 0 ? 0 : 3; }
    // Settings of tunnelled and peer-to-peer transports, which this client does not use; kept so
    // that callers can set them as they would on a phone.
    int httpIdleTimeout() const { return _httpIdleTimeout; }
    void setHttpIdleTimeout(int ms) { _httpIdleTimeout = ms; }
    int maxPeerConnections() const { return _maxPeerConnections; }
    void setMaxPeerConnections(int n) { _maxPeerConnections = n; }

    // The object whose methods the server calls; not owned.
    RemoteClient* client() const { return _client; }
    void setClient(RemoteClient* client) { _client = client; }

    // Opens the link. Throws std::invalid_argument for a URL that is not rtmp://host[:port]/app.
    // The connect arguments follow the command object, in order.
    void connect(const QString& url, const QVariantList& args = {});
    // One remote call. Without a responder the call waits for no answer. Throws
    // std::logic_error while the link is not up.
    void call(const QString& method, const Responder* responder, const QVariantList& args = {});
    // Drops the link; an open link reports "NetConnection.Connect.Closed" on the next turn.
    void close();

    bool connected() const { return _connected; }
    QString uri() const { return _url.toString(QUrl::RemoveQuery); }

Q_SIGNALS:
    // Each message written to the socket, for measurements: its type and when it was written.
    void messageWritten(quint8 type, qint64 atMs);

private:
    friend class NetStream;
    void createStream(NetStream* stream);
    void releaseStream(quint32 streamId);
    void sendCommand(quint32 streamId, const QString& name, const QVariantList& args, bool amf0 = false);
    void sendMessage(const RtmpMessage& message);

    void onConnected();
    void onReadyRead();
    void onSocketGone();
    void handleMessage(const RtmpMessage& message);
    void handleUserControl(const QByteArray& payload);
    void handleCommand(const RtmpMessage& message);
    void fail(const QString& description);
    void dropSocket();
    void status(const QString& code, const QString& level, const QString& description = {});
    void statusInfo(const QVariant& info, const QString& fallbackCode);

    int _objectEncoding = 3;
    int _httpIdleTimeout = 0;
    int _maxPeerConnections = 8;
    RemoteClient* _client = nullptr;

    QUrl _url;
    QVariantList _connectArgs;
    QTcpSocket* _socket = nullptr;
    Timer* _connectTimer = nullptr;
    std::unique_ptr<Handshake> _handshake;
    QByteArray _handshakeBuffer;
    ChunkStreamReader _reader;
    ChunkStreamWriter _writer;
    bool _connected = false;
    bool _connectAnswered = false;
    quint32 _windowAckSize = 2500000;
    quint64 _lastAck = 0;
    double _nextTransaction = 2;
    std::map<double, Responder> _pending;
    std::map<double, QPointer<NetStream>> _pendingStreams;
    std::map<quint32, QPointer<NetStream>> _streams;
    quint64 _generation = 0;
    // Read by deferred work, which may run while the object's base is being torn down.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace platform::rtmp
