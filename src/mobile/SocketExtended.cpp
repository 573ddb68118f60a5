/*
 * Stores the host name before the base class connects, so handlers of the connection's events can
 * read it.
 */
#include "SocketExtended.h"

SocketExtended::SocketExtended(const QString& host, int port, QObject* parent)
    : platform::net::Socket(QString(), 0, parent), suppliedHost(host) {
    if (!host.isEmpty()) connect(host, port);
}

void SocketExtended::connect(const QString& host, int port) {
    suppliedHost = host;
    platform::net::Socket::connect(host, port);
}
