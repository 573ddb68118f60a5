#pragma once

#include "platform/events/EventDispatcher.h"

#include <QObject>
#include <QString>

class QTcpSocket;

namespace platform {
class Timer;
}

namespace platform::net {

// A TCP client connection in the runtime's shape: connect to a host and port with a connect
// time-out, then one of the events CONNECT or IO_ERROR (a refusal, a failed name lookup or a
// connect that did not finish within the time-out), and CLOSE when the peer closes. Events are
// plain and raised from the socket's own notifications, never inside connect().
class Socket : public QObject, public EventDispatcher {
    Q_OBJECT
public:
    static inline const QString CONNECT = QStringLiteral("connect");
    static inline const QString IO_ERROR = QStringLiteral("ioError");
    static inline const QString CLOSE = QStringLiteral("close");
    static constexpr int DEFAULT_TIMEOUT_MS = 20000;

    // With a host, connects at once (as the runtime's socket does).
    explicit Socket(const QString& host = QString(), int port = 0, QObject* parent = nullptr);
    ~Socket() override;

    // Milliseconds a connect may take; 0 or less keeps the default.
    int timeout() const { return _timeoutMs; }
    void setTimeout(int ms) { _timeoutMs = ms > 0 ? ms : DEFAULT_TIMEOUT_MS; }

    // Starts a connect; a connection or attempt in progress is dropped first.
    virtual void connect(const QString& host, int port);
    bool connected() const;
    // The peer's address once connected, else empty.
    QString remoteAddress() const;
    int remotePort() const;
    // Drops the connection or the attempt; raises nothing.
    void close();

private:
    void onConnected();
    void onError();
    void onTimeout();
    void stopTimer();

    QTcpSocket* _socket;
    Timer* _timer = nullptr;
    int _timeoutMs = DEFAULT_TIMEOUT_MS;
    bool _attempting = false;
};

} // namespace platform::net
