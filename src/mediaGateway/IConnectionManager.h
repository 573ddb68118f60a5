#pragma once

#include "platform/events/EventDispatcher.h"

#include <QList>
#include <QString>
#include <QVariantList>

class ConnectionManagerStreamRecord;
class IActiveCalls;
class IMediaGatewayClient;
class INetStreamHandler;
class MediaConnection;

// The media-gateway connection and the registry of the calls' audio streams.
class IConnectionManager {
public:
    virtual ~IConnectionManager() = default;

    // Throws std::logic_error "ConnectionManager.NetworkConnection: NetworkConnection not configured".
    virtual MediaConnection& NetworkConnection() = 0;
    // "Closed" while unconfigured, else the connection object's state (null before its first).
    virtual QString NetworkConnectionState() const = 0;
    virtual bool isConnected() const = 0;
    virtual QList<ConnectionManagerStreamRecord*> findStreamsWithNameNotEqualTo(const QString& name) const = 0;
    virtual void configureConnection(IActiveCalls* activeCalls, IMediaGatewayClient* client, const QString& server,
                                     int keepAlivePeriod = 60000) = 0;
    // Called by a client that goes away, so that no gateway callback reaches it afterwards; the
    // next configuration with the same address fills the empty place.
    virtual void releaseClient(IActiveCalls* activeCalls, IMediaGatewayClient* client) {
        (void)activeCalls;
        (void)client;
    }
    // A listener is known by its owner: one listener per owner and type.
    virtual void subscribe(const QString& type, QObject* owner, platform::EventDispatcher::Listener listener) = 0;
    virtual void unsubscribe(const QString& type, QObject* owner) = 0;
    virtual void connect(const QString& sessionId, const QString& sipExtension) = 0;
    virtual void reconnect(const QString& sessionId) = 0;
    virtual void disconnect() = 0;
    virtual void invokeOnConnection(const QString& methodName, const QVariantList& args = {}) = 0;
    virtual void dumpStreams(const QString& label) const = 0;
    virtual ConnectionManagerStreamRecord* stream(const QString& name) const = 0;
    virtual ConnectionManagerStreamRecord* newStream(const QString& name, INetStreamHandler* handler) = 0;
    virtual void forgetStream(const QString& name) = 0;
    virtual bool streamIsValid(const QString& name) const = 0;
};
