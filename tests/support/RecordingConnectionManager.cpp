/*
 * Keeps the state of an imagined gateway link in one optional string, and lists what was asked of
 * it. configureConnection must come before connect; connect itself changes no state to success,
 * which takes a report from succeed(), either called by the test or queued by autoSucceed.
 * Commands are sorted into commands or dropped by the state at the moment they are issued.
 */
#include "support/RecordingConnectionManager.h"

#include "mediaGateway/ConnectionEvent.h"
#include "mediaGateway/ConnectionState.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Timer.h"

#include <stdexcept>

namespace support {

namespace {
// Combines the event type with the owner's address, so one owner can hold one listener for each
// type.
QString listenerKey(const QString& type, const QObject* owner) {
    return type + QLatin1Char('|') + QString::number(reinterpret_cast<quintptr>(owner));
}
} // namespace

RecordingConnectionManager::RecordingConnectionManager() = default;
RecordingConnectionManager::~RecordingConnectionManager() = default;

MediaConnection& RecordingConnectionManager::NetworkConnection() {
    throw std::logic_error("RecordingConnectionManager: no media connection in this double");
}

QString RecordingConnectionManager::NetworkConnectionState() const {
    // Before any configuration the link counts as closed. After it, and until the first status,
    // the answer is a null string, which isConnected() also takes as not connected.
    if (!_configured) return QString::fromLatin1(ConnectionState::CLOSED);
    return _state ? *_state : QString();
}

bool RecordingConnectionManager::isConnected() const {
    return NetworkConnectionState() == QLatin1String(ConnectionState::SUCCESS);
}

void RecordingConnectionManager::configureConnection(IActiveCalls* activeCalls, IMediaGatewayClient* client,
                                                     const QString& server, int period) {
    configurations.append({activeCalls, client, server, period});
    // The same address again is listed in configurations but changes nothing else: after 60000 for
    // one server, a second call with 30000 leaves keepAlivePeriod at 60000.
    if (_configured && server == _server) return;
    // A new connection object: new state, new listeners, its own keep-alive period.
    _configured = true;
    _server = server;
    _state.reset();
    _listeners.clear();
    keepAlivePeriod = period;
}

void RecordingConnectionManager::subscribe(const QString& type, QObject* owner,
                                           platform::EventDispatcher::Listener listener) {
    const QString key = listenerKey(type, owner);
    // A repeated subscription keeps the first listener and ignores the new one, so an event is not
    // delivered twice.
    if (_listeners.contains(key)) return;
    _listeners.insert(key, _events.addEventListener(type, std::move(listener), owner));
}

void RecordingConnectionManager::unsubscribe(const QString& type, QObject* owner) {
    const QString key = listenerKey(type, owner);
    if (!_listeners.contains(key)) return;
    _events.removeEventListener(_listeners.take(key));
}

void RecordingConnectionManager::connect(const QString& sessionId, const QString& sipExtension) {
    if (!_configured) throw std::logic_error("ConnectionManager.connect: NetworkConnection not configured");
    // A connect on a link that is up is not recorded.
    if (isConnected()) return;
    connects.append({sessionId, sipExtension, platform::Clock::nowMs()});
    if (_state) _state = QString::fromLatin1(ConnectionState::CLOSED);  // the earlier link closes quietly
    // autoSucceed is tested first, so it wins when both flags are set. With neither, the link
    // stays unanswered until the test reports.
    if (autoSucceed) platform::callLater(&_context, [this] { succeed(); });
    else if (autoFail) platform::callLater(&_context, [this] { fail(); });
}

void RecordingConnectionManager::reconnect(const QString& sessionId) {
    // Uses the extension of the latest recorded connect, and goes through connect(), so it is
    // recorded there too.
    connect(sessionId, connects.isEmpty() ? QString() : connects.last().sipExtension);
}

void RecordingConnectionManager::disconnect() {
    if (!_configured || !isConnected())
        throw std::logic_error("ConnectionManager.disconnect: NetworkConnection not configured of connected");
    ++disconnects;
    _state = QString::fromLatin1(ConnectionState::CLOSED);  // no event
}

void RecordingConnectionManager::invokeOnConnection(const QString& methodName, const QVariantList& args) {
    (isConnected() ? commands : dropped).append({methodName, args});
}

QStringList RecordingConnectionManager::methods() const {
    QStringList out;
    for (const Command& c : commands) out << c.method;
    return out;
}

void RecordingConnectionManager::succeed() { report(QString::fromLatin1(ConnectionState::SUCCESS)); }
void RecordingConnectionManager::fail() { report(QString::fromLatin1(ConnectionState::FAILED)); }
void RecordingConnectionManager::drop() { report(QString::fromLatin1(ConnectionState::CLOSED)); }

void RecordingConnectionManager::report(const QString& state) {
    // The state is set before the event goes out, so a listener that asks isConnected() sees the
    // new state.
    _state = state;
    ConnectionEvent event(state);
    _events.dispatchEvent(event);
}

} // namespace support
