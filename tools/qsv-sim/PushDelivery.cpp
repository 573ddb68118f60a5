/*
 * Writes push messages to a local socket and pairs each answer line with the oldest message still
 * awaiting one. A message moves from _waiting to _inFlight when written, and leaves through
 * delivered() when it is answered, lost or pushed out. While _socket is null no connection is open
 * or being made, and only then can the retry timer be running.
 */
#include "PushDelivery.h"

#include <QLocalSocket>
#include <QTimer>

namespace qsvsim {

PushDelivery::PushDelivery(QString endpointPath, QObject* parent)
    : QObject(parent), _path(std::move(endpointPath)), _retry(new QTimer(this)) {
    _retry->setSingleShot(true);
    _retry->setInterval(RETRY_MILLISECONDS);
    connect(_retry, &QTimer::timeout, this, [this] {
        if (!_socket && !_waiting.isEmpty()) connectNow();
    });
}

PushDelivery::~PushDelivery() {
    if (_socket) _socket->abort();
}

void PushDelivery::deliver(const QByteArray& message) {
    // The endpoint reads one message per line.
    QByteArray line = message;
    // A line break inside a message would make the endpoint see two messages, and the answers
    // would fall out of step.
    line.replace('\n', ' ');
    line.replace('\r', ' ');
    _waiting.append(line);
    if (_waiting.size() > MAX_WAITING) Q_EMIT delivered(_waiting.takeFirst(), QStringLiteral("ERROR dropped: too many waiting"));
    // While the socket is still connecting neither branch runs, because its connected signal sends
    // the queue; while the timer runs, the next attempt is left to it.
    if (_socket && _socket->state() == QLocalSocket::ConnectedState) sendWaiting();
    else if (!_socket && !_retry->isActive()) connectNow();
}

void PushDelivery::connectNow() {
    _socket = new QLocalSocket(this);
    connect(_socket, &QLocalSocket::connected, this, &PushDelivery::sendWaiting);
    connect(_socket, &QLocalSocket::readyRead, this, &PushDelivery::readAnswers);
    connect(_socket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError error) {
        // Nobody at the endpoint yet: what has not been written waits for it.
        const bool notThereYet = error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError;
        if (notThereYet && _inFlight.isEmpty()) retryLater();
        else failWaiting(_socket->errorString());
    });
    connect(_socket, &QLocalSocket::disconnected, this, [this] { failWaiting(QStringLiteral("connection closed")); });
    _socket->connectToServer(_path);
}

void PushDelivery::dropSocket() {
    QLocalSocket* gone = _socket;
    _socket = nullptr;
    // Cut off first, so that abort() cannot call back into this object. The deletion is deferred
    // because this can run inside one of the socket's own signals.
    gone->disconnect(this);
    gone->abort();
    gone->deleteLater();
    _buffer.clear();
}

void PushDelivery::retryLater() {
    dropSocket();
    if (!_waiting.isEmpty()) _retry->start();
}

void PushDelivery::sendWaiting() {
    while (!_waiting.isEmpty()) {
        const QByteArray line = _waiting.takeFirst();
        _socket->write(line + '\n');
        _inFlight.append(line);
    }
}

void PushDelivery::readAnswers() {
    _buffer += _socket->readAll();
    qsizetype end;
    while ((end = _buffer.indexOf('\n')) >= 0) {
        const QString answer = QString::fromUtf8(_buffer.left(end)).trimmed();
        _buffer.remove(0, end + 1);
        if (!_inFlight.isEmpty()) Q_EMIT delivered(_inFlight.takeFirst(), answer);
    }
}

void PushDelivery::failWaiting(const QString& why) {
    if (!_socket) return;
    dropSocket();
    // Both queues are copied and emptied before signalling, so a slot that calls deliver() starts
    // afresh.
    const QList<QByteArray> lost = _inFlight + _waiting;
    _inFlight.clear();
    _waiting.clear();
    for (const QByteArray& message : lost) Q_EMIT delivered(message, QStringLiteral("ERROR unreachable: ") + why);
}

} // namespace qsvsim
