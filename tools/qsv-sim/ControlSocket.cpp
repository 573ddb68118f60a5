/*
 * Serves a line protocol over QLocalServer, driven by Qt signals, so it answers only while an
 * event loop runs. listen() opens the socket, accept() wires up each new client, and from then on
 * each non-blank line goes through the one shared handler and its answer returns to the same
 * client.
 */
#include "ControlSocket.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace qsvsim {

ControlSocket::ControlSocket(Handler handler, QObject* parent)
    : QObject(parent), _handler(std::move(handler)), _server(new QLocalServer(this)) {
    connect(_server, &QLocalServer::newConnection, this, &ControlSocket::accept);
}

ControlSocket::~ControlSocket() { _server->close(); }

bool ControlSocket::listen(const QString& path, QString* error) {
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    // Must come before listen(): on Unix a socket file left behind makes the bind fail.
    QLocalServer::removeServer(path);
    if (_server->listen(path)) return true;
    if (error) *error = QStringLiteral("control socket %1: %2").arg(path, _server->errorString());
    return false;
}

QString ControlSocket::path() const { return _server->fullServerName(); }

void ControlSocket::accept() {
    // One newConnection signal may stand for several waiting clients, so the queue is drained.
    while (QLocalSocket* client = _server->nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QLocalSocket::readyRead, client, [this, client] {
            while (client->canReadLine()) {
                const QString line = QString::fromUtf8(client->readLine()).trimmed();
                if (line.isEmpty()) continue;
                client->write(_handler(line).toUtf8() + '\n');
            }
            // Only a line still lacking its newline is left in the buffer here.
            if (client->bytesAvailable() > MAX_LINE) {
                client->write("error line too long\n");
                client->disconnectFromServer();
            }
        });
    }
}

} // namespace qsvsim
