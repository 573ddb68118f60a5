/*
 * Declares the implementation of IConnectionManager that callers configure, connect and ask for
 * streams. Connections and stream records are held by unique_ptr and handed out as references or
 * raw pointers, so callers borrow them and must not delete them. The call manager and the event
 * dispatcher are plain pointers that this class does not own.
 */
#pragma once

#include "mediaGateway/IConnectionManager.h"

#include <QPointer>
#include <memory>
#include <vector>

// The one owner of the media-gateway connection object and of the stream registry.
class ConnectionManager : public IConnectionManager {
public:
    static ConnectionManager& Instance();

    // Tests make their own; the process uses Instance().
    ConnectionManager();
    ~ConnectionManager() override;
    ConnectionManager(const ConnectionManager&) = delete;
    ConnectionManager& operator=(const ConnectionManager&) = delete;

    MediaConnection& NetworkConnection() override;
    QString NetworkConnectionState() const override;
    bool isConnected() const override;
    QList<ConnectionManagerStreamRecord*> findStreamsWithNameNotEqualTo(const QString& name) const override;
    void configureConnection(IActiveCalls* activeCalls, IMediaGatewayClient* client, const QString& server,
                             int keepAlivePeriod = 60000) override;
    void releaseClient(IActiveCalls* activeCalls, IMediaGatewayClient* client) override;
    void subscribe(const QString& type, QObject* owner, platform::EventDispatcher::Listener listener) override;
    void unsubscribe(const QString& type, QObject* owner) override;
    void connect(const QString& sessionId, const QString& sipExtension) override;
    void reconnect(const QString& sessionId) override;
    void disconnect() override;
    void invokeOnConnection(const QString& methodName, const QVariantList& args = {}) override;
    void dumpStreams(const QString& label) const override;
    ConnectionManagerStreamRecord* stream(const QString& name) const override;
    ConnectionManagerStreamRecord* newStream(const QString& name, INetStreamHandler* handler) override;
    void forgetStream(const QString& name) override;
    bool streamIsValid(const QString& name) const override;

    // Where the records raise StreamStateChangedEvent: the application object, set by it.
    void setApplicationEvents(platform::EventDispatcher* events) { _applicationEvents = events; }
    int keepAlivePeriod() const { return _connectionTimeout; }

private:
    void forgetAllStreams();
    void openLink(const QString& sessionId);

    bool _isConfigured = false;
    std::unique_ptr<MediaConnection> _mediaConnection;
    // Owning pointers: a connection placed here stays alive until its entry goes, and its
    // destructor then drops any link it still has.
    std::vector<std::unique_ptr<MediaConnection>> _retired;
    IActiveCalls* _callManager = nullptr;
    QString _server;
    // Holds the keep-alive period despite its name: keepAlivePeriod() returns it.
    int _connectionTimeout = 60000;
    QString _sipExtension;
    // Each record has its own allocation, so a pointer from stream() or newStream() survives
    // growth of the vector. It dangles once the record is destroyed, which also closes the
    // record's stream.
    std::vector<std::unique_ptr<ConnectionManagerStreamRecord>> _streamList;
    // Null until setApplicationEvents() runs. A record keeps the pointer it was constructed with,
    // so a later change does not reach existing records.
    platform::EventDispatcher* _applicationEvents = nullptr;
};
