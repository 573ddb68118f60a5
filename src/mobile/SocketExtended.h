#pragma once

#include "platform/net/Socket.h"

// A socket that remembers the host exactly as the caller named it, so that a result names the
// configured host and not the address it resolved to.
class SocketExtended : public platform::net::Socket {
    Q_OBJECT
public:
    explicit SocketExtended(const QString& host = QString(), int port = 0, QObject* parent = nullptr);

    void connect(const QString& host, int port) override;

    QString suppliedHost;
};
