#pragma once

#include <QByteArray>

namespace platform::rtmp {

// The plain RTMP handshake (version 3, no digest), for either side. The client starts with
// C0+C1; each side echoes the other's random block. Bytes that follow the handshake stay in
// the buffer for the chunk stream.
class Handshake {
public:
    enum class Role { Client, Server };
    static constexpr int kBlock = 1536;

    explicit Handshake(Role role) : _role(role) {}

    // What to send first: C0+C1 for a client, nothing for a server.
    QByteArray start();
    // Consumes what it needs from the front of buffer and returns what to send in answer.
    // Throws AmfError on a version other than 3.
    QByteArray feed(QByteArray& buffer);
    bool done() const { return _stage == Stage::Done; }

private:
    enum class Stage { Start, AwaitPeerHello, AwaitPeerEcho, Done };
    static QByteArray block();

    Role _role;
    Stage _stage = Stage::Start;
};

} // namespace platform::rtmp
