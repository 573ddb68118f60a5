/*
 * Runs NetConnection against servers that misbehave and checks the status codes it reports.
 * runAgainst() plays a HostileScript through the raw-socket hook of RtmpTestServer: it completes
 * the handshake, waits for the client's first bytes, sends the scripted ones and returns the codes
 * seen until the link ends. The helpers build chunk-size messages and commands with a broken
 * argument. A separate test covers a server that never answers, where the test clock is moved
 * instead of waiting.
 */
#include "NginxRtmp.h"
#include "RtmpTestServer.h"

#include "platform/rtmp/ChunkStreamWriter.h"
#include "platform/rtmp/Handshake.h"
#include "platform/rtmp/NetConnection.h"
#include "platform/rtmp/NetStatusEvent.h"
#include "platform/runtime/Clock.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace platform::rtmp;

namespace {

// A peer that completes the handshake, then answers the connect with the bytes given (after a
// proper success when succeedFirst), then optionally hangs up.
struct HostileScript {
    bool succeedFirst = false;
    QByteArray bytes;
    bool hangUp = false;
};

QStringList runAgainst(const HostileScript& script) {
    RtmpTestServer server;
    server.onSocket = [&script](QTcpSocket* s) {
        auto* hs = new Handshake(Handshake::Role::Server);
        // The state lives on the heap because it must outlast this call: readyRead fires later and
        // possibly several times.
        auto* buf = new QByteArray;
        auto* state = new int(0);
        hs->start();
        QObject::connect(s, &QTcpSocket::readyRead, s, [s, hs, buf, state, script] {
            *buf += s->readAll();
            if (!hs->done()) {
                // feed() takes the handshake bytes out of buf, so what remains afterwards is
                // already RTMP data.
                s->write(hs->feed(*buf));
                if (!hs->done()) return;
            }
            // State 0 means not yet answered. Further client data must not trigger the script a
            // second time.
            if (*state != 0 || buf->isEmpty()) return;  // the client's first messages have arrived
            *state = 1;
            if (script.succeedFirst) {
                ChunkStreamWriter w;
                QVariantMap info{{QStringLiteral("code"), QStringLiteral("NetConnection.Connect.Success")},
                                 {QStringLiteral("level"), QStringLiteral("status")}};
                // Transaction 1 is the one the client's connect uses, which ties this result to
                // it.
                RtmpCommand ok{QStringLiteral("_result"), 1, QVariant(), {info}};
                s->write(w.write(ok.toMessage(false)));
            }
            s->write(script.bytes);
            s->flush();
            if (script.hangUp) s->disconnectFromHost();
        });
        // The readyRead handler is bound to the same socket and ends with it, so nothing uses
        // these three afterwards.
        QObject::connect(s, &QObject::destroyed, [hs, buf, state] {
            delete hs;
            delete buf;
            delete state;
        });
    };
    NetConnection nc;
    QStringList codes;
    nc.addEventListener(QString::fromLatin1(NetStatusEvent::NET_STATUS),
                        [&codes](platform::Event& e) { codes << static_cast<NetStatusEvent&>(e).code(); });
    nc.connect(server.url());
    // On a timeout the codes gathered so far are returned and the caller's checks fail on them.
    pumpUntil([&] { return codes.contains(QStringLiteral("NetConnection.Connect.Failed")) ||
                           codes.contains(QStringLiteral("NetConnection.Connect.Closed")); },
              5000);
    return codes;
}

QByteArray chunkSizeMessage(quint32 size) {
    // Chunk stream 2, length 4, type 1 (set chunk size), stream 0; the size follows in big-endian
    // order.
    QByteArray m = QByteArray::fromHex("02 000000 000004 01 00000000");
    char b[4];
    qToBigEndian(size, b);
    return m + QByteArray(b, 4);
}

QByteArray commandWith(const QByteArray& amfBody) {
    RtmpMessage m;
    m.type = RtmpMessage::kCommandAmf0;
    // A valid start of a command: a string of 0x0f = 15 bytes, the number 0 as transaction id and
    // null as command object. The decoder thus gets as far as the arguments before it meets
    // amfBody.
    m.payload = QByteArray::fromHex("02 000f") + "onMethodInvoked" + QByteArray::fromHex("00 0000000000000000 05") + amfBody;
    ChunkStreamWriter w;
    return w.write(m);
}

} // namespace

TEST(HostilePeer, BrokenStreamsEndTheLinkWithAFailure) {
    QByteArray deep;
    for (int i = 0; i < 5000; ++i) deep += QByteArray::fromHex("0a00000001");
    const struct {
        const char* what;
        HostileScript script;
    } cases[] = {
        {"garbage instead of a chunk", {false, QByteArray(64, '\xC5'), false}},
        {"chunk size 0", {false, chunkSizeMessage(0), false}},
        {"chunk size 2^31", {false, chunkSizeMessage(0x80000000u), false}},
        {"message longer than allowed", {true, QByteArray::fromHex("03 000000 7fffff 14 00000000"), false}},
        {"truncated chunk, then hang-up", {true, QByteArray::fromHex("03 000000 000100 14 00000000 0200"), true}},
        {"AMF reference loop", {true, commandWith(QByteArray::fromHex("03 0001 61 070000 000009")), false}},
        {"AMF deep nesting", {true, commandWith(deep), false}},
        {"AMF huge length", {true, commandWith(QByteArray::fromHex("0c 7fffffff 41")), false}},
    };
    for (const auto& c : cases) {
        const QStringList codes = runAgainst(c.script);
        ASSERT_FALSE(codes.isEmpty()) << c.what;
        // The last code counts, as scripts with succeedFirst may report Success before the fault.
        // The hang-up in mid-message must also give Failed, not Closed.
        EXPECT_EQ(codes.last(), QStringLiteral("NetConnection.Connect.Failed")) << c.what << ": " << codes.join(',').toStdString();
    }
}

TEST(HostilePeer, SilentServerTimesOut) {
    RtmpTestServer server;
    std::vector<QTcpSocket*> held;
    server.onSocket = [&held](QTcpSocket* s) { held.push_back(s); };  // accepts, never answers
    NetConnection nc;
    QStringList codes;
    nc.addEventListener(QString::fromLatin1(NetStatusEvent::NET_STATUS),
                        [&codes](platform::Event& e) { codes << static_cast<NetStatusEvent&>(e).code(); });
    nc.connect(server.url());
    // The condition is never true, so this simply pumps for 100 ms of real time, enough for events
    // to show up if the client gave up early.
    pumpUntil([] { return false; }, 100);
    EXPECT_TRUE(codes.isEmpty());
    // Moves the clock by the full timeout; the code must be there on return, as no events are
    // pumped before the check.
    platform::Clock::advance(NetConnection::kConnectTimeoutMs);
    EXPECT_EQ(codes, QStringList{QStringLiteral("NetConnection.Connect.Failed")});
}
