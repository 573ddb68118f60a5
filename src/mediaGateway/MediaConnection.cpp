/*
 * Runs the life of one gateway link at a time: connect() builds a NetConnection with its own
 * ProxyClient, onStatus() turns link codes into a state and an event, and dropLink() takes both
 * apart again. The receiver set with client() is remembered here and given to the proxy of each
 * new link. Two conditions are kept apart: _nc says that a link object exists, _connectionSuccess
 * that the gateway accepted it. Failures of calls on the link are logged and do not reach the
 * caller.
 */
#include "mediaGateway/MediaConnection.h"

#include "logging/LogHelper.h"
#include "mediaGateway/ConnectionEvent.h"
#include "mediaGateway/ConnectionState.h"
#include "platform/rtmp/NetConnection.h"
#include "platform/rtmp/NetStatusEvent.h"
#include "platform/runtime/Timer.h"

using platform::rtmp::NetConnection;
using platform::rtmp::NetStatusEvent;

MediaConnection::MediaConnection(QString address, int keepAlivePeriod, QObject* parent)
    : QObject(parent), _serverAddress(std::move(address)), _keepaliveTimer(new platform::Timer(keepAlivePeriod, 0, this)) {
    QObject::connect(_keepaliveTimer, &platform::Timer::timer, this,
                     [this] { platform::guarded("MediaConnection.keepalive", [this] { onKeepalive(); }); });
}

// Skips close(), so the state text is left alone; the timer is a child object and goes with this
// one.
MediaConnection::~MediaConnection() { dropLink(); }

void MediaConnection::client(IMediaGatewayClient* receiver) {
    _observer = receiver;
    if (_proxy) _proxy->client(receiver);
}

bool MediaConnection::keepaliveRunning() const { return _keepaliveTimer->running(); }

void MediaConnection::connect(const QVariantList& args) {
    // An old link is torn down first, so its late status codes cannot be taken for the new link's.
    if (_nc) close();
    _connectionSuccess = false;
    auto* nc = new NetConnection(this);
    nc->setHttpIdleTimeout(kHttpIdleTimeoutMs);
    nc->setMaxPeerConnections(kMaxPeerConnections);
    _proxy = std::make_unique<ProxyClient>();
    if (_observer) _proxy->client(_observer);
    // Client and listener are in place before connect(), so that a callback or status arriving
    // during that call is not lost.
    nc->setClient(_proxy.get());
    nc->addEventListener(QString::fromLatin1(NetStatusEvent::NET_STATUS), [this](platform::Event& e) {
        onStatus(static_cast<NetStatusEvent&>(e).code());
    }, this);
    _nc = nc;
    try {
        nc->connect(QStringLiteral("rtmp://") + _serverAddress, args);
    } catch (const std::exception& e) {
        // The link object stays in _nc after a throw, so isConnected() remains true until close()
        // or the next connect().
        LogHelper::error(QStringLiteral("MediaConnection.connect: {0}"), QString::fromUtf8(e.what()));
    }
    // Every connect runs the keep-alive; a tick sends only once this link has succeeded.
    _keepaliveTimer->start();
}

void MediaConnection::onStatus(const QString& code) {
    QString state;
    if (code == QLatin1String("NetConnection.Connect.Success")) {
        state = QString::fromLatin1(ConnectionState::SUCCESS);
        _connectionSuccess = true;
        // Needed when the timer was stopped in the meantime; a running one is not restarted, which
        // keeps its rhythm.
        if (!_keepaliveTimer->running()) _keepaliveTimer->start();
    } else if (code == QLatin1String("NetConnection.Connect.Failed")) {
        state = QString::fromLatin1(ConnectionState::FAILED);
        _connectionSuccess = false;  // no keep-alive on a dead link
    } else if (code == QLatin1String("NetConnection.Connect.Closed")) {
        state = QString::fromLatin1(ConnectionState::CLOSED);
        _connectionSuccess = false;
    } else {
        LogHelper::debug(QStringLiteral("MediaConnection: status {0}"), code);
        return;
    }
    // Stored before the event goes out, so a listener that calls invokeOnConnection() on "Success"
    // passes its state check.
    _connectionState = state;
    dispatchEvent(ConnectionEvent(state));
}

void MediaConnection::onKeepalive() {
    // After a Failed or Closed status the timer keeps ticking but sends nothing, because
    // onStatus() cleared the flag.
    if (!_connectionSuccess || !_nc) return;
    try {
        _nc->call(QStringLiteral("Keepalive"), nullptr);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("MediaConnection.keepalive: {0}"), QString::fromUtf8(e.what()));
    }
}

void MediaConnection::invokeOnConnection(const QString& methodName, const QVariantList& args) {
    // Without a successful link the call is dropped silently, neither queued nor reported.
    if (_connectionState != QLatin1String(ConnectionState::SUCCESS) || !_nc) return;
    try {
        // The argument list is wrapped in one QVariant so that it travels as a nested array: a
        // method "M" with arguments 1 and 2 is sent as "M", [1, 2], not as three values.
        _nc->call(QStringLiteral("InvokeOnConnection"), nullptr, {methodName, QVariant(args)});
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("MediaConnection.invokeOnConnection {0}: {1}"), methodName, QString::fromUtf8(e.what()));
    }
}

void MediaConnection::dropLink() {
    if (!_nc) return;
    NetConnection* nc = _nc;
    // Cleared before the close, so that code re-entered from it sees no link.
    _nc = nullptr;
    // Without this, closing would feed a Closed status back into onStatus() and raise an event for
    // a link being dropped on purpose.
    nc->removeEventListeners(QString::fromLatin1(NetStatusEvent::NET_STATUS), this);
    try {
        nc->close();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("MediaConnection.close: {0}"), QString::fromUtf8(e.what()));
    }
    nc->setClient(nullptr);
    nc->deleteLater();
    // The link's proxy may be mid-delivery; it goes with the link's next turn.
    if (_proxy) {
        ProxyClient* p = _proxy.release();
        // The proxy must outlive a delivery that is still on the stack, so its deletion is tied to
        // the link's, which deleteLater() postpones.
        QObject::connect(nc, &QObject::destroyed, [p] { delete p; });
    }
}

void MediaConnection::close() {
    if (_nc) {
        dropLink();
        // Set directly, with no ConnectionEvent: a caller of close() gets no notice through the
        // dispatcher. Without a link the previous state text stays, be it null or "Closed".
        _connectionState = QString::fromLatin1(ConnectionState::CLOSED);
    }
    _connectionSuccess = false;
    _keepaliveTimer->stop();
}
