#pragma once

#include "mediaGateway/IConnectionManager.h"
#include "platform/events/EventDispatcher.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <optional>
#include <ostream>

namespace support {

// Stands in for the media-gateway connection: records what the call handler configures,
// connects and sends, and lets the test say how the link answers (success, failure, a drop).
// Like the real connection, a status reaches the subscribers only when the test reports it (or,
// with autoSucceed, on the next turn after connect), never inside the call that caused it; a
// command sent while the state is not "Success" is dropped without a word.
class RecordingConnectionManager : public IConnectionManager {
public:
    struct Configuration {
        IActiveCalls* activeCalls;
        IMediaGatewayClient* client;
        QString server;
        int keepAlivePeriod;
    };
    struct Connect {
        QString sessionId;
        QString sipExtension;
        qint64 atMs;  // platform::Clock::nowMs() when it was asked
    };
    struct Command {
        QString method;
        QVariantList args;
        bool operator==(const Command& other) const = default;
    };

    RecordingConnectionManager();
    ~RecordingConnectionManager() override;

    MediaConnection& NetworkConnection() override;
    QString NetworkConnectionState() const override;
    bool isConnected() const override;
    QList<ConnectionManagerStreamRecord*> findStreamsWithNameNotEqualTo(const QString&) const override { return {}; }
    void configureConnection(IActiveCalls* activeCalls, IMediaGatewayClient* client, const QString& server,
                             int keepAlivePeriod = 60000) override;
    void subscribe(const QString& type, QObject* owner, platform::EventDispatcher::Listener listener) override;
    void unsubscribe(const QString& type, QObject* owner) override;
    void connect(const QString& sessionId, const QString& sipExtension) override;
    void reconnect(const QString& sessionId) override;
    void disconnect() override;
    void invokeOnConnection(const QString& methodName, const QVariantList& args = {}) override;
    void dumpStreams(const QString&) const override {}
    ConnectionManagerStreamRecord* stream(const QString&) const override { return nullptr; }
    ConnectionManagerStreamRecord* newStream(const QString&, INetStreamHandler*) override { return nullptr; }
    void forgetStream(const QString&) override {}
    bool streamIsValid(const QString&) const override { return false; }

    // The link reports: the state changes, then every subscriber hears it.
    void succeed();
    void fail();
    void drop();

    // When set, every connect succeeds (or fails) on the next turn of the event loop.
    bool autoSucceed = false;
    bool autoFail = false;

    QList<Configuration> configurations;
    QList<Connect> connects;
    QList<Command> commands;  // sent while connected
    QList<Command> dropped;   // issued while not connected: lost
    int disconnects = 0;
    // The keep-alive period of the connection object in use (made by the first configuration of
    // an address, kept by later ones).
    int keepAlivePeriod = 0;

    // The commands sent, by method name only.
    QStringList methods() const;

private:
    void report(const QString& state);

    bool _configured = false;
    QString _server;
    std::optional<QString> _state;  // none before the connection object's first status
    platform::EventDispatcher _events;
    QHash<QString, platform::EventDispatcher::ListenerId> _listeners;  // "type|owner"
    QObject _context;
};

// Commands print as method(arg, ...) in test failures.
inline void PrintTo(const RecordingConnectionManager::Command& c, std::ostream* os) {
    QStringList args;
    for (const QVariant& a : c.args) args << a.toString();
    *os << c.method.toStdString() << "(" << args.join(QStringLiteral(", ")).toStdString() << ")";
}

} // namespace support
