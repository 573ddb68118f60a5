/*
 * Holds the process's single media gateway connection and the records of the streams opened on it.
 * configureConnection must come first: it creates the MediaConnection for a server, and subscribe,
 * connect and reconnect throw without it. Opening or closing the link drops the stream records,
 * and newStream adds one only while the link is up. Connections replaced by a change of server are
 * closed but kept in _retired, so references handed out earlier stay valid.
 */
#include "mediaGateway/ConnectionManager.h"

#include "logging/LogHelper.h"
#include "mediaGateway/ConnectionManagerStreamRecord.h"
#include "mediaGateway/ConnectionState.h"
#include "mediaGateway/INetStreamHandler.h"
#include "mediaGateway/MediaConnection.h"
#include "platform/rtmp/NetStream.h"

#include <stdexcept>

ConnectionManager& ConnectionManager::Instance() {
    static ConnectionManager* instance = new ConnectionManager();  // lives for the process
    return *instance;
}

ConnectionManager::ConnectionManager() = default;

ConnectionManager::~ConnectionManager() {
    _streamList.clear();
}

// The reference stays valid after a change of server, but then means the closed, retired
// connection; ask again after configuring.
MediaConnection& ConnectionManager::NetworkConnection() {
    if (!_isConfigured) throw std::logic_error("ConnectionManager.NetworkConnection: NetworkConnection not configured");
    return *_mediaConnection;
}

QString ConnectionManager::NetworkConnectionState() const {
    if (!_isConfigured) return QString::fromLatin1(ConnectionState::CLOSED);
    return _mediaConnection->connectionState();
}

bool ConnectionManager::isConnected() const {
    return NetworkConnectionState() == QLatin1String(ConnectionState::SUCCESS);
}

// The list keeps ownership of the records; the pointers must not be held past forgetStream or
// forgetAllStreams.
QList<ConnectionManagerStreamRecord*> ConnectionManager::findStreamsWithNameNotEqualTo(const QString& name) const {
    QList<ConnectionManagerStreamRecord*> out;
    for (const auto& r : _streamList)
        if (r->streamName != name) out.append(r.get());
    return out;
}

void ConnectionManager::configureConnection(IActiveCalls* activeCalls, IMediaGatewayClient* client, const QString& server,
                                            int keepAlivePeriod) {
    // A new address drops the configured state first, so the code below builds a new connection.
    // With the same address the existing one is kept and a different keepAlivePeriod has no
    // effect.
    if (server != _server) _isConfigured = false;
    if (_isConfigured) {
        // The same address keeps its connection and its client; only a place left empty by a
        // client that went away is filled again.
        if (client && !_mediaConnection->client()) _mediaConnection->client(client);
        if (activeCalls && !_callManager) _callManager = activeCalls;
        return;
    }
    _server = server;
    _connectionTimeout = keepAlivePeriod;
    _callManager = activeCalls;
    if (_mediaConnection) {
        // The old object sends nothing further; its listeners stay with it. It is kept, closed,
        // rather than destroyed, so that a caller still holding it finds it alive.
        _mediaConnection->close();
        _retired.push_back(std::move(_mediaConnection));
    }
    // Listeners are not carried over to the new connection, so subscribers have to subscribe again
    // after a change of server.
    _mediaConnection = std::make_unique<MediaConnection>(server, keepAlivePeriod);
    if (client) _mediaConnection->client(client);
    _isConfigured = true;
}

// Clears only places that still hold the given objects, so a late release by an old owner cannot
// remove its successor.
void ConnectionManager::releaseClient(IActiveCalls* activeCalls, IMediaGatewayClient* client) {
    if (activeCalls && _callManager == activeCalls) _callManager = nullptr;
    if (!client) return;
    if (_mediaConnection && _mediaConnection->client() == client) _mediaConnection->client(nullptr);
    // Retired connections stay alive, so their client pointers must be cleared too or they would
    // outlive the client.
    for (const auto& retired : _retired)
        if (retired->client() == client) retired->client(nullptr);
}

void ConnectionManager::subscribe(const QString& type, QObject* owner, platform::EventDispatcher::Listener listener) {
    if (!_isConfigured) throw std::logic_error("ConnectionManager.subscribe: NetworkConnection not configured");
    // One listener per type: if the type has a listener already, whoever owns it, the new one is
    // dropped silently.
    if (_mediaConnection->hasEventListener(type)) return;
    _mediaConnection->addEventListener(type, std::move(listener), owner);
}

void ConnectionManager::unsubscribe(const QString& type, QObject* owner) {
    if (!_isConfigured) throw std::logic_error("ConnectionManager.unsubscribe: NetworkConnection not configured");
    if (_mediaConnection->hasEventListener(type)) _mediaConnection->removeEventListeners(type, owner);
}

// Shared by connect and reconnect. Records from the previous link are dropped before the new one
// opens, since their streams were made on the old link and their names would block newStream.
void ConnectionManager::openLink(const QString& sessionId) {
    if (!_isConfigured) throw std::logic_error("ConnectionManager.connect: NetworkConnection not configured");
    if (isConnected()) return;
    forgetAllStreams();
    _mediaConnection->connect({sessionId, _sipExtension});
}

void ConnectionManager::connect(const QString& sessionId, const QString& sipExtension) {
    if (!_isConfigured) throw std::logic_error("ConnectionManager.connect: NetworkConnection not configured");
    // Tested here as well as in openLink, so that a call on an open link does not overwrite the
    // extension that reconnect will use.
    if (isConnected()) return;
    _sipExtension = sipExtension;
    openLink(sessionId);
}

// Uses the SIP extension remembered from the last connect that found the link down.
void ConnectionManager::reconnect(const QString& sessionId) { openLink(sessionId); }

void ConnectionManager::disconnect() {
    if (!_isConfigured || !isConnected())
        throw std::logic_error("ConnectionManager.disconnect: NetworkConnection not configured of connected");
    // Streams are closed while the link is still up, before the connection itself goes.
    forgetAllStreams();
    _mediaConnection->close();
}

void ConnectionManager::invokeOnConnection(const QString& methodName, const QVariantList& args) {
    try {
        if (!_isConfigured || !isConnected()) return;
        // The arguments are wrapped into one list value: a and b go out as the single argument [a,
        // b]. Without a link the call is dropped silently, and a failure is logged, not thrown.
        _mediaConnection->invokeOnConnection(methodName, {QVariant(args)});
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ConnectionManager.invokeOnConnection {0}: {1}"), methodName, QString::fromUtf8(e.what()));
    }
}

void ConnectionManager::dumpStreams(const QString& label) const {
    LogHelper::debug(QStringLiteral("ConnectionManager: {0} streams {1}"), QString::number(_streamList.size()), label);
    for (const auto& r : _streamList)
        LogHelper::debug(QStringLiteral("  {0} valid={1} publishName={2}"), r->streamName,
                         QString::fromLatin1(r->isValid ? "true" : "false"), r->publishName);
}

ConnectionManagerStreamRecord* ConnectionManager::stream(const QString& name) const {
    for (const auto& r : _streamList)
        if (r->streamName == name) return r.get();
    return nullptr;
}

// Returns null when the link is down, the name is taken or creation fails. The returned record
// belongs to _streamList.
ConnectionManagerStreamRecord* ConnectionManager::newStream(const QString& name, INetStreamHandler* handler) {
    if (!isConnected() || stream(name)) return nullptr;
    try {
        auto* s = new platform::rtmp::NetStream(_mediaConnection->netConnection());
        _streamList.push_back(std::make_unique<ConnectionManagerStreamRecord>(name, s, handler, _applicationEvents));
        return _streamList.back().get();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ConnectionManager.newStream {0}: {1}"), name, QString::fromUtf8(e.what()));
        return nullptr;
    }
}

void ConnectionManager::forgetStream(const QString& name) {
    for (auto it = _streamList.begin(); it != _streamList.end(); ++it) {
        if ((*it)->streamName == name) {
            // The record's owner has closed its stream (or chose not to); the record goes.
            std::unique_ptr<ConnectionManagerStreamRecord> gone = std::move(*it);
            _streamList.erase(it);
            // deleteLater puts off the deletion to the event loop, so code of the record still
            // running can finish. release is needed because the unique_ptr would otherwise delete
            // it at once.
            gone.release()->deleteLater();
            return;
        }
    }
}

bool ConnectionManager::streamIsValid(const QString& name) const { return stream(name) != nullptr; }

void ConnectionManager::forgetAllStreams() {
    for (const auto& r : _streamList) {
        if (!r->wrapper) continue;
        try {
            // Each close has its own try, so one that throws does not keep the remaining streams
            // open.
            r->wrapper->close(r->streamName, false);
        } catch (const std::exception& e) {
            LogHelper::error(QStringLiteral("ConnectionManager: closing {0}: {1}"), r->streamName, QString::fromUtf8(e.what()));
        }
    }
    // The list is emptied before the records are handed to deleteLater, so no lookup by name finds
    // one awaiting deletion.
    auto old = std::move(_streamList);
    _streamList.clear();
    for (auto& r : old) r.release()->deleteLater();
}
