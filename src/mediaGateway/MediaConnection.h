#pragma once

#include "mediaGateway/ProxyClient.h"
#include "platform/events/EventDispatcher.h"
#include "platform/rtmp/NetConnection.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <memory>

class IMediaGatewayClient;

namespace platform {
class Timer;
}

// One connection object for one gateway address: a new RTMP link on each connect, its status
// mapped to "Success", "Failed" or "Closed" and raised as ConnectionEvent, the keep-alive, and the
// remote calls to the gateway.
class MediaConnection : public QObject, public platform::EventDispatcher {
    Q_OBJECT
public:
    static constexpr int kHttpIdleTimeoutMs = 10000;
    static constexpr int kMaxPeerConnections = 16;

    explicit MediaConnection(QString address, int keepAlivePeriod = 60000, QObject* parent = nullptr);
    ~MediaConnection() override;

    // Opens a new link to "rtmp://" + the address with these connect arguments.
    void connect(const QVariantList& args);
    IMediaGatewayClient* client() const { return _observer; }
    void client(IMediaGatewayClient* receiver);
    // The state text, or the null QString before the first status.
    const QString& connectionState() const { return _connectionState; }
    // True while a link exists, whatever its state.
    bool isConnected() const { return _nc != nullptr; }
    platform::rtmp::NetConnection* netConnection() const { return _nc; }
    void invokeOnConnection(const QString& methodName, const QVariantList& args);
    void close();

    const QString& serverAddress() const { return _serverAddress; }
    bool keepaliveRunning() const;

private:
    void onStatus(const QString& code);
    void onKeepalive();
    void dropLink();

    QString _connectionState;
    QPointer<platform::rtmp::NetConnection> _nc;
    std::unique_ptr<ProxyClient> _proxy;
    QString _serverAddress;
    platform::Timer* _keepaliveTimer;
    bool _connectionSuccess = false;
    IMediaGatewayClient* _observer = nullptr;
};
