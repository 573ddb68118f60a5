/*
 * Accepts RTMP clients inside the test process and keeps what they send for later checks. The
 * constructor listens at once, so address() and url() are valid from then on. The signals of each
 * accepted connection fill the public vectors, which are not cleared here and grow over the life
 * of the server. Hooks are looked up when a client is accepted and so must be set before it
 * connects.
 */
#pragma once

#include "platform/rtmp/RtmpServerConnection.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>
#include <vector>

// An RTMP server of the test's own on a free loopback port: each accepted client gets an
// RtmpServerConnection, and every command it sends is recorded. onSocket, when set, takes the
// raw socket instead (for hostile peers).
class RtmpTestServer : public QObject {
public:
    struct Received {
        platform::rtmp::RtmpCommand command;
        quint32 streamId;
    };

    RtmpTestServer() {
        // Port 0 lets the system pick a free port, which serverPort() reports afterwards.
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting clients, so the queue is emptied each time.
            while (QTcpSocket* s = _server.nextPendingConnection()) {
                if (onSocket) {
                    // Such a client gets no RtmpServerConnection: last() does not see it and
                    // nothing it sends is recorded.
                    onSocket(s);
                    continue;
                }
                auto* c = new platform::rtmp::RtmpServerConnection(s, this);
                // Copied only when set, so that the connection otherwise keeps its own default.
                if (acceptConnect) c->acceptConnect = acceptConnect;
                QObject::connect(c, &platform::rtmp::RtmpServerConnection::connectReceived, this,
                                 [this](const platform::rtmp::RtmpCommand& cmd) { connects.push_back(cmd); });
                QObject::connect(c, &platform::rtmp::RtmpServerConnection::commandReceived, this,
                                 [this](const platform::rtmp::RtmpCommand& cmd, quint32 id) { received.push_back({cmd, id}); });
                // Keeps the payload alone; the two numbers that come with it are dropped.
                QObject::connect(c, &platform::rtmp::RtmpServerConnection::audioReceived, this,
                                 [this](quint32, const QByteArray& p, quint32) { audioPackets.push_back(p); });
                connections.push_back(c);
            }
        });
    }

    QString address(const QString& app = QStringLiteral("SIPGateway")) const {
        return QStringLiteral("127.0.0.1:%1/%2").arg(_server.serverPort()).arg(app);
    }
    QString url(const QString& app = QStringLiteral("SIPGateway")) const { return QStringLiteral("rtmp://") + address(app); }
    // Null before the first client, and also when the newest connection object has been deleted,
    // since the QPointer then clears itself.
    platform::rtmp::RtmpServerConnection* last() const { return connections.empty() ? nullptr : connections.back().data(); }

    int count(const QString& name) const {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise. Connect commands go to connects and
        // are not counted through this vector.
        for (const auto& r : received) n += r.command.name == name;
        return n;
    }

    std::function<bool(const platform::rtmp::RtmpCommand&)> acceptConnect;
    std::function<void(QTcpSocket*)> onSocket;
    std::vector<platform::rtmp::RtmpCommand> connects;
    std::vector<Received> received;
    std::vector<QByteArray> audioPackets;
    // The connections are children of this server, so the vector merely watches them and does not
    // own them.
    std::vector<QPointer<platform::rtmp::RtmpServerConnection>> connections;

private:
    QTcpServer _server;
};
