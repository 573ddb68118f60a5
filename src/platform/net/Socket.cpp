/*
 * Wraps a QTcpSocket and turns its notifications, together with a connect timer, into events. The
 * flag _attempting is shared by all handlers: connect() sets it, and whichever of success, error
 * or time-out comes first clears it, so the later ones return early and one attempt reports one
 * outcome.
 */
#include "platform/net/Socket.h"

#include "platform/events/Event.h"
#include "platform/runtime/Timer.h"

#include <QTcpSocket>

namespace platform::net {

Socket::Socket(const QString& host, int port, QObject* parent) : QObject(parent), _socket(new QTcpSocket(this)) {
    QObject::connect(_socket, &QTcpSocket::connected, this, [this] { onConnected(); });
    QObject::connect(_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) { onError(); });
    QObject::connect(_socket, &QTcpSocket::disconnected, this, [this] {
        if (_attempting) return;
        guarded("Socket.close", [this] { dispatchEvent(Event(CLOSE)); });
    });
    // A virtual call from a constructor runs this class's connect(), not a subclass's override.
    if (!host.isEmpty()) connect(host, port);
}

Socket::~Socket() {
    // The socket's own notifications must not reach listeners while this object is half gone.
    _socket->disconnect(this);
    _socket->abort();
}

void Socket::connect(const QString& host, int port) {
    // Clears the old timer and attempt first; the flag is then set before connectToHost(), because
    // the handlers ignore notifications without it.
    close();
    _attempting = true;
    _timer = new Timer(_timeoutMs, 1, this);
    QObject::connect(_timer, &Timer::timer, this, [this] { onTimeout(); });
    _timer->start();
    _socket->connectToHost(host, quint16(port));
}

bool Socket::connected() const { return _socket->state() == QAbstractSocket::ConnectedState; }

QString Socket::remoteAddress() const { return connected() ? _socket->peerAddress().toString() : QString(); }

int Socket::remotePort() const { return connected() ? _socket->peerPort() : 0; }

void Socket::close() {
    stopTimer();
    _attempting = false;
    _socket->abort();
}

void Socket::stopTimer() {
    if (!_timer) return;
    _timer->stop();
    _timer->deleteLater();  // may be the timer whose tick brought us here
    _timer = nullptr;
}

void Socket::onConnected() {
    if (!_attempting) return;
    // Flag and timer are settled before the event goes out, since a listener may call connect() or
    // close() from inside it.
    _attempting = false;
    stopTimer();
    guarded("Socket.connect", [this] { dispatchEvent(Event(CONNECT)); });
}

void Socket::onError() {
    if (!_attempting) return;  // errors of an established connection end in CLOSE
    _attempting = false;
    stopTimer();
    guarded("Socket.ioError", [this] { dispatchEvent(Event(IO_ERROR)); });
}

void Socket::onTimeout() {
    if (!_attempting) return;
    _attempting = false;
    stopTimer();
    // Comes after the flag is cleared, so an error notification caused by the abort is ignored and
    // IO_ERROR is raised once.
    _socket->abort();
    guarded("Socket.ioError", [this] { dispatchEvent(Event(IO_ERROR)); });
}

} // namespace platform::net
